/*
 * Reads one unit, judges its head, saves it, and turns what the core reports into text for the
 * unit's UnitOutcome. An EditingState carries the unit from step to step: a read fills it, and the
 * encoding found there also goes to the outcome, so that later messages can be converted to UTF-8.
 * The read therefore has to come before the steps that look at the head, fill in team fields or
 * save. Exceptions from the core's reads and saves pass through these steps and become an outcome
 * in guarded.
 */
#include "unit_steps.h"

#include "adopt.h"
#include "arguments.h"
#include "editing_state.h"
#include "quill_error.h"
#include "refusal_catalogue.h"
#include "head_form.h"
#include "shown_text.h"
#include "finding_rules.h"
#include "refusal_rules.h"
#include "unified_diff.h"
#include "unit_reader.h"
#include "unit_writer.h"
#include "arguments.h"
#include "unit_codec.h"
#include "unit_reader.h"
#include "utf8_text.h"

namespace cli {

std::optional<Finding> headProblem(const quill::UnitHead &head)
{
    // The first test that matches gives the only finding, so a unit with no lines is reported as
    // empty before its head is looked at.
    if (head.linesRead == 0)
        return Finding{1, "the unit is empty: no Copyright/ID block (quillmark-cli adopt puts "
                          "one in front)", rules::emptyUnit};
    if (head.unitLine == 1)
        return Finding{1, "no Copyright/ID block: the unit line is line 1 (quillmark-cli adopt "
                          "puts one in front)", rules::noBlock};
    if (const auto foreign = quill::foreignHeadLineOf(head))
        return foreignHeadFinding(*foreign);
    return std::nullopt;
}

Finding foreignHeadFinding(const quill::ForeignHeadLine &foreign)
{
    return {foreign.line, quill::foreignHeadLineText(foreign)
                              + ": the head is in another form, and a save would be refused "
                                "(quillmark-cli adopt puts a Copyright/ID block in front of it)",
            rules::foreignHead, Severity::Error};
}

Finding refusal(const quill::Refusal &error, const std::optional<quill::UnitEncoding> &encoding)
{
    // The rule table decides, by the kind of refusal, the rule id, whether the text speaks of a
    // refused save, and whether adopt is offered as the way out.
    const RefusalRule rule = refusalRule(error.kind);
    // The path stands in front of the finding already.
    const std::string reason =
        printableMessage(quill::englishText(quill::sentenceWithoutPathOf(error)), encoding);
    const std::string said = rule.saveRefused ? "a save would be refused: " + reason : reason;
    const std::string advice =
        rule.adoptHelps ? " (quillmark-cli adopt puts a block in front that a save can rebuild)"
                        : "";
    const long line = error.kind == quill::RefusalKind::notPascalUnit ? 1 : error.line;
    return {line, said + advice, rule.rule, Severity::Error};
}

void readUnitAs(quill::EditingState &state, const Arguments &arguments, UnitOutcome &outcome)
{
    // Must be set before the read, which gets its input from the state alone.
    state.codePageSetting = arguments.encoding.value_or("");
    quill::readUnit(state);
    // Reached only when the read succeeds. If the first read throws, the outcome has no encoding
    // yet, and printableMessage falls back to its last step.
    outcome.encoding = state.encoding;
}

unit_text::UnitCodec codecOf(const quill::EditingState &state)
{
    // A state without an encoding gets the codec of a default UnitEncoding, so callers need not
    // test for one.
    return unit_text::UnitCodec(state.encoding.value_or(quill::UnitEncoding{}));
}

std::string printable(const quill::EditingState &state, std::string_view unitText)
{
    return codecOf(state).toUtf8(unitText);
}

std::string printableMessage(std::string_view text,
                             const std::optional<quill::UnitEncoding> &encoding)
{
    // Tested before the encoding is used, because converting text that is UTF-8 already would
    // garble it: the two bytes C3 A9 of one accented letter would become two characters in a
    // single-byte code page.
    if (quill::isValidUtf8(text))
        return std::string(text);
    if (encoding) {
        try {
            return unit_text::UnitCodec(*encoding).toUtf8(text);
        } catch (const quill::QuillError &) {
            // A code page this system has no converter for: shown as below.
        }
    }
    // The round trip through UTF-16 is what replaces the bytes that are not UTF-8; the rest of the
    // text comes through unchanged.
    return unit_text::utf8Of(unit_text::utf16Of(text));
}

std::string findingLine(const std::string &path, const Finding &finding)
{
    return shownPath(path) + ":" + std::to_string(finding.line) + ": "
           + shownText(finding.message) + "\n";
}

void reportNotices(const std::vector<quill::Message> &notices, UnitOutcome &outcome)
{
    for (const quill::Message &notice : notices)
        outcome.err += shownText(quill::englishText(notice)) + "\n";
}

void readUnitForWriting(quill::EditingState &state, const Arguments &arguments,
                        UnitOutcome &outcome)
{
    readUnitAs(state, arguments, outcome);
    // A dry run skips this, since putting the old content back writes to the unit's file.
    if (!arguments.dryRun && state.interruptedSave) {
        // Refused, with the journal named, when it is not this user's save's to put back.
        const std::optional<quill::Message> putBack = quill::putBackInterruptedSave(state.unitPath);
        // The state still holds the half-saved content from the first read. Without a second read,
        // the save that follows would start from that content.
        readUnitAs(state, arguments, outcome);
        // Added after the second read and in front of its notices, so that the user first learns
        // that the file was put back.
        if (putBack)
            state.notices.insert(state.notices.begin(), *putBack);
    }
    reportNotices(state.notices, outcome);
}

bool isAboutTheFile(const quill::Refusal &refusal)
{
    using quill::RefusalKind;
    // guarded asks this to choose between Failed and Refused. A kind not listed here counts as
    // being about the content and is printed as a finding with its line, so a new kind about the
    // file has to be added.
    return refusal.kind == RefusalKind::blockChangedElsewhere
           || refusal.kind == RefusalKind::unitBusy
           || refusal.kind == RefusalKind::interruptedSaveChangedSince
           || refusal.kind == RefusalKind::encodingChanged
           || refusal.kind == RefusalKind::untrustedJournal;
}

Outcome saveThroughCore(const quill::EditingState &state, bool dryRun, UnitOutcome &outcome,
                        quill::SaveBatch *batch)
{
    // The save and the preview work on a copy: the caller's state stays as it was, and the notices
    // they leave must be reported from the copy.
    quill::EditingState saveState = state;
    if (!dryRun) {
        const bool changed = quill::saveUnitFileIfChanged(saveState, batch);
        reportNotices(saveState.notices, outcome);
        return changed ? Outcome::Changed : Outcome::Unchanged;
    }
    const quill::SavePreview preview = quill::previewSave(saveState);
    reportNotices(saveState.notices, outcome);
    // Compared as the unit's own bytes, before any conversion, so that the answer does not depend
    // on how the text is shown.
    if (preview.after == preview.before)
        return Outcome::Unchanged;
    // The diff is printed in UTF-8 like everything else: for a unit in a code page it shows
    // what changes, in the characters the unit holds.
    const unit_text::UnitCodec codec(state.encoding.value_or(quill::UnitEncoding{}));
    // Only a unit whose fields are not UTF-8 is converted; any other goes into the diff byte for
    // byte.
    outcome.out += state.encoding && !state.encoding->fieldsAreUtf8()
                       ? unifiedDiff(state.unitPath, codec.toUtf8(preview.before),
                                     codec.toUtf8(preview.after))
                       : unifiedDiff(state.unitPath, preview.before, preview.after);
    return Outcome::Changed;
}

void reportFailedCommit(const std::string &path, const std::exception_ptr &error,
                        UnitOutcome &outcome)
{
    // Throwing the stored exception again inside guarded sorts it into Refused or Failed, and
    // words it, just as if the save had failed at once.
    const UnitOutcome failed =
        guarded(path, [&](UnitOutcome &) { std::rethrow_exception(error); });
    // The kind replaces the one set when the save was handed over, while the error text is added
    // to what is there, so earlier notices are kept.
    outcome.kind = failed.kind;
    outcome.err += failed.err;
}

bool refuseForeignHead(const quill::EditingState &state, UnitOutcome &outcome)
{
    if (!state.foreignHead)
        return false;
    outcome.kind = Outcome::Refused;
    Finding finding = foreignHeadFinding(*state.foreignHead);
    // The message may quote the head in the unit's own bytes, so it is converted before the line
    // is built.
    finding.message = printableMessage(finding.message, state.encoding);
    outcome.err += findingLine(state.unitPath, finding);
    return true;
}

void takeTeamFieldsForNewBlock(quill::EditingState &state, const Arguments &arguments)
{
    // A fingerprint equal to a default one means that no block was read from disk. A block that is
    // there keeps its own project and company.
    if (state.blockOnDisk != quill::BlockFingerprint{})
        return;
    // The team's fields are text: they go in in the unit's own encoding.
    const unit_text::UnitCodec codec = codecOf(state);
    // A field the arguments leave unset keeps the value already in the state.
    if (arguments.newBlockProject)
        state.project = codec.fromUtf8(*arguments.newBlockProject, quill::projectLineNumber);
    if (arguments.newBlockCompany)
        state.company = codec.fromUtf8(*arguments.newBlockCompany, quill::copyrightLineNumber);
}

}  // namespace cli
