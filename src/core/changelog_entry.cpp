#include "changelog_entry.h"

#include "block_format.h"
#include "editing_state.h"
#include "quill_error.h"
#include "saved_unit_view.h"
#include "unit_reader.h"

#include <algorithm>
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

// Letters and digits, and every byte of a character beyond ASCII, make up a word.
bool isWordByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || byte == '_' || (byte >= '0' && byte <= '9')
           || (lowerCaseAscii(c) >= 'a' && lowerCaseAscii(c) <= 'z');
}

struct UnitWord {
    std::size_t at;  // where the four letters start
    std::string_view word;
};

// The word around the first four bytes of `line` that the reader takes for "unit".
UnitWord unitWordIn(std::string_view line)
{
    std::size_t at = 0;
    while (at + 4 <= line.size() && !isUnitLine(line.substr(at, 4)))
        ++at;
    std::size_t start = at;
    while (start > 0 && isWordByte(line[start - 1]))
        --start;
    std::size_t end = std::min(at + 4, line.size());
    while (end < line.size() && isWordByte(line[end]))
        ++end;
    return {at, line.substr(start, end - start)};
}

std::string entryLine(std::string_view dateText, std::string_view comment)
{
    std::string line(entryPrefix);
    line.append(dateText).append(" ").append(comment);
    return line;
}

}  // namespace

void refuseEntryEndingTheChangeLog(std::string_view dateText, std::string_view comment)
{
    // The very test the reader applies to a change-log line, on the whole line as written.
    const std::string line = entryLine(dateText, comment);
    if (!isUnitLine(line))
        return;
    const UnitWord found = unitWordIn(line);
    const std::string word(found.word);
    const bool inDate = found.at < entryPrefix.size() + dateText.size();
    const std::string consequence =
        "\", which would end the change log at this entry when the unit is read again: "
        "nothing was added. ";
    if (inDate) {
        throw Refusal(RefusalKind::unitWordInEntry,
                      "The date \"" + std::string(dateText) + "\" holds the word \"" + word
                          + consequence + "Choose a date format without it.");
    }
    throw Refusal(RefusalKind::unitWordInEntry,
                  "The comment \"" + std::string(comment) + "\" holds the word \"" + word
                      + consequence + "Reword it (for example \"module\").");
}

std::string formatShortDate(const ShortDateFormat &format, std::chrono::year_month_day date)
{
    const std::string_view pattern = format.pattern;
    const std::string_view separator =
        format.separator.size() == 1 ? std::string_view(format.separator) : "/";
    std::string text;
    std::size_t pos = 0;
    while (pos < pattern.size()) {
        const char c = pattern[pos];
        const char letter = lowerCaseAscii(c);
        if (letter == 'd' || letter == 'm' || letter == 'y') {
            std::size_t end = pos + 1;
            while (end < pattern.size() && lowerCaseAscii(pattern[end]) == letter)
                ++end;
            text += renderField(format, date, letter, end - pos);
            pos = end;
        } else if (c == '\'' || c == '"') {
            // An unclosed quote runs to the end of the pattern.
            const auto close = pattern.find(c, pos + 1);
            const auto end = close == std::string_view::npos ? pattern.size() : close;
            text += pattern.substr(pos + 1, end - pos - 1);
            pos = close == std::string_view::npos ? end : close + 1;
        } else if (c == '/') {
            text += separator;
            ++pos;
        } else {
            text += c;
            ++pos;
        }
    }
    return text;
}

void addChangeLogEntry(EditingState &state, const ShortDateFormat &format)
{
    const std::string comment = asOneLine(state.comment);
    const std::string dateText = formatShortDate(format, state.entryDate);
    refuseEntryEndingTheChangeLog(dateText, comment);
    takeBackChangeLog(state);
    state.comment = comment;
    state.changeLog.insert(1, entryLine(dateText, comment));
}

}  // namespace quill
