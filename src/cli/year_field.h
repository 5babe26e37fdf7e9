#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A year field as line 5 carries it: "2019" is the range 2019 to 2019.
struct YearRange {
    int first = 0;
    int last = 0;
};

// Four digits and nothing else.
std::optional<int> parseYear(std::string_view text);

// "YYYY" or "YYYY-YYYY" with the first year not after the last; anything else is unreadable.
std::optional<YearRange> parseYearField(std::string_view text);

bool covers(const YearRange &range, int year);

// The field made to cover `year`: "2019" becomes "2019-2026", "2018-2021" "2018-2026"; a field
// that covers it already is returned as it was. Nothing for a field that cannot be read.
std::optional<std::string> extendedYearField(std::string_view field, int year);

// "YYYY-MM-DD", a real calendar date.
std::optional<std::chrono::year_month_day> parseDate(std::string_view text);

}  // namespace cli
