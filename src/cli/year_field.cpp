/*
 * Parses years, year ranges and dates of fixed width, and widens a year field to take in another
 * year. Text of any other shape gives an empty optional, never a partial result.
 */
#include "year_field.h"

#include <algorithm>

namespace cli {

namespace {

std::optional<int> parseDigits(std::string_view text, std::size_t count)
{
    // The exact length also keeps the sum below from overflowing, as callers ask for at most four
    // digits.
    if (text.size() != count)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<int> parseYear(std::string_view text)
{
    return parseDigits(text, 4);
}

std::optional<YearRange> parseYearField(std::string_view text)
{
    // A single year becomes a range with equal ends, so "2024" gives 2024 to 2024.
    if (const auto year = parseYear(text))
        return YearRange{*year, *year};
    if (text.size() != 9 || text[4] != '-')
        return std::nullopt;
    const auto first = parseYear(text.substr(0, 4));
    const auto last = parseYear(text.substr(5));
    if (!first || !last || *first > *last)
        return std::nullopt;
    return YearRange{*first, *last};
}

bool covers(const YearRange &range, int year)
{
    return range.first <= year && year <= range.last;
}

std::optional<std::string> extendedYearField(std::string_view field, int year)
{
    const auto range = parseYearField(field);
    if (!range)
        return std::nullopt;
    // A covered year returns the field as written, so nothing changes in the unit.
    if (covers(*range, year))
        return std::string(field);
    // The range grows at either end: "2019-2021" becomes "2019-2024" for 2024 and "2015-2021" for
    // 2015. Years in between count as covered too.
    const int first = std::min(range->first, year);
    const int last = std::max(range->last, year);
    return std::to_string(first) + "-" + std::to_string(last);
}

std::optional<std::chrono::year_month_day> parseDate(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = parseDigits(text.substr(0, 4), 4);
    const auto month = parseDigits(text.substr(5, 2), 2);
    const auto day = parseDigits(text.substr(8, 2), 2);
    if (!year || !month || !day)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{*year},
                                           std::chrono::month{unsigned(*month)},
                                           std::chrono::day{unsigned(*day)}};
    // Digits alone do not make a date: "2023-02-29" parses but is no calendar day.
    if (!date.ok())
        return std::nullopt;
    return date;
}

}  // namespace cli
