#pragma once

#include <stdexcept>
#include <string>

namespace quill {

// What went wrong, as data: a kind and the fields its message names. The one English wording of
// each kind is in refusal_catalogue.cpp; the window translates by the kind, the command line
// picks its rule id by it. Nobody takes a message's text apart.
enum class FailureKind {
    worded,              // a front end's own text, worded there (the core never throws one)
    refused,             // a Refusal: RefusalKind says which
    fileNotFound,        // IoFailure::notFound, as the unit file was opened or read
    invalidFilename,     // IoFailure::notAFolder
    tooManyOpenFiles,    // IoFailure::tooManyOpen
    accessDenied,        // IoFailure::accessDenied
    ioError,             // any other failure: `errorNumber`, the system's number for it
    cannotCreate,        // the file at `path` cannot be created: `errorNumber`
    streamWriteError,    // a write stopped short
    listIndex,           // a head line index out of bounds: `index`
    settingsUnwritable,  // the settings file at `path` cannot be written
    notRegular,          // a pipe, a device or a socket in place of a unit
    replacedByLink,      // `path` became a symbolic link since it was opened
    changedMeanwhile,    // another program changed `path` during the save
    nulBytes,            // the file holds NUL bytes
    startsWithCtrlZ,     // the file starts with a Ctrl-Z byte
    noUtf16Text,         // a UTF-16 byte-order mark in front of what is no UTF-16
    fileInUse,           // another program holds the file open (Windows)
    editorBodyChanged,   // the body was changed in the editor from `line` on
    notPascalExtension,  // a team's settings file at `path` names `quoted` as an extension
    unknownCodePage,     // `encoding` names a code page this system has no converter for
};

// Why a save (or an adopt, or an entry) was refused before anything was written. A front end
// branches on the kind, never on the text.
enum class RefusalKind {
    codeChange,          // the code a compiler sees on disk would change
    adoptCodeChange,     // the same, for a block that adopt puts in front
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
    bytesNotInEncoding,  // a field given holds bytes that are no text of the unit's encoding
    encodingChanged,     // another program changed the unit's encoding since it was opened
    notPlainComments,    // a line above what the save writes is not a // comment or blank
    blockLineNotPlain,   // a line of the new block would not be a // comment or blank
    copyrightLineNotReadBack,  // line 5 written from the fields would read back as others
    ctrlZOnDisk,         // the block on disk holds a Ctrl-Z, which a save would drop
    notPascalUnit,       // the file is no unit, program, library, package or include file
};

// Why a journal beside a unit is not trusted to be put back.
enum class JournalDistrust {
    notRegular,             // it is not a regular file
    othersJournal,          // it belongs to another user
    othersUnit,             // the unit belongs to another user
    othersMayAddFiles,      // other users may put files into its folder
    unreadable,             // it cannot be read
    notWhole,               // it is not whole
    notThisUsersKey,        // it was not written by this user on this machine
    otherFile,              // it was written for another file
};

// Where the tool's own line was looked for in a head in another form.
enum class ForeignFound {
    otherText,  // line `line` holds other text where the tool's line `toolsLine` would be
    bodyStart,  // the body starts on line `line`, before the tool's line
    unitEnds,   // the unit ends at line `line`, before it
};

// What a way out of a refusal asks of the user, where the kind leaves the choice open.
enum class WayOut {
    blockInFront,        // give the unit a Copyright/ID block of five comment lines first
    blockLinesComments,  // make every line of the block a // comment
};

// The fields a message names. Each kind uses those its wording names, and leaves the rest.
struct FailureFields {
    std::string path;          // the unit (or settings file) as the user named it
    long line = 0;             // the line the message names; 0 for none
    std::string quoted;        // text of the unit quoted (a line, the start of its code)
    std::string character;     // a character with no form in the encoding, in UTF-8
    std::string encoding;      // the unit's encoding (or a code page's name)
    std::string otherEncoding; // the encoding found on disk since
    std::string journalPath;   // a stopped save's journal beside the unit
    JournalDistrust distrust = JournalDistrust::notRegular;
    int errorNumber = 0;       // the number the system gave a failed call (platform::SystemError)
    long index = 0;            // a list index
    WayOut wayOut = WayOut::blockInFront;
    bool inBlock = false;      // the line named is one of the block the save writes
    long nestedLine = 0;       // where Free Pascal opens a comment inside another (0: unknown)
    bool nestedInBlock = false;
    ForeignFound found = ForeignFound::otherText;
    long toolsLine = 0;        // the tool's own line (3 or 5) a head in another form lacks
    bool saving = true;        // a lock waited for by a save (or else by an open)
    long waitTenths = 0;       // how long the lock was waited for, in tenths of a second
    bool holdsCode = true;     // a file that is no unit: it holds code (quoted), or none
};

// The one failure type of the core. Its text is the catalogue's English for its kind and
// fields, exactly what the user is shown.
class QuillError : public std::runtime_error {
public:
    // A front end's own text, worded there; the core throws only kinds.
    explicit QuillError(const std::string &text)
        : std::runtime_error(text), failure(FailureKind::worded)
    {
    }
    QuillError(FailureKind kind, FailureFields fields);

    FailureKind failure;
    FailureFields fields;

protected:
    // Taken by reference: a refusal words its text from the fields it hands over here.
    QuillError(const std::string &text, FailureFields &&fields)
        : std::runtime_error(text), failure(FailureKind::refused), fields(std::move(fields))
    {
    }
};

// A refusal: nothing was written; `line` is the line that the message names (0 for none).
class Refusal : public QuillError {
public:
    Refusal(RefusalKind kind, FailureFields fields);
    RefusalKind kind;
    long line;
};

// What went wrong as a unit file was opened or read, as far as the user is told apart.
enum class IoFailure {
    notFound,
    notAFolder,   // a name on the way to the file is no folder
    tooManyOpen,
    accessDenied,
    other,        // the text shows the failure's number
};

// The failure the user is shown when a unit file cannot be opened or read; `errorNumber` is
// the number an "I/O error" shows.
QuillError ioError(IoFailure failure, int errorNumber = 0);

// Its text.
std::string ioErrorText(IoFailure failure, int errorNumber = 0);

// The system's own description of an errno value, as used inside longer messages.
std::string systemErrorText(int errorNumber);

[[noreturn]] void throwIoError(IoFailure failure, int errorNumber = 0);

}  // namespace quill
