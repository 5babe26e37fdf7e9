#include "changelog_entry.h"

#include "block_format.h"
#include "editing_state.h"
#include "quill_error.h"
#include "saved_unit_view.h"
#include "unit_reader.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace quill {

namespace {

char lowerCaseAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string twoDigits(unsigned value)
{
    return std::string{char('0' + value / 10 % 10), char('0' + value % 10)};
}

std::string fourDigits(int year)
{
    std::string text = std::to_string(year < 0 ? -year : year);
    if (text.size() < 4)
        text.insert(0, 4 - text.size(), '0');
    return year < 0 ? "-" + text : text;
}

// One field of the pattern: `letter` repeated `run` times.
std::string renderField(const ShortDateFormat &format, std::chrono::year_month_day date,
                        char letter, std::size_t run)
{
    const auto day = unsigned(date.day());
    const auto month = unsigned(date.month());
    const int year = int(date.year());
    switch (letter) {
    case 'd': {
        const unsigned weekday = std::chrono::weekday(std::chrono::sys_days(date)).c_encoding();
        if (run == 1)
            return std::to_string(day);
        if (run == 2)
            return twoDigits(day);
        return run == 3 ? format.shortDayNames[weekday] : format.longDayNames[weekday];
    }
    case 'm': {
        const unsigned index = (month - 1) % 12;
        if (run == 1)
            return std::to_string(month);
        if (run == 2)
            return twoDigits(month);
        return run == 3 ? format.shortMonthNames[index] : format.longMonthNames[index];
    }
    default:  // 'y'
        return run <= 2 ? twoDigits(unsigned(year % 100 + 100) % 100) : fourDigits(year);
    }
}

constexpr std::string_view entryPrefix = "// ";

std::string entryLine(std::string_view dateText, std::string_view comment)
{
    std::string line(entryPrefix);
    line.append(dateText).append(" ").append(comment);
    return line;
}

}  // namespace

namespace {

// Reads a short date pattern as formatShortDate does: each run of one of the letters d, m, y
// (any case) goes to `field` as the lower-case letter and the run's length, "/" to
// `separator`, and all other text, quotes taken off, to `text`.
template <typename Field, typename Separator, typename Text>
void readDatePattern(std::string_view pattern, Field field, Separator separator, Text text)
{
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        const char letter = lowerCaseAscii(c);
        if (letter == 'd' || letter == 'm' || letter == 'y') {
            std::size_t end = pos + 1;
            while (end < pattern.size() && lowerCaseAscii(pattern[end]) == letter)
                ++end;
            field(letter, end - pos);
            pos = end;
        } else if (c == '\'' || c == '"') {
            // An unclosed quote runs to the end of the pattern.
            const auto close = pattern.find(c, pos + 1);
            const auto end = close == std::string_view::npos ? pattern.size() : close;
            text(pattern.substr(pos + 1, end - pos - 1));
            pos = close == std::string_view::npos ? end : close + 1;
        } else if (c == '/') {
            separator();
            ++pos;
        } else {
            text(pattern.substr(pos, 1));
            ++pos;
        }
    }
}

}  // namespace

std::string formatShortDate(const ShortDateFormat &format, std::chrono::year_month_day date)
{
    const std::string_view separator =
        format.separator.size() == 1 ? std::string_view(format.separator) : "/";
    std::string text;
    readDatePattern(
        format.pattern,
        [&](char letter, std::size_t count) { text += renderField(format, date, letter, count); },
        [&] { text += separator; }, [&](std::string_view part) { text += part; });
    return text;
}

std::string withFourDigitYear(std::string_view pattern)
{
    // Read as formatShortDate reads it: quoted text is copied, a run of one letter is a field.
    std::string widened;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        if (c == '\'' || c == '"') {
            const auto close = pattern.find(c, pos + 1);
            const auto end = close == std::string_view::npos ? pattern.size() : close + 1;
            widened.append(pattern.substr(pos, end - pos));
            pos = end;
            continue;
        }
        std::size_t end = pos + 1;
        while (end < pattern.size() && lowerCaseAscii(pattern[end]) == lowerCaseAscii(c))
            ++end;
        const std::string_view run = pattern.substr(pos, end - pos);
        if (lowerCaseAscii(c) == 'y' && run.size() <= 2)
            widened.append(4, c);
        else
            widened.append(run);
        pos = end;
    }
    return widened;
}

bool showsDayOrMonthNames(std::string_view pattern)
{
    bool names = false;
    readDatePattern(
        pattern,
        [&](char letter, std::size_t count) { names |= letter != 'y' && count >= 3; },
        [] {}, [](std::string_view) {});
    return names;
}

void addChangeLogEntry(EditingState &state, const ShortDateFormat &format,
                       std::optional<SavedUnitView> *shown)
{
    const std::string comment = asOneLine(state.comment);
    // A date pattern may quote any text: a line break in it would put a line of its own into
    // the block.
    const std::string dateText = asOneLine(formatShortDate(format, state.entryDate));
    if (shown)
        takeBackChangeLog(state, *shown);
    if (state.changeLog.count() == 0)
        throw Refusal(RefusalKind::noChangeLogLine, {});
    state.comment = comment;
    state.changeLog.insert(1, entryLine(dateText, comment));
    if (shown)
        shown->reset();
}

}  // namespace quill
