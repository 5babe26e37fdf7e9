/*
 * Holds the fixed ids of the findings and a table with the severity and the texts for each. The
 * table refers to the ids by their constants, so an id is spelled in one place and a misspelt name
 * does not compile. There is no code here that looks a rule up; the table is plain constant data
 * to be walked through. A new kind needs both a constant and a row, and the compiler does not
 * notice a missing row.
 */
#pragma once

namespace cli::rules {

// The rule id of each kind of finding. They are part of the output's contract: CI jobs filter
// on them and problem matchers show them, so a kind keeps its id once released.
inline constexpr const char *noBlock = "no-block";
// Kept apart from no-block, whose text speaks of a unit line that an empty unit does not have.
inline constexpr const char *emptyUnit = "empty-unit";
// An error where no-block is a warning: here a save would be refused.
inline constexpr const char *foreignHead = "foreign-head";
// The general kind, whose message has to name the line; the ids further down stand for particular
// reasons.
inline constexpr const char *saveRefused = "save-refused";
inline constexpr const char *yearUnreadable = "year-unreadable";
// For a field that does read as years but leaves out the one checked: 2020-2024 checked for 2026
// belongs here, "20x4" under year-unreadable.
inline constexpr const char *yearNotCovered = "year-not-covered";
inline constexpr const char *otherCompany = "other-company";
// Covers both a file with the wrong content and one the user has no right to read, so only the
// message tells them apart.
inline constexpr const char *unreadable = "unreadable";
// A warning, unlike unencodable-character: the mix alone is not said to stop a save.
inline constexpr const char *mixedEncoding = "mixed-encoding";
inline constexpr const char *unencodableCharacter = "unencodable-character";
// About a line the unit already has, while block-line-not-plain is about a line of the block to be
// written.
inline constexpr const char *notPlainComments = "not-plain-comments";
inline constexpr const char *notAUnit = "not-a-unit";
inline constexpr const char *interruptedSave = "interrupted-save";
// One for each other kind of refusal the core words (quill::RefusalKind).
inline constexpr const char *adoptCodeChange = "adopt-code-change";
inline constexpr const char *blockIntoCode = "block-into-code";
inline constexpr const char *droppedBytes = "dropped-bytes";
inline constexpr const char *nestedComments = "nested-comments";
inline constexpr const char *stringLineEnds = "string-line-ends";
// The byte would come in with the save; ctrl-z-on-disk is for one that the block in the file
// already holds.
inline constexpr const char *ctrlZInBlock = "ctrl-z-in-block";
inline constexpr const char *ctrlZOnDisk = "ctrl-z-on-disk";
inline constexpr const char *noChangeLogLine = "no-change-log-line";
// The bytes given are no text at all in the encoding; unencodable-character is for a proper
// character that the encoding lacks.
inline constexpr const char *bytesNotInEncoding = "bytes-not-in-encoding";
inline constexpr const char *blockLineNotPlain = "block-line-not-plain";
inline constexpr const char *copyrightLineNotReadBack = "copyright-line-not-read-back";

// What each rule is about and what to do, as code-scanning tools show it beside a finding.
struct RuleText {
    // Compare it by its text: == on two const char pointers compares addresses.
    const char *id;
    // Nothing here ties this to the severity a Finding carries, so a change to one means looking
    // at the other.
    bool error;  // an error, or a warning
    // Describes the kind in general, without a path or line of a particular unit; those belong to
    // the finding's own message.
    const char *summary;
    const char *help;
};

// Each row gives id, error, summary and help in the order of the struct's fields; swapping the two
// texts would still compile. The rows follow the order of the constants above, and the array takes
// its size from them. Neighbouring string literals are joined with nothing between them, so a text
// split over lines needs its blank before the closing quote.
inline constexpr RuleText all[] = {
    {noBlock, false, "The unit has no Copyright/ID block: its unit line is line 1.",
     "quillmark-cli adopt puts the default block in front of the unit."},
    {emptyUnit, false, "The unit is empty: it has no Copyright/ID block.",
     "quillmark-cli adopt puts the default block in it."},
    {foreignHead, true,
     "Line 3 or 5 of the unit's head is not this tool's own: the head is in another form, and "
     "a save would be refused.",
     "quillmark-cli adopt puts a Copyright/ID block in front of the unit's own header, which "
     "stays below it byte for byte."},
    {saveRefused, true, "A save of the unit would be refused.",
     "The message names the line and the way out; quillmark-cli adopt puts a block in front "
     "that a save can rebuild."},
    {yearUnreadable, false,
     "The year field is not a year or a range of years (YYYY or YYYY-YYYY).",
     "quillmark-cli set --year writes a year."},
    {yearNotCovered, false, "The year field does not cover the year checked (--year).",
     "quillmark-cli set --extend-year extends it to a range up to that year."},
    {otherCompany, false,
     "The company is not the one checked (--company, or the settings file's company).",
     "quillmark-cli set --company changes it."},
    {unreadable, true, "The unit cannot be read.",
     "The message gives the reason: a file that is not a Pascal text unit (NUL bytes, a binary "
     "start), or one the system does not let this user read."},
    {mixedEncoding, false, "The unit mixes encodings.",
     "Convert it to one encoding; a save writes the encoding it was read in."},
    {unencodableCharacter, true,
     "A character given has no form in the unit's encoding, so a save would be refused.",
     "Give the text in characters of the unit's encoding, or convert the unit to UTF-8."},
    {notPlainComments, true,
     "A save would write below a line of the unit that is not a // comment.",
     "quillmark-cli adopt puts a Copyright/ID block in front of the unit."},
    {notAUnit, true, "The file is no Pascal source: it gets no Copyright/ID block.",
     "Leave it out of the run (exclude), or give an include file a name ending in .inc."},
    {interruptedSave, true, "A journal of a save that was stopped stands beside the unit.",
     "A save of the unit settles it; the message says what it holds."},
    {adoptCodeChange, true, "Adopting a block would change the unit's code.",
     "The message names the line; nothing was written."},
    {blockIntoCode, true, "A save would turn a line of the Copyright/ID block into code.",
     "Make every line of the block a // comment."},
    {droppedBytes, true,
     "A save would change the code: the unit holds a Ctrl-Z byte or a lone carriage return.",
     "Remove the byte first."},
    {nestedComments, true, "A save would change the code as Free Pascal reads it.",
     "Free Pascal nests { } and (* *) comments: take the one that opens inside another out."},
    {stringLineEnds, true,
     "A save would change the line ends inside a multi-line string.",
     "Give the whole unit one kind of line end first."},
    {ctrlZInBlock, true, "A save would put a Ctrl-Z byte into the Copyright/ID block.",
     "Remove it first."},
    {ctrlZOnDisk, true, "The unit's Copyright/ID block holds a Ctrl-Z byte.",
     "Remove it first; a save would drop it and what a read skips behind it."},
    {noChangeLogLine, true, "The Copyright/ID block has no change-log line for an entry.",
     "Type a // line into the change log first."},
    {bytesNotInEncoding, true,
     "A field given holds bytes that are no text of the unit's encoding.",
     "Give the field as text of the unit's encoding."},
    {blockLineNotPlain, true, "A line of the new Copyright/ID block would not be a // comment.",
     "Make every line of the block a // comment."},
    {copyrightLineNotReadBack, true,
     "The copyright line written from the year and company would read back as others.",
     "Give the year as YYYY or YYYY-YYYY from 2000 on, and after a four-digit year a company "
     "that does not start with 2."},
};

}  // namespace cli::rules
