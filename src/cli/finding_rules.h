#pragma once

namespace cli::rules {

// The rule id of each kind of finding. They are part of the output's contract: CI jobs filter
// on them and problem matchers show them, so a kind keeps its id once released.
inline constexpr const char *noBlock = "no-block";
inline constexpr const char *emptyUnit = "empty-unit";
inline constexpr const char *foreignHead = "foreign-head";
inline constexpr const char *saveRefused = "save-refused";
inline constexpr const char *yearUnreadable = "year-unreadable";
inline constexpr const char *yearNotCovered = "year-not-covered";
inline constexpr const char *otherCompany = "other-company";
inline constexpr const char *unreadable = "unreadable";
inline constexpr const char *mixedEncoding = "mixed-encoding";
inline constexpr const char *unencodableCharacter = "unencodable-character";
inline constexpr const char *notPlainComments = "not-plain-comments";
inline constexpr const char *notAUnit = "not-a-unit";
inline constexpr const char *interruptedSave = "interrupted-save";

// What each rule is about and what to do, as code-scanning tools show it beside a finding.
struct RuleText {
    const char *id;
    bool error;  // an error, or a warning
    const char *summary;
    const char *help;
};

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
};

}  // namespace cli::rules
