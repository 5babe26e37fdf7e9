#include "code_guard.h"

#include "large_buffer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quill {

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t lineTextLimit = 60;

// Every control byte counts as a blank, as for the compiler: tab, form feed, NUL, and Ctrl-Z
// too, so text after a Ctrl-Z is still code and a save that drops it changes the code.
bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Letters, digits, the underscore, and every byte above ASCII, so that a UTF-8 or ANSI letter
// stays glued to the name it is part of.
constexpr std::array<bool, 256> wordBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[std::size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
    return table;
}();

bool isWordByte(char c)
{
    return wordBytes[static_cast<unsigned char>(c)];
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isTwoByteSymbol(char first, char second)
{
    switch (first) {
    case ':': return second == '=';
    case '<': return second == '=' || second == '>' || second == '<';
    case '>': return second == '=' || second == '<' || second == '>';
    case '.': return second == '.' || second == ')';
    case '*': return second == '*' || second == '=';
    case '(': return second == '.';
    case '+': case '-': case '/': return second == '=';
    case '@': return second == '@';
    default: return false;
    }
}

struct Token {
    std::string_view text;  // empty once the text has no token left
    long line = 0;
    std::size_t lineStart = 0;
};

// Reads one text token by token, on demand. Token boundaries are placed no more finely than a
// compiler places them (numbers, names and strings are taken greedily), so two texts that give
// the same tokens cannot differ in where the compiler's tokens end.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text)
    {
        if (text_.starts_with(byteOrderMark))
            pos_ = lineStart_ = byteOrderMark.size();
    }

    Token next()
    {
        skipBlanksAndComments();
        if (pos_ == text_.size())
            return {};
        const Token token{text_.substr(pos_, tokenEnd() - pos_), line_, lineStart_};
        const char first = text_[pos_];
        // Only directives and strings can run over a line end.
        if (first == '{' || first == '(' || first == '\'' || first == '#')
            passTo(pos_ + token.text.size());
        else
            pos_ += token.text.size();
        return token;
    }

    std::size_t remaining() const { return text_.size() - pos_; }

private:
    char at(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

    void skipBlanksAndComments()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (isBlank(c)) {
                passTo(pos_ + 1);
            } else if (c == '{' && at(pos_ + 1) != '$') {
                passTo(endAfter("}", pos_ + 1));
            } else if (c == '(' && at(pos_ + 1) == '*' && at(pos_ + 2) != '$') {
                passTo(endAfter("*)", pos_ + 2));
            } else if (c == '/' && at(pos_ + 1) == '/') {
                // Ends before the line end, which the next round counts.
                while (pos_ < text_.size() && !isLineEnd(text_[pos_]))
                    ++pos_;
            } else {
                return;
            }
        }
    }

    // Moves to `end`, counting the line ends passed: LF, CR LF (counted at its LF) and a lone CR.
    void passTo(std::size_t end)
    {
        for (; pos_ < end; ++pos_) {
            const char c = text_[pos_];
            if (c == '\n' || (c == '\r' && at(pos_ + 1) != '\n')) {
                ++line_;
                lineStart_ = pos_ + 1;
            }
        }
    }

    // Just past the first `closing` found from `from` on; an unclosed comment or directive runs
    // to the end of the text.
    std::size_t endAfter(std::string_view closing, std::size_t from) const
    {
        const std::size_t found = text_.find(closing, from);
        return found == std::string_view::npos ? text_.size() : found + closing.size();
    }

    std::size_t tokenEnd() const
    {
        const char c = text_[pos_];
        const char next = at(pos_ + 1);
        if (c == '{')
            return endAfter("}", pos_ + 2);
        if (c == '(' && next == '*')
            return endAfter("*)", pos_ + 3);
        if (c == '\'' || (c == '#' && startsNumber(pos_ + 1)))
            return stringEnd(pos_);
        if (isDigit(c) || ((c == '$' || c == '%' || c == '&' || c == '^') && isWordByte(next)))
            return numberEnd(pos_);
        if (isWordByte(c))
            return wordEnd(pos_);
        if (isTwoByteSymbol(c, next))
            return pos_ + 2;
        return pos_ + 1;
    }

    bool startsNumber(std::size_t pos) const
    {
        const char c = at(pos);
        return isDigit(c) || ((c == '$' || c == '%' || c == '&') && isWordByte(at(pos + 1)));
    }

    std::size_t wordEnd(std::size_t pos) const
    {
        while (pos < text_.size() && isWordByte(text_[pos]))
            ++pos;
        return pos;
    }

    // A number with its base mark ($hex, &octal, %binary), or a decimal one with its fraction
    // and exponent; `1..2` stays three tokens and `1.)` two. Also an escaped name (&begin) and
    // a control character or pointer type written with a caret (^M, ^TNode), which the compiler
    // reads as one token where no blank follows the mark.
    std::size_t numberEnd(std::size_t pos) const
    {
        const bool decimal = isDigit(text_[pos]);
        for (++pos; pos < text_.size(); ++pos) {
            const char c = text_[pos];
            if (isWordByte(c))
                continue;
            if (!decimal)
                break;
            if (c == '.' && at(pos + 1) != '.' && at(pos + 1) != ')')
                continue;
            if ((c == '+' || c == '-') && (text_[pos - 1] == 'e' || text_[pos - 1] == 'E'))
                continue;
            break;
        }
        return pos;
    }

    // A character string is one token: its quoted parts and the control characters written
    // against them ('a'#13#10'b'). A quote left open runs to the end of the text: the compiler
    // would stop at the line end with an error, but taking the rest as string keeps every later
    // byte significant, so no change can hide behind it.
    std::size_t stringEnd(std::size_t pos) const
    {
        while (pos < text_.size()) {
            if (text_[pos] == '\'') {
                for (++pos;;) {
                    const std::size_t quote = text_.find('\'', pos);
                    if (quote == std::string_view::npos)
                        return text_.size();
                    pos = quote + 1;
                    if (at(pos) != '\'')
                        break;
                    ++pos;
                }
            } else if (text_[pos] == '#' && startsNumber(pos + 1)) {
                pos = numberEnd(pos + 1);
            } else {
                break;
            }
        }
        return pos;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    long line_ = 1;
    std::size_t lineStart_ = 0;
};

std::size_t pastLineEnd(std::string_view text, std::size_t pos)
{
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? pos + 2
                                                                               : pos + 1;
}

// Byte for byte, except that a line end inside a directive or an open string matches any other
// line end: a save writes CR LF throughout, and that must not count as a change of code.
bool sameToken(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isLineEnd(a[i]) && isLineEnd(b[j])) {
            i = pastLineEnd(a, i);
            j = pastLineEnd(b, j);
        } else if (a[i] == b[j]) {
            ++i;
            ++j;
        } else {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

// How many bytes the two texts share at their ends, compared backwards a block at a time.
std::size_t commonSuffix(std::string_view a, std::string_view b)
{
    constexpr std::size_t block = 4096;
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t same = 0;
    while (limit - same >= block &&
           std::memcmp(a.data() + a.size() - same - block, b.data() + b.size() - same - block,
                       block) == 0)
        same += block;
    while (same < limit && a[a.size() - 1 - same] == b[b.size() - 1 - same])
        ++same;
    return same;
}

std::string shownLine(std::string_view text, std::size_t lineStart)
{
    std::size_t end = lineStart;
    while (end < text.size() && !isLineEnd(text[end]))
        ++end;
    std::string_view line = text.substr(lineStart, end - lineStart);
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    if (line.size() <= lineTextLimit)
        return std::string(line);

    // Not in the middle of a UTF-8 character: back up over its continuation bytes to its lead
    // byte. Bytes of an 8-bit code page that only look like continuations are cut as they fall.
    std::size_t cut = lineTextLimit;
    for (std::size_t back = 1; back <= 3; ++back) {
        const auto byte = static_cast<unsigned char>(line[lineTextLimit - back + 1]);
        const auto before = static_cast<unsigned char>(line[lineTextLimit - back]);
        if ((byte & 0xC0) != 0x80)
            break;
        if (before >= 0xC0) {
            cut = lineTextLimit - back;
            break;
        }
    }
    line = line.substr(0, cut);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    return std::string(line) + "...";
}

}  // namespace

namespace {

// What comparing two texts found: the first change, or whether the comparison stopped where the
// rest of both texts is the same, and how many bytes that rest held.
struct Comparison {
    std::optional<CodeChange> change;
    bool restWasSame = false;
    std::size_t sameRest = 0;
};

Comparison compareCode(std::string_view before, std::string_view after)
{
    Lexer beforeLexer(before);
    Lexer afterLexer(after);
    // Both lexers stand at a token boundary outside any comment or string whenever this is
    // asked, and have found the same tokens so far; when the bytes still to read are the same
    // on both sides, so is everything they would find. A save rewrites the head of a unit and
    // copies its body, so the check usually ends right after the unit's first line.
    const std::size_t sameEnd = commonSuffix(before, after);
    const auto restIsSame = [&] {
        return beforeLexer.remaining() == afterLexer.remaining() &&
               beforeLexer.remaining() <= sameEnd;
    };

    while (!restIsSame()) {
        const Token was = beforeLexer.next();
        const Token is = afterLexer.next();
        if (was.text.empty() && is.text.empty())
            return {};
        if (sameToken(was.text, is.text))
            continue;
        const bool inSaved = was.text.empty() || (!is.text.empty() && is.line <= was.line);
        const Token &named = inSaved ? is : was;
        return {CodeChange{named.line, inSaved,
                           shownLine(inSaved ? after : before, named.lineStart)}};
    }
    return {std::nullopt, true, beforeLexer.remaining()};
}

// How many bytes of the body must still lie ahead when the two cut texts fall into step: no
// token read so far, nor the byte or two a token looks past its end, then reached the cut, so
// the whole texts give the same tokens up to there.
constexpr std::size_t stepMargin = 16;

}  // namespace

std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view after)
{
    return compareCode(before, after).change;
}

std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view afterHead,
                                         std::size_t bodyStart, std::string_view afterEnd,
                                         std::size_t bodyWindow)
{
    bodyStart = std::min(bodyStart, before.size());
    const std::string_view body = before.substr(bodyStart);
    // Both texts cut at the same byte of the body: past the point where they fall into step,
    // the bytes up to the cut are the same and so are those after it. Not so with a line end
    // added at the very end, which a string or directive left open there would take in.
    if (afterEnd.empty() && body.size() > bodyWindow + stepMargin) {
        std::string afterStart;
        reserveLarge(afterStart, afterHead.size() + bodyWindow);
        afterStart.append(afterHead).append(body.substr(0, bodyWindow));
        const Comparison start =
            compareCode(before.substr(0, bodyStart + bodyWindow), afterStart);
        if (!start.change && start.restWasSame && start.sameRest >= stepMargin)
            return std::nullopt;
    }
    std::string after;
    reserveLarge(after, afterHead.size() + body.size() + afterEnd.size());
    after.append(afterHead).append(body).append(afterEnd);
    return compareCode(before, after).change;
}

}  // namespace quill
