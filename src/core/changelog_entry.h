#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace quill {

struct EditingState;

// The user's short date settings; the window fills them from the system's locale.
struct ShortDateFormat {
    std::string pattern = "M/d/yyyy";
    std::string separator = "/";
    std::array<std::string, 7> shortDayNames{};  // Sunday first
    std::array<std::string, 7> longDayNames{};
    std::array<std::string, 12> shortMonthNames{};  // January first
    std::array<std::string, 12> longMonthNames{};
};

// Renders `date` with the short date pattern. Letters match in any case and a run of one letter
// is one field: d, dd, ddd, dddd (day, two-digit day, short and long day name; longer runs as
// dddd), m to mmmm alike for the month, y and yy the year's last two digits, three or more y
// the four-digit year. "/" stands for the separator when that is one character. Text in single
// or double quotes is copied without them; every other character is copied.
std::string formatShortDate(const ShortDateFormat &format, std::chrono::year_month_day date);

// Throws a Refusal (RefusalKind::unitWordInEntry) when the entry "// <dateText> <comment>"
// holds "unit" in any letter case, anywhere: the next read would take it for the unit line and
// end the change log there, older entries and all turned into the body. The text names the
// part (the comment or the date) and the word that holds it.
void refuseEntryEndingTheChangeLog(std::string_view dateText, std::string_view comment);

// "Add Comment": inserts "// <date> <comment>" as line 1 of changeLog (nothing happens on an
// empty changeLog). An entry refused by refuseEntryEndingTheChangeLog changes nothing, not even
// on an empty changeLog.
void addChangeLogEntry(EditingState &state, const ShortDateFormat &format);

}  // namespace quill
