/*
 * Works out from a change log's own lines how its dates are written, and widens short years in
 * date patterns. Each line is cut into three digit groups, the groups are tried as a date in three
 * orders, and the orders that fit are kept as bit flags. Older entries take flags away until one
 * is left, and that one, with the newest entry's digit counts and separator, becomes the pattern.
 * The year helpers share one scanner, which passes over quoted text.
 */
#include "entry_date_pattern.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>

namespace cli {

namespace {

constexpr std::string_view entryStart = "// ";

struct DateShape {
    std::array<std::string_view, 3> groups;
    char separator = 0;
};

// "17.12.2026 comment" as its three groups of digits and their separator.
std::optional<DateShape> shapeOf(std::string_view line)
{
    if (!line.starts_with(entryStart))
        return std::nullopt;
    line.remove_prefix(entryStart.size());
    const std::string_view word = line.substr(0, line.find(' '));
    DateShape shape;
    std::size_t group = 0;
    std::size_t start = 0;
    // Runs one step past the end, so that the end of the word closes the last group as a separator
    // would: "17.12.2026" closes groups at 2, 5 and 10.
    for (std::size_t at = 0; at <= word.size(); ++at) {
        if (at < word.size() && std::isdigit(static_cast<unsigned char>(word[at])) != 0)
            continue;
        // Refuses an empty group ("17..2026"), one of more than four digits, and a fourth group
        // before it could be written past the array.
        if (at == start || at - start > 4 || group == 3)
            return std::nullopt;
        shape.groups[group++] = word.substr(start, at - start);
        if (at < word.size()) {
            if (shape.separator != 0 && word[at] != shape.separator)
                return std::nullopt;
            // Whatever ends the first group is taken for now; only the test after the loop limits
            // it to ".", "/" or "-".
            shape.separator = word[at];
        }
        start = at + 1;
    }
    if (group != 3 || std::string_view("./-").find(shape.separator) == std::string_view::npos)
        return std::nullopt;
    return shape;
}

unsigned numberOf(std::string_view digits)
{
    // shapeOf lets through one to four digits, so the number always fits.
    unsigned value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

bool isDate(unsigned year, unsigned month, unsigned day)
{
    using namespace std::chrono;
    return year_month_day(std::chrono::year(int(year)), std::chrono::month(month),
                          std::chrono::day(day)).ok();
}

// The values are bit positions in the flags of ordersOf, and countr_zero turns the last flag back
// into an Order.
enum class Order { yearMonthDay, dayMonthYear, monthDayYear };

// The orders in which `shape` reads as a date, as flags.
unsigned ordersOf(const DateShape &shape)
{
    const auto &g = shape.groups;
    unsigned orders = 0;
    const auto flag = [](Order order) { return 1u << unsigned(order); };
    if (g[0].size() == 4 && g[2].size() <= 2
        && isDate(numberOf(g[0]), numberOf(g[1]), numberOf(g[2])))
        orders |= flag(Order::yearMonthDay);
    // "05/04/26" fits both orders here and gives flags 2 and 4, together 6; "17/12/26" gives 2
    // alone, as there is no month 17.
    if (g[0].size() <= 2 && g[1].size() <= 2 && (g[2].size() == 4 || g[2].size() == 2)) {
        const unsigned year = numberOf(g[2]) + (g[2].size() == 2 ? 2000 : 0);
        if (isDate(year, numberOf(g[1]), numberOf(g[0])))
            orders |= flag(Order::dayMonthYear);
        if (isDate(year, numberOf(g[0]), numberOf(g[1])))
            orders |= flag(Order::monthDayYear);
    }
    return orders;
}

// Compares only the separator and which groups have four digits, so "5/4/2026" and "17/03/2026"
// are of one form.
bool sameForm(const DateShape &a, const DateShape &b)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if ((a.groups[i].size() == 4) != (b.groups[i].size() == 4))
            return false;
    }
    return a.separator == b.separator;
}

std::string field(char letter, std::string_view digits)
{
    // A year of two digits also gives "yyyy", so new entries show the century.
    if (letter == 'y')
        return "yyyy";
    return std::string(digits.size() == 2 ? 2 : 1, letter);
}

}  // namespace

std::optional<std::string> entryDatePattern(const std::vector<std::string> &changeLog)
{
    std::optional<DateShape> newest;
    unsigned orders = 0;
    for (std::size_t index = 1; index < changeLog.size(); ++index) {
        const std::optional<DateShape> shape = shapeOf(changeLog[index]);
        if (!newest) {
            // Until a dated entry is found, lines without the "// " start are passed over.
            if (!shape || ordersOf(*shape) == 0) {
                if (changeLog[index].starts_with(entryStart))
                    return std::nullopt;  // the newest entry is not dated in digits
                continue;
            }
            newest = shape;
            orders = ordersOf(*shape);
        } else if (shape && sameForm(*shape, *newest) && (orders & ordersOf(*shape)) != 0) {
            // Newest "05/04/2026" has flags 6; an older "17/03/2026" has 2, and 6 & 2 leaves day
            // before month. An older entry sharing no order is ignored, so the flags never fall to
            // 0.
            orders &= ordersOf(*shape);
        }
        if (std::popcount(orders) == 1)
            break;
    }
    if (!newest || std::popcount(orders) != 1)
        return std::nullopt;
    // The digit counts come from the newest entry, not the one that settled the order: "5/4/2026"
    // gives "d/m/yyyy".
    const auto &g = newest->groups;
    const std::string s(1, newest->separator);
    switch (Order(std::countr_zero(orders))) {
    case Order::yearMonthDay:
        return field('y', g[0]) + s + field('m', g[1]) + s + field('d', g[2]);
    case Order::dayMonthYear:
        return field('d', g[0]) + s + field('m', g[1]) + s + field('y', g[2]);
    case Order::monthDayYear:
        return field('m', g[0]) + s + field('d', g[1]) + s + field('y', g[2]);
    }
    return std::nullopt;
}

namespace {

// Calls `run(start, length)` for each run of y or Y outside quoted text.
template <typename Run>
void forEachYearRun(std::string_view pattern, Run run)
{
    char quote = 0;
    for (std::size_t at = 0; at < pattern.size();) {
        const char c = pattern[at];
        if (quote != 0) {
            // Only the same kind of quote closes the text; one left open quotes the rest of the
            // pattern.
            quote = c == quote ? 0 : quote;
            ++at;
        } else if (c == '\'' || c == '"') {
            quote = c;
            ++at;
        } else if (c == 'y' || c == 'Y') {
            std::size_t end = at;
            while (end < pattern.size() && (pattern[end] == 'y' || pattern[end] == 'Y'))
                ++end;
            // Runs come from left to right and never overlap, which withFourDigitYear needs to
            // copy the text between them.
            run(at, end - at);
            at = end;
        } else {
            ++at;
        }
    }
}

}  // namespace

bool showsTwoDigitYear(std::string_view pattern)
{
    bool twoDigits = false;
    forEachYearRun(pattern, [&](std::size_t, std::size_t length) {
        twoDigits = twoDigits || length < 3;
    });
    return twoDigits;
}

std::string withFourDigitYear(std::string_view pattern)
{
    std::string widened;
    // End of what is already copied. For "dd.mm.yy" the run starts at 6: "dd.mm." is copied,
    // "yyyy" added, and this becomes 8.
    std::size_t copied = 0;
    forEachYearRun(pattern, [&](std::size_t start, std::size_t length) {
        widened.append(pattern.substr(copied, start - copied));
        widened.append(length < 3 ? "yyyy" : std::string(pattern.substr(start, length)));
        copied = start + length;
    });
    widened.append(pattern.substr(copied));
    return widened;
}

}  // namespace cli
