#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The pattern an entry's date is written in when neither --date-format nor the settings file
// gives one: not the locale of whoever runs the tool (17 Dec 2026, 12/17/26 and 17.12.26 on
// three machines), but the unit's own, else ISO.
inline constexpr const char *isoDatePattern = "yyyy-mm-dd";

// The pattern of the newest entry in `changeLog` (its lines, the first one the change log's
// opening line) whose date is three groups of digits with one separator ("17.12.2026",
// "2026-12-17", "12/17/2026"), when it reads back as a date: a year of four digits (one of two
// is taken as four), a month of 1 to 12 and a day the month has. A day and month that could
// be either way round are settled by an older entry of the same form; when none settles them,
// there is no pattern. Nothing for an entry of day or month names, or no entry.
std::optional<std::string> entryDatePattern(const std::vector<std::string> &changeLog);

// Whether a date written with `pattern` (the entry's letters: a run of one or two y is the
// year's last two digits) shows a year of two digits.
bool showsTwoDigitYear(std::string_view pattern);

// `pattern` with each run of one or two y made four.
std::string withFourDigitYear(std::string_view pattern);

}  // namespace cli
