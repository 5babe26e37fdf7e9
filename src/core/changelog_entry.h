#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

struct EditingState;
class SavedUnitView;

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

// `pattern` with a year of one or two digits widened to four (yy to yyyy), quoted text left
// as it is: a change log is kept for decades, and "17.12.26" stops saying which century.
std::string withFourDigitYear(std::string_view pattern);

// Whether a date rendered with `pattern` shows a day or month name (ddd, mmm and longer), read
// as formatShortDate reads it: only then does the format need the names.
bool showsDayOrMonthNames(std::string_view pattern);

// "Add Comment": inserts "// <date> <comment>" as line 1 of changeLog, below the change log's
// first line. An entry may hold any words: it is a // comment, which never ends the change log.
// A unit without a block was read with the default block's last lines as its change log, so
// its first entry has its place too. A change log without a line refuses the entry
// (RefusalKind::noChangeLogLine), changing nothing, rather than dropping it.
// With `shown`, a window's view of the saved unit (saved_unit_view.h): the change log is taken
// back out of it first, and once the entry is in, the editor shows the change log again (the
// view is dropped); a refused entry leaves the view as it was.
void addChangeLogEntry(EditingState &state, const ShortDateFormat &format,
                       std::optional<SavedUnitView> *shown = nullptr);

}  // namespace quill
