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
inline constexpr const char *interruptedSave = "interrupted-save";

}  // namespace cli::rules
