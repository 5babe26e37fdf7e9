#pragma once

#include "quill_error.h"

#include <string>
#include <vector>

namespace quill {

// A message as the catalogue words it: an English form whose %1, %2, ... stand for its parts,
// each a message of its own or text kept as it is (a path, a quoted line, a number). A front end
// that speaks another language looks each form up in its translation and fills the same parts
// in; the English is the form itself.
struct Message {
    const char *form = nullptr;  // nothing: `text` stands as it is
    std::string text;
    std::vector<Message> parts;
};

// The words of a failure or refusal, without a closing full stop: the sentence that a command
// line's finding carries.
Message sentenceOf(const QuillError &error);

// The sentence without the path in front, where the kind's wording starts with it (a file that
// is no Pascal unit): for a finding that names the path itself.
Message sentenceWithoutPathOf(const QuillError &error);

// The text of the exception (what()): the sentence, closed with a full stop where the kind's
// wording ends with one.
Message textOf(const QuillError &error);

// The failure as the window's error report shows it: every kind closes with a full stop except
// the list index, whose text ends in its bracket.
Message reportOf(const QuillError &error);

// A failure from outside the core (the C++ library's own, say), closed as a report closes a
// sentence.
Message reportOfOther(std::string text);

// The message with every form's parts filled in, in English. A % in a part's text stays as it
// is: each form is filled in one pass.
std::string englishText(const Message &message);

// Fills the places %1 to %9 of `form` with `parts` in one pass; a place without a part stays.
std::string filledIn(const std::string &form, const std::vector<std::string> &parts);

// The status text for a unit opened with a head in another form, whose line `line` is not the
// tool's line `toolsLine` (or where the body starts or the unit ends, as `found` says).
Message foreignHeadStatus(ForeignFound found, long line, long toolsLine);

// A stopped save's journal that an open leaves as it found it, as the user is told of it.
Message journalChangedSinceNotice(const std::string &path, const std::string &journalPath);
Message untrustedJournalNotice(const std::string &path, const std::string &journalPath,
                               JournalDistrust distrust);

// What a stopped save's journal did or waits for, as the user is told of it (save_journal.h):
// the old content put back by a save, waiting for the next save, or a journal left over beside a
// whole unit.
Message putBackNotice(const std::string &path, const std::string &journalPath);
Message oldBytesWaitingNotice(const std::string &path, const std::string &journalPath);
Message leftOverJournalNotice(const std::string &path, const std::string &journalPath);

// Who else may have written a team's settings file, or the folder it stands in.
enum class SettingsWriter { otherUser, everybody };

// A settings file skipped since another user may have written it (team_settings.h), or the folder
// `writableFolder` it stands in when that is not empty.
Message skippedSettingsWarning(const std::string &file, const std::string &writableFolder,
                               SettingsWriter writer);

// Every form of the catalogue, for the translations' tests: none may go untranslated.
const std::vector<const char *> &catalogueForms();

}  // namespace quill
