#include "block_format.h"

#include "editing_state.h"

#include <algorithm>

namespace quill {

namespace {

constexpr std::string_view projectPrefix = "// ";
constexpr std::string_view copyrightPrefix = "// Copyright (c) ";

// Changes ASCII letters only, whatever the locale, so the bytes of an 8-bit code page stay as they
// are.
char upperCase8Bit(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

}  // namespace

bool isUnitLine(std::string_view line)
{
    constexpr std::string_view word = "UNIT";
    if (line.size() < word.size())
        return false;
    for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
        if (upperCase8Bit(line[at]) != 'U')
            continue;
        if (upperCase8Bit(line[at + 1]) == 'N' && upperCase8Bit(line[at + 2]) == 'I'
            && upperCase8Bit(line[at + 3]) == 'T')
            return true;
    }
    return false;
}

// Lines must come in file order to the same converter, since insideComment_ tells whether the line
// begins within a comment left open earlier.
std::string BraceConverter::convert(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + 8);
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (insideComment_) {
            // The comment opened on an earlier line: keep it up to and including its "}".
            const auto close = line.find('}', pos);
            if (close == std::string_view::npos) {
                out.append(line.substr(pos));
                return out;
            }
            out.append(line.substr(pos, close + 1 - pos));
            pos = close + 1;
            insideComment_ = false;
            continue;
        }

        const char c = line[pos];
        if (c == '}') {
            ++pos;  // a stray closing brace is deleted, as in a one-line comment
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++pos;
            continue;
        }

        const auto close = line.find('}', pos + 1);
        const bool isDirective = pos + 1 < line.size() && line[pos + 1] == '$';
        if (close == std::string_view::npos || isDirective) {
            // Kept as the compiler reads it; a comment left open carries on to the next line.
            const std::size_t end = close == std::string_view::npos ? line.size() : close + 1;
            out.append(line.substr(pos, end - pos));
            insideComment_ = close == std::string_view::npos;
            pos = end;
            continue;
        }

        // A comment that closes on this line: "{" becomes "//" (inner ones too), "}" goes.
        out.append("//");
        // "{ old { note }" becomes "// old // note ": the first "}" ends the comment, however many
        // braces were opened.
        for (const char inner : line.substr(pos + 1, close - pos - 1)) {
            if (inner == '{')
                out.append("//");
            else
                out.push_back(inner);
        }
        pos = close + 1;
    }
    return out;
}

// Counts columns from 1 and cuts `count` to what is there, so callers may pass the whole line's
// length to mean "to the end": start 5 of "abcdef" gives "ef".
std::string copyFrom(std::string_view text, long start, long count)
{
    if (start < 1)
        start = 1;
    const auto length = static_cast<long>(text.size());
    if (start > length || count <= 0)
        return {};
    const long available = length - start + 1;
    return std::string(text.substr(std::size_t(start - 1), std::size_t(std::min(count, available))));
}

std::string projectNameFrom(std::string_view line3)
{
    return copyFrom(line3, 4, static_cast<long>(line3.size()));
}

YearAndCompany yearAndCompanyFrom(std::string_view line5)
{
    const auto found = line5.find("20");
    const long p = found == std::string_view::npos ? 0 : static_cast<long>(found) + 1;
    const long length = static_cast<long>(line5.size());

    const long examined = std::max(p + 5, 1L);
    const bool rangeFollows = examined <= length && line5[std::size_t(examined - 1)] == '2';
    if (rangeFollows)
        return {copyFrom(line5, p, 9), copyFrom(line5, p + 10, length)};
    return {copyFrom(line5, p, 4), copyFrom(line5, p + 5, length)};
}

std::string projectLine(std::string_view project)
{
    return std::string(projectPrefix) + std::string(project);
}

std::string copyrightLine(std::string_view year, std::string_view company)
{
    std::string line(copyrightPrefix);
    line.append(year);
    line.push_back(' ');
    line.append(company);
    return line;
}

std::string ruleLine()
{
    return "//" + std::string(78, '*');
}

// The order matters: projectNameFrom and yearAndCompanyFrom expect these lines third and fifth.
// The fifth ends with the year, so the company reads back empty.
std::vector<std::string> defaultBlock(std::string_view project, std::string_view year)
{
    const std::string rule = ruleLine();
    return {rule, "//", projectLine(project), "//",
            std::string(copyrightPrefix) + std::string(year), "//", "//", rule};
}

std::string currentYearText()
{
    return std::to_string(int(localToday().year()));
}

}  // namespace quill
