#include "block_format.h"

#include "editing_state.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quill {

namespace {

constexpr std::string_view projectPrefix = "// ";
constexpr std::string_view copyrightPrefix = "// Copyright (c) ";

// "unit" read as a little-endian 32-bit word. OR-ing 0x20 into every byte folds the two cases
// of an ASCII letter together and maps no other byte onto a letter, so comparing one OR-ed word
// is exactly the 8-bit upper-casing test for the four letters at once.
static_assert(std::endian::native == std::endian::little);
constexpr std::uint32_t unitWord = 0x74696e75;
constexpr std::uint32_t caseBits = 0x20202020;

// Whether the line from `pos` on holds nothing but blanks and comments that end on this line,
// so that turning a comment before it into a line comment hides no code.
bool onlyCommentsFollow(std::string_view line, std::size_t pos)
{
    for (;;) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos == line.size() || line.substr(pos).starts_with("//"))
            return true;
        const bool braceComment = line[pos] == '{' && pos + 1 < line.size() && line[pos + 1] != '$';
        const auto close = braceComment ? line.find('}', pos + 1) : std::string_view::npos;
        if (close == std::string_view::npos)
            return false;
        pos = close + 1;
    }
}

}  // namespace

bool isUnitLine(std::string_view line)
{
    for (std::size_t at = 0; at + 4 <= line.size(); ++at) {
        std::uint32_t word;
        std::memcpy(&word, line.data() + at, sizeof word);
        if ((word | caseBits) == unitWord)
            return true;
    }
    return false;
}

bool isUnitLineAt(std::string_view line, long lineNumber)
{
    if (lineNumber == 3 && line.starts_with(projectPrefix))
        return false;
    if (lineNumber == 5 && line.starts_with(copyrightPrefix))
        return false;
    return isUnitLine(line);
}

std::string asOneLine(std::string_view field)
{
    std::string line(field);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

std::string BraceConverter::convert(std::string_view line)
{
    if (!insideComment_ && line.find('{') == std::string_view::npos)
        return std::string(line);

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

        if (line[pos] != '{') {
            // A "}" that closes no comment stays: it can only be text, in a string or a comment.
            const auto brace = std::min(line.find('{', pos), line.size());
            out.append(line.substr(pos, brace - pos));
            pos = brace;
            continue;
        }

        const auto close = line.find('}', pos + 1);
        const bool isDirective = pos + 1 < line.size() && line[pos + 1] == '$';
        const bool keep = close == std::string_view::npos || isDirective
                          || !onlyCommentsFollow(line, close + 1);
        if (keep) {
            // Kept as the compiler reads it; a comment left open carries on to the next line.
            // A one-line comment with code after it is kept too: as "//" it would hide the code.
            const std::size_t end = close == std::string_view::npos ? line.size() : close + 1;
            out.append(line.substr(pos, end - pos));
            insideComment_ = close == std::string_view::npos;
            pos = end;
            continue;
        }

        // A comment that closes on this line: "{" becomes "//" (inner ones too), "}" goes.
        for (std::size_t inner = pos; inner < close;) {
            out.append("//");
            const auto next = std::min(line.find('{', inner + 1), close);
            out.append(line.substr(inner + 1, next - inner - 1));
            inner = next;
        }
        pos = close + 1;
    }
    return out;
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
