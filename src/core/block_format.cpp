#include "block_format.h"

#include "editing_state.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quill {

namespace {

// "unit" read as a little-endian 32-bit word. OR-ing 0x20 into every byte folds the two cases
// of an ASCII letter together and maps no other byte onto a letter, so comparing one OR-ed word
// is exactly the 8-bit upper-casing test for the four letters at once.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint32_t unitWord = 0x74696e75;
constexpr std::uint32_t caseBits = 0x20202020;

}  // namespace

bool isLineComment(std::string_view line)
{
    const auto text = line.find_first_not_of(" \t");
    return text != std::string_view::npos && line.substr(text).starts_with("//");
}

bool isUnitLine(std::string_view line)
{
    if (line == ownHeaderFollowsLine)
        return true;
    if (isLineComment(line))
        return false;
    // The word can only start where a "u" or "U" stands; the library's byte search finds those
    // many bytes at a time, and every line of a long change log passes here on each read.
    for (const char first : {'u', 'U'}) {
        for (auto at = line.find(first); at != std::string_view::npos && at + 4 <= line.size();
             at = line.find(first, at + 1)) {
            std::uint32_t word;
            std::memcpy(&word, line.data() + at, sizeof word);
            if ((word | caseBits) == unitWord)
                return true;
        }
    }
    return false;
}

bool isToolsProjectLine(std::string_view line)
{
    return line.starts_with(projectLinePrefix);
}

bool isToolsCopyrightLine(std::string_view line)
{
    if (!line.starts_with(copyrightLinePrefix))
        return false;
    // The save writes line 5 back from the year and company read from it. A line that does
    // not come back from them as it stands ("// Copyright (c) 1999 Acme", whose year the
    // reading rule takes from its first characters) would be rewritten into other text by a
    // save that changes neither field, and longer by each save after it: it is someone else's.
    // The line a unit without a block is given, the year with no blank after it, is the tool's.
    const auto [year, company] = yearAndCompanyFrom(line);
    return line == copyrightLine(year, company)
           || (company.empty() && line.substr(copyrightLinePrefix.size()) == year);
}

bool isUnitLineAt(std::string_view line, long /*lineNumber*/)
{
    return isUnitLine(line);
}

std::string asOneLine(std::string_view field)
{
    std::string line(field);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

std::string copyFrom(std::string_view text, long start, long count)
{
    if (start < 1)
        start = 1;
    const auto length = static_cast<long>(text.size());
    if (start > length || count <= 0)
        return {};
    const long available = length - start + 1;
    const auto taken = std::size_t(std::min(count, available));
    return std::string(text.substr(std::size_t(start - 1), taken));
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
    return std::string(projectLinePrefix) + std::string(project);
}

std::string copyrightLine(std::string_view year, std::string_view company)
{
    std::string line(copyrightLinePrefix);
    line.append(year);
    line.push_back(' ');
    line.append(company);
    return line;
}

std::string ruleLine()
{
    return "//" + std::string(78, '*');
}

std::vector<std::string> defaultBlock(std::string_view project, std::string_view year)
{
    const std::string rule = ruleLine();
    return {rule, "//", projectLine(project), "//",
            std::string(copyrightLinePrefix) + std::string(year), "//", "//", rule};
}

std::string currentYearText()
{
    return std::to_string(int(localToday().year()));
}

}  // namespace quill
