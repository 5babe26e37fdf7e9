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

using Reading = BraceConverter::Reading;

// Whether the text from `pos` on holds nothing but blanks and brace comments that end in it,
// or a line comment.
bool onlyCommentsFollow(std::string_view text, std::size_t pos)
{
    for (;;) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos == text.size() || text.substr(pos).starts_with("//"))
            return true;
        const bool braceComment =
            text[pos] == '{' && pos + 1 < text.size() && text[pos + 1] != '$';
        const auto close = braceComment ? text.find('}', pos + 1) : std::string_view::npos;
        if (close == std::string_view::npos)
            return false;
        pos = close + 1;
    }
}

// The text of a line comment, with its brace comments written as line comments the way the
// rest of the block has them. All of it is comment in both readings, so this is only for the
// eye: "// 11/15/2024 { fixed }" reads "// 11/15/2024 // fixed ".
std::string convertInLineComment(std::string_view text)
{
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto brace = text.find('{', pos);
        if (brace == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, brace - pos));
        const auto close = text.find('}', brace + 1);
        if (close == std::string_view::npos || text.substr(brace + 1).starts_with("$") ||
            !onlyCommentsFollow(text, close + 1)) {
            const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
            out.append(text.substr(brace, end - brace));
            pos = end;
            continue;
        }
        for (std::size_t inner = brace; inner < close;) {
            out.append("//");
            const auto next = std::min(text.find('{', inner + 1), close);
            out.append(text.substr(inner + 1, next - inner - 1));
            inner = next;
        }
        pos = close + 1;
    }
    return out;
}

bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// A piece of a line that starts outside every comment and string, in one reading.
struct Piece {
    enum Kind { blank, comment, code };
    std::size_t start;
    std::size_t end;
    Kind kind;
    bool closed;  // false for a comment or string still open at the end of the line
};

// Reads on from `pos` inside the comment or multi-line string the reading stands in, to where
// it leaves it or to the end of the line.
std::size_t readInside(Reading &reading, std::string_view line, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
    if (reading.stringQuotes != 0) {
        // Only a line that starts with as many quotes (after spaces and tabs) closes it.
        if (pos != 0 || reading.stringQuotes == Reading::openToTheEnd)
            return line.size();
        while (at(pos) == ' ' || at(pos) == '\t')
            ++pos;
        std::size_t run = 0;
        while (at(pos + run) == '\'')
            ++run;
        if (run != reading.stringQuotes)
            return line.size();
        reading.stringQuotes = 0;
        return pos + run;
    }
    if (reading.braces != 0) {
        const auto brace = line.find_first_of(reading.nested ? "{}" : "}", pos);
        if (brace == std::string_view::npos)
            return line.size();
        reading.braces += line[brace] == '{' ? 1 : -1;
        return brace + 1;
    }
    if (!reading.nested || reading.parenDirective) {
        const auto close = line.find("*)", pos);
        if (close == std::string_view::npos)
            return line.size();
        reading.parens = 0;
        reading.parenDirective = false;
        return close + 2;
    }
    for (; pos < line.size(); ++pos) {
        if (line[pos] == '*' && at(pos + 1) == ')') {
            --reading.parens;
            return pos + 2;
        }
        // As Free Pascal reads it, "(*)" inside a comment closes a level rather than open one.
        if (line[pos] == '(' && at(pos + 1) == '*' && at(pos + 2) != ')') {
            ++reading.parens;
            return pos + 2;
        }
    }
    return line.size();
}

// Reads the piece that starts at `pos`, outside every comment and string; just past it.
std::size_t readPiece(Reading &reading, std::string_view line, std::size_t pos, Piece::Kind &kind)
{
    const auto at = [&](std::size_t i) { return i < line.size() ? line[i] : '\0'; };
    const char c = line[pos];
    kind = Piece::code;
    if (isBlankByte(c)) {
        kind = Piece::blank;
        return pos + 1;
    }
    if (c == '/' && at(pos + 1) == '/') {
        kind = Piece::comment;
        return line.size();
    }
    if (c == '{' || (c == '(' && at(pos + 1) == '*')) {
        const std::size_t opener = c == '{' ? 1 : 2;
        if (at(pos + opener) != '$')
            kind = Piece::comment;
        if (c == '{') {
            reading.braces = 1;
        } else {
            reading.parens = 1;
            reading.parenDirective = at(pos + opener) == '$';
        }
        pos += opener;
        while (!reading.atTopLevel() && pos < line.size())
            pos = readInside(reading, line, pos);
        return pos;
    }
    if (c != '\'')
        return pos + 1;
    std::size_t quotes = 0;
    while (at(pos + quotes) == '\'')
        ++quotes;
    std::size_t rest = pos + quotes;
    while (rest < line.size() && isBlankByte(line[rest]))
        ++rest;
    if (quotes >= 3 && quotes % 2 == 1 && rest == line.size()) {
        reading.stringQuotes = quotes;
        return line.size();
    }
    for (++pos; pos < line.size(); ++pos) {
        if (line[pos] == '\'') {
            if (at(pos + 1) != '\'')
                return pos + 1;
            ++pos;
        }
    }
    // A string left open at the end of its line is an error to the compiler; the code guard
    // takes it to run on to the end of the unit, so that no later byte can change unseen, and
    // so does the conversion: no line after it is touched.
    reading.stringQuotes = Reading::openToTheEnd;
    return line.size();
}

// The pieces of one line that start outside every comment and string, in one reading, which
// goes on from where the line before left it.
std::vector<Piece> readLine(Reading &reading, std::string_view line)
{
    std::vector<Piece> pieces;
    for (std::size_t pos = 0; pos < line.size();) {
        if (!reading.atTopLevel()) {
            pos = readInside(reading, line, pos);
            continue;
        }
        Piece piece{pos, pos, Piece::code, true};
        pos = piece.end = readPiece(reading, line, pos, piece.kind);
        piece.closed = reading.atTopLevel();
        pieces.push_back(piece);
    }
    return pieces;
}

// From where on the line holds only blanks and comments that close on it, in one reading: the
// end of the line's last piece of code, or past the line when the line leaves a comment or
// string open.
std::size_t quietFrom(const std::vector<Piece> &pieces, const Reading &after,
                      std::string_view line)
{
    if (!after.atTopLevel())
        return line.size() + 1;
    std::size_t from = 0;
    for (const Piece &piece : pieces) {
        if (piece.kind == Piece::code || !piece.closed)
            from = piece.end;
    }
    return from;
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

// A brace comment becomes a line comment only where both readings see the same comment, closed
// by the same "}" on this line, with nothing but blanks and comments after it: then both read
// the line as they did.
std::string BraceConverter::convert(std::string_view line)
{
    if (delphi_.atTopLevel() && freePascal_.atTopLevel() &&
        line.find_first_of("{('") == std::string_view::npos)
        return std::string(line);

    const std::vector<Piece> inDelphi = readLine(delphi_, line);
    const std::vector<Piece> inFreePascal = readLine(freePascal_, line);
    const std::size_t quiet =
        std::max(quietFrom(inDelphi, delphi_, line), quietFrom(inFreePascal, freePascal_, line));

    std::string out;
    out.reserve(line.size() + 8);
    std::size_t copied = 0;
    auto other = inFreePascal.begin();
    for (const Piece &piece : inDelphi) {
        while (other != inFreePascal.end() && other->start < piece.start)
            ++other;
        const bool inBoth = other != inFreePascal.end() && other->start == piece.start &&
                            other->end == piece.end && other->closed == piece.closed;
        if (inBoth && line.substr(piece.start).starts_with("//")) {
            out.append(line.substr(copied, piece.start + 2 - copied));
            out.append(convertInLineComment(line.substr(piece.start + 2)));
            copied = line.size();
            break;
        }
        const bool converts = inBoth && piece.kind == Piece::comment && piece.closed &&
                              line[piece.start] == '{' && piece.end >= quiet;
        if (!converts)
            continue;
        out.append(line.substr(copied, piece.start - copied));
        out.append("//");
        out.append(line.substr(piece.start + 1, piece.end - 1 - (piece.start + 1)));
        copied = piece.end;
    }
    out.append(line.substr(copied));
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
