/*
 * Turns a kind of failure or refusal and its fields into the sentence a user reads. The sentence
 * is first a tree: a Message is either a form with numbered places and the messages that fill
 * them, or text to be shown as it stands, so a front end can translate form by form. englishText
 * flattens such a tree from the innermost parts outwards. The constructors of QuillError and
 * Refusal at the end use the same builders as sentenceOf, textOf and reportOf, so the exception's
 * own text and the trees agree. The notices about journals and skipped settings need no exception
 * and are built straight from their arguments.
 */
#include "refusal_catalogue.h"

#include <string>

// The forms are marked as Qt Linguist marks texts, so that its lupdate finds them here for the
// window's translations; the core itself needs no Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, text) text
#endif

namespace quill {

namespace {

// Closes a sentence: the one form that every kind ending in a full stop shares.
constexpr const char *fullStop = QT_TRANSLATE_NOOP("Refusal", "%1.");

// Failures.
constexpr const char *fileNotFound = QT_TRANSLATE_NOOP("Refusal", "File not found");
constexpr const char *invalidFilename = QT_TRANSLATE_NOOP("Refusal", "Invalid filename");
constexpr const char *tooManyOpenFiles = QT_TRANSLATE_NOOP("Refusal", "Too many open files");
constexpr const char *accessDenied = QT_TRANSLATE_NOOP("Refusal", "File access denied");
// A place is filled by its number and not by where it stands, so a translation may move %2 in
// front of %1. The builders further down must pass their parts in the order of these numbers; a
// swap there still compiles and puts, for example, a quoted line where the line number belongs.
constexpr const char *ioErrorNumber = QT_TRANSLATE_NOOP("Refusal", "I/O error %1");
// The second place takes the system's own error text, which therefore comes in as kept words and
// not as a form of this catalogue.
constexpr const char *cannotCreate = QT_TRANSLATE_NOOP("Refusal", "Cannot create file \"%1\". %2");
constexpr const char *streamWriteError = QT_TRANSLATE_NOOP("Refusal", "Stream write error");
constexpr const char *listIndex = QT_TRANSLATE_NOOP("Refusal", "List index out of bounds (%1)");
constexpr const char *settingsUnwritable = QT_TRANSLATE_NOOP("Refusal", "Unable to write to %1");
constexpr const char *notRegular = QT_TRANSLATE_NOOP(
    "Refusal", "This is not a regular file (a pipe, a device or a socket): it is not a Pascal "
               "text unit");
// A form of several sentences leaves the full stop off its last one, because closed() adds it for
// the kinds that need it. A stop written here would come out doubled.
constexpr const char *replacedByLink = QT_TRANSLATE_NOOP(
    "Refusal", "%1 was replaced by a symbolic link since it was opened: nothing was written. "
               "Open it again");
constexpr const char *changedMeanwhile = QT_TRANSLATE_NOOP(
    "Refusal", "%1 was changed by another program during the save: nothing was written. Save "
               "it again");
constexpr const char *nulBytes =
    QT_TRANSLATE_NOOP("Refusal", "This file holds NUL bytes: it is not a Pascal text unit");
constexpr const char *startsWithCtrlZ = QT_TRANSLATE_NOOP(
    "Refusal", "This file starts with a Ctrl-Z byte: it is not a Pascal text unit");
constexpr const char *noUtf16Text = QT_TRANSLATE_NOOP(
    "Refusal", "This file starts with a UTF-16 byte-order mark but holds no UTF-16 text: it is "
               "not a Pascal text unit");
constexpr const char *fileInUse = QT_TRANSLATE_NOOP("Refusal", "File in use by another program");
constexpr const char *editorBodyChanged = QT_TRANSLATE_NOOP(
    "Refusal", "The unit's text was changed in the editor from line %1 on, where its body "
               "starts; the body is saved as it stands in the file, so nothing was written. "
               "Undo that change, or open the unit again");
// The accepted extensions are written out in the text itself, so a change to that set has to be
// made here as well, and in the translations of this form.
constexpr const char *notPascalExtension = QT_TRANSLATE_NOOP(
    "Refusal", "%1: extensions: \"%2\" is not a Pascal source; the key may name only pas, pp, "
               "p, inc, dpr, dpk and lpr");
// The second place is filled with codePageExamples, itself a form of the catalogue.
constexpr const char *unknownCodePage = QT_TRANSLATE_NOOP(
    "Refusal", "The code page \"%1\" is not known here: Quillmark writes the single-byte code "
               "pages over ASCII (%2)");

// Refusals.
constexpr const char *codeChange = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would change the code on line %1 (%2): nothing was written. Give the "
               "unit a Copyright/ID block of five comment lines first");
constexpr const char *adoptCodeChange = QT_TRANSLATE_NOOP(
    "Refusal", "Adopting would change the code on line %1 (%2): nothing was written");
constexpr const char *blockIntoCode = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would turn line %1 (%2) of the Copyright/ID block into code: nothing "
               "was written. Make every line of the block a // comment");
constexpr const char *droppedBytes = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would change the code on line %1 (%2): nothing was written. The unit "
               "holds a Ctrl-Z byte or a lone carriage return, which a save drops; remove it "
               "first");
// The third place takes one of the three sentences about nesting below and the fourth one of the
// two ways out. nestedCodeChange has the same four places, so nestedCommentsSentence can choose
// between the two without touching the parts.
constexpr const char *nestedIntoCode = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would turn line %1 (%2) of the Copyright/ID block into code as Free "
               "Pascal reads it: nothing was written. %3, or %4");
constexpr const char *nestedCodeChange = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would change the code on line %1 (%2) as Free Pascal reads it: nothing "
               "was written. %3, or %4");
// This and the next two forms follow a full stop inside the outer sentence, so they start with a
// capital. They carry no stop of their own, as the outer form goes on with a comma and "or".
constexpr const char *nestedSomewhere = QT_TRANSLATE_NOOP(
    "Refusal", "Free Pascal nests { } and (* *) comments: take the { or (* that opens one "
               "inside another out of its comment");
constexpr const char *nestedInSavedUnit = QT_TRANSLATE_NOOP(
    "Refusal", "Free Pascal nests { } and (* *) comments, and the { or (* on line %1 of the "
               "saved unit opens one inside another: take it out of its comment");
constexpr const char *nestedInUnit = QT_TRANSLATE_NOOP(
    "Refusal", "Free Pascal nests { } and (* *) comments, and the { or (* on line %1 of the "
               "unit opens one inside another: take it out of its comment");
// Both ways out stand behind "or" in the outer form, which is why they start in lower case.
constexpr const char *wayOutBlockLines =
    QT_TRANSLATE_NOOP("Refusal", "make every line of the block a // comment");
constexpr const char *wayOutBlockInFront = QT_TRANSLATE_NOOP(
    "Refusal", "give the unit a Copyright/ID block of five comment lines first");
constexpr const char *stringLineEnds = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would change the line ends inside the multi-line string on line %1 (%2):"
               " nothing was written. They are part of the string, and a save writes the "
               "unit's line ends anew; give the whole unit one kind of line end first");
constexpr const char *ctrlZInBlock = QT_TRANSLATE_NOOP(
    "Refusal", "Saving would put a Ctrl-Z byte on line %1, where the next read would end the "
               "unit: nothing was written. Remove it first");
constexpr const char *blockChangedElsewhere = QT_TRANSLATE_NOOP(
    "Refusal", "The Copyright/ID block of %1 was changed by another program since it was "
               "opened. Open it again");
constexpr const char *noChangeLogLine = QT_TRANSLATE_NOOP(
    "Refusal", "The Copyright/ID block has no change-log line below its fifth line to put the "
               "entry under: nothing was added. Type a // line into the change log first");
// busySaving and busyOpening take the same two parts, the path and the wait as waitText words it;
// they differ in what did not happen and what to do next.
constexpr const char *busySaving = QT_TRANSLATE_NOOP(
    "Refusal", "%1 is locked by another save (Quillmark's or another program's) that has not "
               "ended in %2: nothing was written. Save it again once that save is done");
constexpr const char *busyOpening = QT_TRANSLATE_NOOP(
    "Refusal", "%1 is locked by another save (Quillmark's or another program's) that has not "
               "ended in %2: it was not opened. Open it again once that save is done");
// The number comes in as finished text, so it can hold a fraction such as 2.5.
constexpr const char *oneSecond = QT_TRANSLATE_NOOP("Refusal", "%1 second");
constexpr const char *seconds = QT_TRANSLATE_NOOP("Refusal", "%1 seconds");
// Shared by a refusal and a notice: refusalSentence uses it when a save is turned down,
// journalChangedSinceNotice when there is only something to report.
constexpr const char *journalChangedSince = QT_TRANSLATE_NOOP(
    "Refusal", "%1 was being saved when Quillmark stopped and has been changed by another "
               "program since: nothing was written. Its content from before that save is in "
               "%2; take from it what you need, then remove it and open the unit again");
// For a save that was turned down; journalLeftAlone below is the wording for a notice, with the
// same three parts. The reason in the third place comes from distrustText.
constexpr const char *journalRefusedSaving = QT_TRANSLATE_NOOP(
    "Refusal", "%1 has a journal beside it, %2, that is not put back: %3. Nothing was written; "
               "look at it, remove it, then save again");
constexpr const char *journalLeftAlone = QT_TRANSLATE_NOOP(
    "Refusal", "%1 has a journal beside it, %2, that is not put back: %3. It is left as it is; "
               "remove it once you have looked at it");
// The distrust reasons are clauses that stand behind a colon, so they start in lower case and have
// no full stop. In them "it" is the journal, and the unit is named where it is meant.
constexpr const char *distrustNotRegular =
    QT_TRANSLATE_NOOP("Refusal", "it is not a regular file");
constexpr const char *distrustOthersJournal =
    QT_TRANSLATE_NOOP("Refusal", "it belongs to another user");
constexpr const char *distrustOthersUnit =
    QT_TRANSLATE_NOOP("Refusal", "the unit belongs to another user");
constexpr const char *distrustOthersMayAdd =
    QT_TRANSLATE_NOOP("Refusal", "other users may put files into its folder");
constexpr const char *distrustUnreadable = QT_TRANSLATE_NOOP("Refusal", "it cannot be read");
constexpr const char *distrustNotWhole = QT_TRANSLATE_NOOP("Refusal", "it is not whole");
constexpr const char *distrustKey =
    QT_TRANSLATE_NOOP("Refusal", "it was not written by this user on this machine");
constexpr const char *distrustOtherFile =
    QT_TRANSLATE_NOOP("Refusal", "it was written for another file");
constexpr const char *putBackDone = QT_TRANSLATE_NOOP(
    "Refusal", "%1 was being saved when Quillmark stopped: its old content was put back from %2");
constexpr const char *oldBytesWaiting = QT_TRANSLATE_NOOP(
    "Refusal", "%1 was being saved when Quillmark stopped and holds part of the new content: its "
               "old content in %2 was not put back here. The next save of the unit puts it back");
constexpr const char *journalLeftOver = QT_TRANSLATE_NOOP(
    "Refusal", "%1: %2 is left from a save that Quillmark stopped, and the unit is whole; the "
               "next save of the unit removes it");
// The second place takes one of the four clauses below, picked by skippedSettingsWarning. The two
// about a folder have a place of their own for its path.
constexpr const char *settingsSkipped =
    QT_TRANSLATE_NOOP("Refusal", "Skipped the settings file %1: %2");
// Whole clauses, so that a language which needs the file or folder as the subject can put it in.
constexpr const char *settingsOwnedByOther =
    QT_TRANSLATE_NOOP("Refusal", "belongs to another user");
constexpr const char *settingsWrittenByEverybody =
    QT_TRANSLATE_NOOP("Refusal", "may be written by every user");
constexpr const char *settingsFolderOwnedByOther =
    QT_TRANSLATE_NOOP("Refusal", "its folder %1 belongs to another user");
constexpr const char *settingsFolderWrittenByEverybody =
    QT_TRANSLATE_NOOP("Refusal", "its folder %1 may be written by every user");
// The three forms about a foreign head number their places differently: here the line comes first
// and the path second, while foreignUnitEnds starts with the path. foreignHeadSentence has to
// follow each of them.
constexpr const char *foreignOtherText = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 of %2 is not %3 (%4): saving would overwrite it, so nothing was "
               "written. Give the unit a Copyright/ID block in front of its own header first");
constexpr const char *foreignBodyStart = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 of %2 (%3) starts the unit's body, before %4 (line %5): saving would "
               "overwrite it, so nothing was written. Give the unit a Copyright/ID block in "
               "front of its own header first");
constexpr const char *foreignUnitEnds = QT_TRANSLATE_NOOP(
    "Refusal", "%1 ends at line %2, before %3 (line %4): saving would write over its own lines, "
               "so nothing was written. Give the unit a Copyright/ID block in front of its own "
               "header first");
// These two are names without a sentence around them, made to fit behind "is not" and "before" in
// the foreign-head forms.
constexpr const char *toolsProjectLine = QT_TRANSLATE_NOOP("Refusal", "this tool's project line");
constexpr const char *toolsCopyrightLine =
    QT_TRANSLATE_NOOP("Refusal", "this tool's copyright line");
// The place takes one of the three clauses below, which all number the found line as 1 and this
// tool's line as 2.
constexpr const char *foreignStatus = QT_TRANSLATE_NOOP(
    "Refusal", "The head of this unit is in another form: %1. Save Unit offers to put a "
               "Copyright/ID block in front of it");
constexpr const char *foreignStatusOtherText = QT_TRANSLATE_NOOP("Refusal", "line %1 is not %2");
constexpr const char *foreignStatusBodyStart =
    QT_TRANSLATE_NOOP("Refusal", "its body starts on line %1, before %2");
constexpr const char *foreignStatusUnitEnds =
    QT_TRANSLATE_NOOP("Refusal", "it ends at line %1, before %2");
constexpr const char *unencodableOnLine = QT_TRANSLATE_NOOP(
    "Refusal", "The character \"%1\" cannot be saved in this unit's encoding (%2) on line %3: "
               "nothing was written");
// The same refusal as above for a character whose line is not known.
constexpr const char *unencodable = QT_TRANSLATE_NOOP(
    "Refusal", "The character \"%1\" cannot be saved in this unit's encoding (%2): nothing was "
               "written");
constexpr const char *bytesNotInEncoding = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 would hold bytes that are no %2 text: nothing was written");
constexpr const char *encodingChanged = QT_TRANSLATE_NOOP(
    "Refusal", "Another program changed the encoding of %1 from %2 to %3 since it was opened: "
               "nothing was written. Open it again");
constexpr const char *notPlainComments = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 of %2 is not a // comment line (%3): a save writes only below // "
               "comment lines, so nothing was written. Give the unit a Copyright/ID block in "
               "front of it first (quillmark-cli adopt puts one there)");
constexpr const char *blockLineNotPlain = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 of the Copyright/ID block would not be a // comment line (%2): a save "
               "writes only // comment lines, so nothing was written. Make every line of the "
               "block a // comment");
constexpr const char *copyrightLineNotReadBack = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 of the Copyright/ID block (%2) would read back as another year or "
               "company, so nothing was written. Give the year as YYYY or YYYY-YYYY from 2000 "
               "on, and after a four-digit year a company that does not start with 2");
// The counterpart of ctrlZInBlock: there the save would bring the byte into the unit, here the
// block holds it already.
constexpr const char *ctrlZOnDisk = QT_TRANSLATE_NOOP(
    "Refusal", "Line %1 of the Copyright/ID block holds a Ctrl-Z byte, where Free Pascal ends "
               "the unit: a save would drop it and what a read skips behind it, so nothing was "
               "written. Remove it first");
constexpr const char *codePageExamples = QT_TRANSLATE_NOOP(
    "Refusal", "windows-1250 to windows-1258, iso-8859-1 to iso-8859-16, koi8-r, koi8-u, cp437, "
               "cp850, cp852, cp866");
// The path stands apart from the reason, so that sentenceWithoutPathOf can give the reason alone.
constexpr const char *fileIs = QT_TRANSLATE_NOOP("Refusal", "%1 is %2");
// Both reasons why a file is not a unit complete "%1 is", so they start in lower case and must
// also read well without a subject.
constexpr const char *notUnitCodeBegins = QT_TRANSLATE_NOOP(
    "Refusal", "not a Pascal unit: its code begins with \"%1\", not with unit, program, "
               "library or package, so it gets no Copyright/ID block. An include file gets one "
               "when its name ends in .inc");
constexpr const char *notUnitNoCode = QT_TRANSLATE_NOOP(
    "Refusal", "not a Pascal unit: it holds no code, so it gets no Copyright/ID block. An "
               "include file gets one when its name ends in .inc");

// Wraps text that is not to be translated, such as a path, a quoted line or a number. The null
// form is the mark by which appendText knows to copy the text unchanged, so a percent sign in a
// path is never taken for a place.
Message kept(std::string text)
{
    return {nullptr, std::move(text), {}};
}

Message number(long value)
{
    return kept(std::to_string(value));
}

// Only the pointer to the form is passed on, so the form must outlive the message; the literals
// above last as long as the program. The parts may be forms themselves, which is how sentences
// nest.
Message words(const char *form, std::vector<Message> parts = {})
{
    return {form, {}, std::move(parts)};
}

// The full stop is a form around the sentence rather than a character added to it, so a
// translation can close sentences in its own way. The sentence stays whole as the single part.
Message closed(Message sentence)
{
    return words(fullStop, {std::move(sentence)});
}

// Works in whole tenths, so no rounding can creep in: 25 gives "2.5 seconds", 20 gives "2 seconds"
// and 5 gives "0.5 seconds".
Message waitText(long tenths)
{
    std::string count = std::to_string(tenths / 10);
    // A zero tenth is left out, so that 30 reads "3" and not "3.0".
    if (tenths % 10 != 0)
        count += "." + std::to_string(tenths % 10);
    // Only exactly ten tenths take the singular; 0.5 and 1.5 both get "seconds".
    return words(tenths == 10 ? oneSecond : seconds, {kept(count)});
}

Message toolsLine(long line)
{
    return words(line == 3 ? toolsProjectLine : toolsCopyrightLine);
}

Message distrustText(JournalDistrust distrust)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a distrust reason that has been added without words for it.
    switch (distrust) {
    case JournalDistrust::notRegular: return words(distrustNotRegular);
    case JournalDistrust::othersJournal: return words(distrustOthersJournal);
    case JournalDistrust::othersUnit: return words(distrustOthersUnit);
    case JournalDistrust::othersMayAddFiles: return words(distrustOthersMayAdd);
    case JournalDistrust::unreadable: return words(distrustUnreadable);
    case JournalDistrust::notWhole: return words(distrustNotWhole);
    case JournalDistrust::notThisUsersKey: return words(distrustKey);
    case JournalDistrust::otherFile: return words(distrustOtherFile);
    }
    return words(distrustNotRegular);
}

// The quoted text is where the code begins and has a meaning only if the file holds code; without
// code the fields' quote is not looked at.
Message notPascalUnitReason(const FailureFields &f)
{
    return f.holdsCode ? words(notUnitCodeBegins, {kept(f.quoted)}) : words(notUnitNoCode);
}

Message nestedCommentsSentence(const FailureFields &f)
{
    // A nestedLine of zero means that the place is not known, so the general advice without a
    // number is used.
    const Message where = f.nestedLine == 0
                              ? words(nestedSomewhere)
                              : words(f.nestedInBlock ? nestedInSavedUnit : nestedInUnit,
                                      {number(f.nestedLine)});
    const Message wayOut =
        words(f.wayOut == WayOut::blockLinesComments ? wayOutBlockLines : wayOutBlockInFront);
    return words(f.inBlock ? nestedIntoCode : nestedCodeChange,
                 {number(f.line), kept(f.quoted), where, wayOut});
}

// In all three cases f.line is the line found in the unit and f.toolsLine the line of this tool's
// head that was expected. The words for the latter come from toolsLine; the two forms that say
// "before" also print its number.
Message foreignHeadSentence(const FailureFields &f)
{
    switch (f.found) {
    case ForeignFound::otherText:
        return words(foreignOtherText,
                     {number(f.line), kept(f.path), toolsLine(f.toolsLine), kept(f.quoted)});
    case ForeignFound::bodyStart:
        return words(foreignBodyStart, {number(f.line), kept(f.path), kept(f.quoted),
                                        toolsLine(f.toolsLine), number(f.toolsLine)});
    // Leaves the switch for the return below it, which so serves both this case and any value
    // without a case.
    case ForeignFound::unitEnds:
        break;
    }
    return words(foreignUnitEnds,
                 {kept(f.path), number(f.line), toolsLine(f.toolsLine), number(f.toolsLine)});
}

// Gives the sentence without its closing full stop, which the callers add through closed(). Each
// kind reads only the fields its form needs, so whoever raises a refusal must have set those; the
// others may keep their defaults.
Message refusalSentence(RefusalKind kind, const FailureFields &f)
{
    switch (kind) {
    case RefusalKind::codeChange:
        return words(codeChange, {number(f.line), kept(f.quoted)});
    case RefusalKind::adoptCodeChange:
        return words(adoptCodeChange, {number(f.line), kept(f.quoted)});
    case RefusalKind::blockIntoCode:
        return words(blockIntoCode, {number(f.line), kept(f.quoted)});
    case RefusalKind::droppedBytes:
        return words(droppedBytes, {number(f.line), kept(f.quoted)});
    case RefusalKind::nestedComments:
        return nestedCommentsSentence(f);
    case RefusalKind::stringLineEnds:
        return words(stringLineEnds, {number(f.line), kept(f.quoted)});
    case RefusalKind::ctrlZInBlock:
        return words(ctrlZInBlock, {number(f.line)});
    case RefusalKind::blockChangedElsewhere:
        return words(blockChangedElsewhere, {kept(f.path)});
    case RefusalKind::noChangeLogLine:
        return words(noChangeLogLine);
    case RefusalKind::unitBusy:
        // The saving flag tells a save from an opening, as the same lock can hold up both.
        return words(f.saving ? busySaving : busyOpening, {kept(f.path), waitText(f.waitTenths)});
    case RefusalKind::interruptedSaveChangedSince:
        return words(journalChangedSince, {kept(f.path), kept(f.journalPath)});
    case RefusalKind::untrustedJournal:
        return words(journalRefusedSaving,
                     {kept(f.path), kept(f.journalPath), distrustText(f.distrust)});
    case RefusalKind::foreignHead:
        return foreignHeadSentence(f);
    case RefusalKind::unencodableCharacter:
        // Lines count from one, so a line of zero means the character's place is unknown and the
        // form without a line is used.
        if (f.line > 0)
            return words(unencodableOnLine, {kept(f.character), kept(f.encoding), number(f.line)});
        return words(unencodable, {kept(f.character), kept(f.encoding)});
    case RefusalKind::bytesNotInEncoding:
        return words(bytesNotInEncoding, {number(f.line), kept(f.encoding)});
    case RefusalKind::encodingChanged:
        return words(encodingChanged, {kept(f.path), kept(f.encoding), kept(f.otherEncoding)});
    case RefusalKind::notPlainComments:
        return words(notPlainComments, {number(f.line), kept(f.path), kept(f.quoted)});
    case RefusalKind::blockLineNotPlain:
        return words(blockLineNotPlain, {number(f.line), kept(f.quoted)});
    case RefusalKind::copyrightLineNotReadBack:
        return words(copyrightLineNotReadBack, {number(f.line), kept(f.quoted)});
    case RefusalKind::ctrlZOnDisk:
        return words(ctrlZOnDisk, {number(f.line)});
    // Two levels: the outer form has the path, the inner one the reason, which
    // sentenceWithoutPathOf also uses by itself.
    case RefusalKind::notPascalUnit:
        return words(fileIs, {kept(f.path), notPascalUnitReason(f)});
    }
    return words(noChangeLogLine);
}

// Covers the kinds that need nothing beyond the fields of a plain QuillError. As in
// refusalSentence, the closing full stop is left to the caller.
Message failureSentence(FailureKind kind, const FailureFields &f)
{
    switch (kind) {
    // These two have no form here: the words of a worded error are its own, and a refusal is
    // worded by its RefusalKind. sentenceOf deals with both before it comes here; otherwise the
    // result is the empty text at the end.
    case FailureKind::worded:
    case FailureKind::refused:
        break;
    case FailureKind::fileNotFound: return words(fileNotFound);
    case FailureKind::invalidFilename: return words(invalidFilename);
    case FailureKind::tooManyOpenFiles: return words(tooManyOpenFiles);
    case FailureKind::accessDenied: return words(accessDenied);
    case FailureKind::ioError: return words(ioErrorNumber, {number(f.errorNumber)});
    case FailureKind::cannotCreate:
        // The fields hold the error number, and its words are asked for each time the sentence is
        // built.
        return words(cannotCreate, {kept(f.path), kept(systemErrorText(f.errorNumber))});
    case FailureKind::streamWriteError: return words(streamWriteError);
    case FailureKind::listIndex: return words(listIndex, {number(f.index)});
    case FailureKind::settingsUnwritable: return words(settingsUnwritable, {kept(f.path)});
    case FailureKind::notRegular: return words(notRegular);
    case FailureKind::replacedByLink: return words(replacedByLink, {kept(f.path)});
    case FailureKind::changedMeanwhile: return words(changedMeanwhile, {kept(f.path)});
    case FailureKind::nulBytes: return words(nulBytes);
    case FailureKind::startsWithCtrlZ: return words(startsWithCtrlZ);
    case FailureKind::noUtf16Text: return words(noUtf16Text);
    case FailureKind::fileInUse: return words(fileInUse);
    case FailureKind::editorBodyChanged: return words(editorBodyChanged, {number(f.line)});
    case FailureKind::notPascalExtension:
        return words(notPascalExtension, {kept(f.path), kept(f.quoted)});
    case FailureKind::unknownCodePage:
        // The examples go in as a form and not as kept text, so a translation can reword the "to"
        // in the ranges.
        return words(unknownCodePage, {kept(f.encoding), words(codePageExamples)});
    }
    return kept({});
}

// The kinds whose text, as the core gives it, ends in a full stop: every refusal, and the
// failures that name a way out.
bool textEndsWithFullStop(FailureKind kind)
{
    switch (kind) {
    case FailureKind::refused:
    case FailureKind::replacedByLink:
    case FailureKind::changedMeanwhile:
    case FailureKind::editorBodyChanged:
    case FailureKind::notPascalExtension:
        return true;
    // A new failure kind falls in here and gets no full stop in its own text. If its form ends in
    // advice as a full sentence, it needs a case above. The exception's text and textOf both ask
    // this function, so they change together.
    default:
        return false;
    }
}

// The error report closes each text with a full stop, but for the list index and the unknown
// code page, whose texts end in a bracket, and for a front end's own words, which it closes
// itself.
bool reportEndsWithFullStop(FailureKind kind)
{
    return kind != FailureKind::listIndex && kind != FailureKind::unknownCodePage
           && kind != FailureKind::worded;
}

// Works with englishText in turns: each part is flattened by englishText, which comes back here
// for the parts of that part. For a closed I/O error 5 the innermost call gives "5", the next "I/O
// error 5" and the outermost "I/O error 5.".
void appendText(const Message &message, std::string &text)
{
    if (!message.form) {
        text += message.text;
        return;
    }
    std::vector<std::string> parts;
    for (const Message &part : message.parts)
        parts.push_back(englishText(part));
    text += filledIn(message.form, parts);
}

}  // namespace

// Goes over the form once and copies the parts in without looking at them again. With the parts
// "a%2.pas" and "x", the form "%1 is %2" gives "a%2.pas is x". A place with no part to fill it
// stays as written, so a missing part shows up in the text instead of reading past the vector.
std::string filledIn(const std::string &form, const std::vector<std::string> &parts)
{
    std::string text;
    for (std::size_t at = 0; at < form.size(); ++at) {
        // A percent sign at the very end has nothing behind it; the zero character stands in and
        // fails the digit test, so the sign is copied.
        const char next = at + 1 < form.size() ? form[at + 1] : '\0';
        // Places have one digit, from 1 to 9, so "%10" is read as %1 followed by a zero. The digit
        // test comes first because the subtraction gives a valid index only for '1' and above.
        if (form[at] == '%' && next >= '1' && next <= '9'
            && std::size_t(next - '1') < parts.size()) {
            text += parts[std::size_t(next - '1')];
            // Steps onto the digit; the loop's own step then passes it.
            ++at;
        } else {
            text += form[at];
        }
    }
    return text;
}

std::string englishText(const Message &message)
{
    std::string text;
    appendText(message, text);
    return text;
}

// The common base of textOf and reportOf, which differ only in when they close the sentence. The
// error has to arrive by reference: a Refusal copied into a plain QuillError has lost its
// RefusalKind, and the cast below finds nothing.
Message sentenceOf(const QuillError &error)
{
    // Words that came from outside the catalogue are passed on as they are, with no form to
    // translate.
    if (error.failure == FailureKind::worded)
        return kept(error.what());
    // Must come before failureSentence, which has no words for a refusal.
    if (const auto *refusal = dynamic_cast<const Refusal *>(&error))
        return refusalSentence(refusal->kind, refusal->fields);
    return failureSentence(error.failure, error.fields);
}

// For places that show the path already. Only the refusal of a file that is not a Pascal unit
// changes, from "u.txt is not a Pascal unit: ..." to "not a Pascal unit: ..."; the other sentences
// come back whole, even where they name a path.
Message sentenceWithoutPathOf(const QuillError &error)
{
    const auto *refusal = dynamic_cast<const Refusal *>(&error);
    if (refusal && refusal->kind == RefusalKind::notPascalUnit)
        return notPascalUnitReason(refusal->fields);
    return sentenceOf(error);
}

// For an error made from a FailureKind, this flattens to the very text its constructor stored,
// since both use the same sentence and the same rule for the full stop.
Message textOf(const QuillError &error)
{
    Message sentence = sentenceOf(error);
    return textEndsWithFullStop(error.failure) ? closed(std::move(sentence)) : sentence;
}

// Differs from textOf for the short failures: a missing file is "File not found" there and "File
// not found." here. A list index of 7 reads "List index out of bounds (7)" in both.
Message reportOf(const QuillError &error)
{
    Message sentence = sentenceOf(error);
    return reportEndsWithFullStop(error.failure) ? closed(std::move(sentence)) : sentence;
}

// For text that does not come from a QuillError. It is closed without a look at its end, so it
// should arrive without a full stop.
Message reportOfOther(std::string text)
{
    return closed(kept(std::move(text)));
}

Message foreignHeadStatus(ForeignFound found, long line, long toolsLineNumber)
{
    // A value that is neither otherText nor bodyStart is worded as a unit that ends too early.
    const char *where = found == ForeignFound::otherText   ? foreignStatusOtherText
                        : found == ForeignFound::bodyStart ? foreignStatusBodyStart
                                                           : foreignStatusUnitEnds;
    return closed(words(foreignStatus, {words(where, {number(line), toolsLine(toolsLineNumber)})}));
}

Message journalChangedSinceNotice(const std::string &path, const std::string &journalPath)
{
    return closed(words(journalChangedSince, {kept(path), kept(journalPath)}));
}

// Gives the same reasons as the untrustedJournal refusal, but says that the journal is left as it
// is, as no save was asked for.
Message untrustedJournalNotice(const std::string &path, const std::string &journalPath,
                               JournalDistrust distrust)
{
    return closed(
        words(journalLeftAlone, {kept(path), kept(journalPath), distrustText(distrust)}));
}

// This notice and the two after it tell apart what became of an interrupted save: the old content
// is back, it still waits in the journal, or the unit is whole and only the journal is left over.
// Each takes the unit's path first and the journal's second; both are plain strings, so a swap
// would go unnoticed.
Message putBackNotice(const std::string &path, const std::string &journalPath)
{
    return closed(words(putBackDone, {kept(path), kept(journalPath)}));
}

Message oldBytesWaitingNotice(const std::string &path, const std::string &journalPath)
{
    return closed(words(oldBytesWaiting, {kept(path), kept(journalPath)}));
}

Message leftOverJournalNotice(const std::string &path, const std::string &journalPath)
{
    return closed(words(journalLeftOver, {kept(path), kept(journalPath)}));
}

// An empty writableFolder means that the file itself is the reason; otherwise the folder is, and
// its path goes into the clause. For the file a.ini, the folder /srv and another user it gives
// "Skipped the settings file a.ini: its folder /srv belongs to another user.".
Message skippedSettingsWarning(const std::string &file, const std::string &writableFolder,
                               SettingsWriter writer)
{
    // Any other writer is worded as every user being able to write.
    const bool otherUser = writer == SettingsWriter::otherUser;
    const Message why =
        writableFolder.empty()
            ? words(otherUser ? settingsOwnedByOther : settingsWrittenByEverybody)
            : words(otherUser ? settingsFolderOwnedByOther : settingsFolderWrittenByEverybody,
                    {kept(writableFolder)});
    return closed(words(settingsSkipped, {kept(file), why}));
}

// Lists the forms declared above so that code outside can go through them all. The list is kept by
// hand: a form added above must be added here too, as nothing in this code ties the two together.
const std::vector<const char *> &catalogueForms()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // good; the language makes that first call sound across threads.
    static const std::vector<const char *> forms = {
        fullStop, fileNotFound, invalidFilename, tooManyOpenFiles, accessDenied, ioErrorNumber,
        cannotCreate, streamWriteError, listIndex, settingsUnwritable, notRegular,
        replacedByLink, changedMeanwhile, nulBytes, startsWithCtrlZ, noUtf16Text, fileInUse,
        editorBodyChanged, notPascalExtension, unknownCodePage, codeChange, adoptCodeChange,
        blockIntoCode, droppedBytes, nestedIntoCode, nestedCodeChange, nestedSomewhere,
        nestedInSavedUnit, nestedInUnit, wayOutBlockLines, wayOutBlockInFront, stringLineEnds,
        ctrlZInBlock, blockChangedElsewhere, noChangeLogLine, busySaving, busyOpening,
        oneSecond, seconds, journalChangedSince, journalRefusedSaving, journalLeftAlone,
        distrustNotRegular, distrustOthersJournal, distrustOthersUnit, distrustOthersMayAdd,
        distrustUnreadable, distrustNotWhole, distrustKey, distrustOtherFile, foreignOtherText,
        foreignBodyStart, foreignUnitEnds, toolsProjectLine, toolsCopyrightLine, foreignStatus,
        foreignStatusOtherText, foreignStatusBodyStart, foreignStatusUnitEnds,
        unencodableOnLine, unencodable, bytesNotInEncoding, encodingChanged, notPlainComments,
        blockLineNotPlain, copyrightLineNotReadBack, ctrlZOnDisk, fileIs, notUnitCodeBegins, notUnitNoCode,
        putBackDone, oldBytesWaiting, journalLeftOver, settingsSkipped, settingsOwnedByOther,
        settingsWrittenByEverybody, settingsFolderOwnedByOther, settingsFolderWrittenByEverybody,
        codePageExamples,
    };
    return forms;
}

// The text is the catalogue's, made from the kind and the fields before the object holds them:
// the object under construction is never looked at as a whole (the sanitizers' check of its
// type needs a free file descriptor, which a failure for "Too many open files" lacks).
QuillError::QuillError(FailureKind kind, FailureFields fields)
    : std::runtime_error(englishText(textEndsWithFullStop(kind)
                                         ? closed(failureSentence(kind, fields))
                                         : failureSentence(kind, fields))),
      failure(kind),
      fields(std::move(fields))
{
}

// The parameter hides the member of the same name and has been handed on to the base by the time
// the members are set, so line is read through this->fields, the copy the object holds. The text
// is closed by the rule for refused, the same for every RefusalKind.
Refusal::Refusal(RefusalKind kind, FailureFields fields)
    : QuillError(englishText(textEndsWithFullStop(FailureKind::refused)
                                 ? closed(refusalSentence(kind, fields))
                                 : refusalSentence(kind, fields)),
                 std::move(fields)),
      kind(kind),
      line(this->fields.line)
{
}

}  // namespace quill
