#pragma once

#include <stdexcept>
#include <string>

namespace quill {

// The one failure type of the core. Its text is exactly what the user is shown.
class QuillError : public std::runtime_error {
public:
    explicit QuillError(const std::string &text) : std::runtime_error(text) {}
};

// Why a save (or an adopt, or an entry) was refused before anything was written. A front end
// branches on the kind, never on the text.
enum class RefusalKind {
    codeChange,          // the code a compiler sees on disk would change
    blockIntoCode,       // a line of the new block would be code
    droppedBytes,        // a Ctrl-Z or a lone CR, which a read drops, would change the code
    nestedComments,      // the code would change only as Free Pascal reads it (comments nest)
    stringLineEnds,      // the line ends inside a multi-line string would change
    ctrlZInBlock,        // a Ctrl-Z typed into the block would end the unit at the next read
    blockChangedElsewhere,  // another program changed the block since the unit was opened
    noChangeLogLine,     // the block has no change-log line for a new entry to go below
    unitBusy,            // another save held the unit's lock for longer than a save takes
    interruptedSaveChangedSince,  // a save stopped halfway, and the unit was changed since
    untrustedJournal,    // a journal stands beside the unit that this user's save did not leave
    foreignHead,         // line 3 or 5 is not the tool's own: the head is in another form
    unencodableCharacter,  // a character given has no form in the unit's encoding
    encodingChanged,     // another program changed the unit's encoding since it was opened
    notPlainComments,    // a line above what the save writes is not a // comment or blank
    ctrlZOnDisk,         // the block on disk holds a Ctrl-Z, which a save would drop
    notPascalUnit,       // the file is no unit, program, library, package or include file
};

// A refusal: nothing was written; `line` is the line that the message names (0 for none).
class Refusal : public QuillError {
public:
    Refusal(RefusalKind kind, const std::string &text, long line = 0)
        : QuillError(text), kind(kind), line(line)
    {
    }
    RefusalKind kind;
    long line;
};

// The text the user sees when a unit file cannot be opened or read, for an errno value.
std::string ioErrorText(int errorNumber);

// The system's own description of an errno value, as used inside longer messages.
std::string systemErrorText(int errorNumber);

// Throws the input/output failure for the current errno.
[[noreturn]] void throwIoError(int errorNumber);

}  // namespace quill
