#include "code_guard.h"

#include "byte_order_mark.h"
#include "large_buffer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

namespace quill {

namespace {

constexpr std::size_t lineTextLimit = 60;

// Every control byte counts as a blank, as for the compiler: tab, form feed, NUL, and Ctrl-Z
// too in Delphi's reading, so text after a Ctrl-Z is still code there and a save that drops it
// changes the code. Free Pascal's reading ends the text at a Ctrl-Z instead.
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

std::size_t pastLineEnd(std::string_view text, std::size_t pos)
{
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? pos + 2
                                                                               : pos + 1;
}

// How a compiler reads comments, strings and the end of the text.
struct Reading {
    bool nestsAtStart;          // { } and (* *) comments nest from the first line on
    bool followsModeSwitches;   // {$mode} and {$modeswitch nestedcomments} switch that
    bool multiLineStrings;      // Delphi 12's strings of three quotes or more
    bool endsAtCtrlZ;           // a Ctrl-Z ends the text
};

// Delphi: comments never nest, and it knows no {$mode}.
constexpr Reading delphiReading{false, false, true, false};
// Free Pascal in its default modes, fpc and objfpc, and as it reads a unit's first lines before
// any {$mode}: comments nest up to a switch that turns that off. Free Pascal 3.2 has no
// multi-line strings, and a Ctrl-Z ends the file for it (an included file too).
constexpr Reading freePascalReading{true, true, false, true};
// Free Pascal told another mode on its command line (-Mdelphi, -Mtp): nesting only from a
// {$mode objfpc} or {$modeswitch nestedcomments} on.
constexpr Reading freePascalFlatReading{false, true, false, true};

// The text as a reading sees it: up to a Ctrl-Z where that ends the text.
std::string_view readText(std::string_view text, const Reading &reading)
{
    return reading.endsAtCtrlZ ? text.substr(0, text.find('\x1A')) : text;
}

struct Token {
    std::string_view text;  // empty once the text has no token left
    long line = 0;
    std::size_t lineStart = 0;
    bool holdsMultiLineString = false;  // then its line ends are part of it
    // A caret whose next byte opens a comment or a string when the caret is a pointer's mark,
    // and is a character when it is not (^{ ^' ^(* ^//): which one only the parser knows, so
    // from here on the two texts must be the same bytes.
    bool readingUnsure = false;
};

bool isAsciiWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether a directive switches Free Pascal's nesting of comments, and to what. {$mode fpc},
// {$mode objfpc} and {$mode default} turn it on, the other modes off; {$modeswitch
// nestedcomments} turns it on, with "-" or "off" behind it off. Names are read in any case,
// and switches such as $H+ may stand before it, separated by commas.
std::optional<bool> nestingSwitchedBy(std::string_view directive)
{
    std::size_t pos = directive.starts_with("{$") ? 2 : 3;
    const auto at = [&](std::size_t i) { return i < directive.size() ? directive[i] : '\0'; };
    const auto readName = [&] {
        std::string name;
        for (; isAsciiWordByte(at(pos)); ++pos)
            name.push_back(char(std::toupper(static_cast<unsigned char>(directive[pos]))));
        return name;
    };
    const auto skipBlanks = [&] {
        while (at(pos) == ' ' || at(pos) == '\t' || at(pos) == '\r' || at(pos) == '\n')
            ++pos;
    };
    std::string name = readName();
    while (name.size() == 1 && (at(pos) == '+' || at(pos) == '-')) {
        if (at(++pos) != ',')
            return std::nullopt;
        if (at(++pos) == '$')
            ++pos;
        name = readName();
    }
    if (name != "MODE" && name != "MODESWITCH")
        return std::nullopt;
    skipBlanks();
    const std::string value = readName();
    if (name == "MODE") {
        if (value == "FPC" || value == "OBJFPC" || value == "DEFAULT")
            return true;
        if (value == "DELPHI" || value == "DELPHIUNICODE" || value == "TP" || value == "MACPAS"
            || value == "ISO" || value == "EXTENDEDPASCAL")
            return false;
        return std::nullopt;
    }
    if (value != "NESTEDCOMMENTS")
        return std::nullopt;
    if (at(pos) == ' ') {
        skipBlanks();
        if (at(pos) == '*' || at(pos) == '}')
            return true;
        const std::string state = readName();
        if (state == "ON" || state == "OFF")
            return state == "ON";
        return std::nullopt;
    }
    if (at(pos) == '*' || at(pos) == '}' || at(pos) == '+')
        return true;
    if (at(pos) == '-')
        return false;
    return std::nullopt;
}

// Reads one text token by token, on demand. Token boundaries are placed no more finely than a
// compiler places them (numbers, names and strings are taken greedily), so two texts that give
// the same tokens cannot differ in where the compiler's tokens end.
class Lexer {
public:
    Lexer(std::string_view text, const Reading &reading)
        : text_(text), reading_(reading), nested_(reading.nestsAtStart)
    {
        if (text_.starts_with(utf8ByteOrderMark))
            pos_ = lineStart_ = utf8ByteOrderMark.size();
    }

    Token next()
    {
        skipBlanksAndComments();
        if (pos_ == text_.size())
            return {};
        multiLineString_ = false;
        readingUnsure_ = false;
        const std::size_t end = tokenEnd(pos_);
        const Token token{text_.substr(pos_, end - pos_), line_, lineStart_, multiLineString_,
                          readingUnsure_};
        const char first = text_[pos_];
        // Only directives, strings and a caret's character can run over a line end.
        if (first == '{' || first == '(' || first == '\'' || first == '#' || first == '^')
            passTo(end);
        else
            pos_ = end;
        if (reading_.followsModeSwitches && token.text.size() > 2
            && (token.text.starts_with("{$") || token.text.starts_with("(*$"))) {
            if (const std::optional<bool> nests = nestingSwitchedBy(token.text))
                nested_ = *nests;
        }
        return token;
    }

    std::size_t remaining() const { return text_.size() - pos_; }

    // Where the first { or (* read so far opened a comment inside a comment (or inside a
    // directive); npos for none. Only Free Pascal's reading has any.
    std::size_t firstNestedOpen() const { return firstNestedOpen_; }

    // Whether a comment or directive read so far without nesting holds a { or (* that Free
    // Pascal's could read as one more level.
    bool sawNestable() const { return sawNestable_; }

    // Whether anything read so far reads otherwise in Free Pascal than in Delphi: a { or (*
    // inside a comment, a multi-line string, a Ctrl-Z. Without any, both find the same tokens.
    bool sawFreePascalDifference() const
    {
        return sawNestable_ || sawMultiLineString_
               || text_.substr(0, pos_).find('\x1A') != std::string_view::npos;
    }


private:
    char at(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

    void skipBlanksAndComments()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (isBlank(c)) {
                passTo(pos_ + 1);
            } else if (c == '{' && at(pos_ + 1) != '$') {
                passTo(braceEnd(pos_ + 1));
            } else if (c == '(' && at(pos_ + 1) == '*' && at(pos_ + 2) != '$') {
                passTo(parenEnd(pos_ + 2));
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

    void noteNestable(std::size_t from, std::size_t end, std::string_view opener)
    {
        if (!sawNestable_ && end > from &&
            text_.substr(from, end - from).find(opener) != std::string_view::npos)
            sawNestable_ = true;
    }

    void noteNestedOpen(std::size_t pos)
    {
        firstNestedOpen_ = std::min(firstNestedOpen_, pos);
    }

    // Just past the } that closes a brace comment or directive whose text starts at `from`.
    std::size_t braceEnd(std::size_t from)
    {
        if (!nested_) {
            const std::size_t end = endAfter("}", from);
            noteNestable(from, end, "{");
            return end;
        }
        long depth = 1;
        for (std::size_t pos = text_.find_first_of("{}", from); pos != std::string_view::npos;
             pos = text_.find_first_of("{}", pos + 1)) {
            if (text_[pos] == '}') {
                if (--depth == 0)
                    return pos + 1;
            } else {
                ++depth;
                noteNestedOpen(pos);
            }
        }
        return text_.size();
    }

    // Just past the *) that closes a (* comment whose text starts at `from`. Free Pascal opens
    // one more level at a (* inside, unless a ) follows it: "(*)" inside closes a level, as its
    // "*)" does in Delphi's reading.
    std::size_t parenEnd(std::size_t from)
    {
        if (!nested_) {
            const std::size_t end = endAfter("*)", from);
            noteNestable(from, end, "(*");
            return end;
        }
        long depth = 1;
        for (std::size_t pos = text_.find_first_of("(*", from); pos != std::string_view::npos;
             pos = text_.find_first_of("(*", pos)) {
            if (text_[pos] == '*' && at(pos + 1) == ')') {
                if (--depth == 0)
                    return pos + 2;
                pos += 2;
            } else if (text_[pos] == '(' && at(pos + 1) == '*' && at(pos + 2) != ')') {
                ++depth;
                noteNestedOpen(pos);
                pos += 2;
            } else {
                ++pos;
            }
        }
        return text_.size();
    }

    std::size_t tokenEnd(std::size_t pos)
    {
        const char c = text_[pos];
        const char next = at(pos + 1);
        if (c == '{')
            return braceEnd(pos + 2);
        // A (*$ directive ends at its first *) in Free Pascal too.
        if (c == '(' && next == '*')
            return endAfter("*)", pos + 3);
        if (c == '\'' || (c == '#' && startsNumber(pos + 1)))
            return stringEnd(pos);
        if (c == '^')
            return caretEnd(pos);
        if (isDigit(c) || ((c == '$' || c == '%' || c == '&') && isWordByte(next)))
            return numberEnd(pos);
        if (isWordByte(c))
            return wordEnd(pos);
        if (isTwoByteSymbol(c, next))
            return pos + 2;
        return pos + 1;
    }

    // Whether a comment or a string opens at `pos`.
    bool opensCommentOrString(std::size_t pos) const
    {
        const char c = at(pos);
        return c == '{' || c == '\'' || (c == '(' && at(pos + 1) == '*')
               || (c == '/' && at(pos + 1) == '/');
    }

    // A caret is a pointer's mark after a name, a closing bracket or in a type, and elsewhere a
    // character made of the byte behind it, whatever that is: ^M, ^[, ^ and a blank, even ^{.
    // The token takes that byte in, and what a string of such characters and quoted parts
    // goes on with (^M^J'text'), so that it ends where the compiler ends a token either way.
    // One whose byte would open a comment or a string read as a mark is unsure.
    std::size_t caretEnd(std::size_t pos)
    {
        if (pos + 1 >= text_.size())
            return pos + 1;
        if (opensCommentOrString(pos + 1)) {
            readingUnsure_ = true;
            return pos + 2;
        }
        if (isBlank(text_[pos + 1]))
            return pos + 2;
        const std::size_t end = isWordByte(text_[pos + 1]) ? wordEnd(pos + 1) : tokenEnd(pos + 1);
        return end == pos + 2 ? stringEnd(end) : end;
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
    // against them ('a'#13#10'b', 'a'^M). A quote left open ends at the line end: the compiler
    // stops there, with an error in code and silently in a branch that {$IFDEF} skips.
    std::size_t stringEnd(std::size_t pos)
    {
        while (pos < text_.size()) {
            if (text_[pos] == '\'') {
                if (const std::size_t end = multiLineStringEnd(pos)) {
                    multiLineString_ = sawMultiLineString_ = true;
                    pos = end;
                    continue;
                }
                for (++pos;;) {
                    const std::size_t quote = text_.find_first_of("'\r\n", pos);
                    if (quote == std::string_view::npos)
                        return text_.size();
                    if (text_[quote] != '\'')
                        return quote;
                    pos = quote + 1;
                    if (at(pos) != '\'')
                        break;
                    ++pos;
                }
            } else if (text_[pos] == '#' && startsNumber(pos + 1)) {
                pos = numberEnd(pos + 1);
            } else if (text_[pos] == '^' && pos + 1 < text_.size()) {
                if (opensCommentOrString(pos + 1)) {
                    readingUnsure_ = true;
                    return pos + 2;
                }
                pos += 2;
            } else {
                break;
            }
        }
        return pos;
    }

    // A quoted part opened by an odd number of quotes, three or more, with only blanks after
    // them on their line, is a multi-line string (Delphi 12): it runs to the first later line
    // that holds, after spaces and tabs, as many quotes and no more; one never closed runs to
    // the end of the text. Just past it, or 0 for any other quoted part. Any blank after the
    // opening quotes, and only spaces and tabs before the closing ones, so that a string is
    // never taken to end before the compiler ends it.
    std::size_t multiLineStringEnd(std::size_t pos) const
    {
        if (!reading_.multiLineStrings)
            return 0;
        std::size_t quotes = 0;
        while (at(pos + quotes) == '\'')
            ++quotes;
        std::size_t lineEnd = pos + quotes;
        while (lineEnd < text_.size() && isBlank(text_[lineEnd]) && !isLineEnd(text_[lineEnd]))
            ++lineEnd;
        if (quotes < 3 || quotes % 2 == 0 || lineEnd == text_.size() ||
            !isLineEnd(text_[lineEnd]))
            return 0;
        while (lineEnd < text_.size()) {
            std::size_t start = pastLineEnd(text_, lineEnd);
            while (at(start) == ' ' || at(start) == '\t')
                ++start;
            std::size_t run = 0;
            while (at(start + run) == '\'')
                ++run;
            if (run == quotes)
                return start + quotes;
            lineEnd = std::min(text_.find_first_of("\r\n", start + run), text_.size());
        }
        return text_.size();
    }

    std::string_view text_;
    Reading reading_;
    bool nested_;
    std::size_t pos_ = 0;
    long line_ = 1;
    std::size_t lineStart_ = 0;
    bool multiLineString_ = false;
    bool readingUnsure_ = false;
    std::size_t firstNestedOpen_ = std::string_view::npos;
    bool sawNestable_ = false;
    bool sawMultiLineString_ = false;
};

enum class TokenMatch { same, differs, differsInStringLineEnds };

// Byte for byte, except that a line end inside a directive matches any other line end: a save
// writes the unit's line ends anew, and that must not count as a change of code. Not so in a
// multi-line string, whose line ends are part of its value, nor in a caret's character (^ at a
// line end is ^M before CR LF and ^J before LF).
TokenMatch matchTokens(const Token &a, const Token &b)
{
    if (a.text == b.text)
        return TokenMatch::same;
    const auto isDirective = [](const Token &token) {
        return token.text.starts_with('{') || token.text.starts_with('(');
    };
    if (!(isDirective(a) && isDirective(b)) && !a.holdsMultiLineString
        && !b.holdsMultiLineString)
        return TokenMatch::differs;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.text.size() && j < b.text.size()) {
        if (isLineEnd(a.text[i]) && isLineEnd(b.text[j])) {
            i = pastLineEnd(a.text, i);
            j = pastLineEnd(b.text, j);
        } else if (a.text[i] == b.text[j]) {
            ++i;
            ++j;
        } else {
            return TokenMatch::differs;
        }
    }
    if (i != a.text.size() || j != b.text.size())
        return TokenMatch::differs;
    return a.holdsMultiLineString || b.holdsMultiLineString ? TokenMatch::differsInStringLineEnds
                                                            : TokenMatch::same;
}

// The 1-based number of the line that holds byte `pos`, counted as the lexer counts them.
long lineNumberAt(std::string_view text, std::size_t pos)
{
    long line = 1;
    for (std::size_t i = 0; i < pos; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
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
    bool sawFreePascalDifference = false;  // see Lexer::sawFreePascalDifference
};

// The first { or (* that one of the two texts' lexers read as a comment inside a comment, on
// the earlier line of the two (on the same line number, the one in `after`).
void nameNestedOpen(CodeChange &change, std::string_view before, const Lexer &beforeLexer,
                    std::string_view after, const Lexer &afterLexer)
{
    const std::size_t inBefore = beforeLexer.firstNestedOpen();
    const std::size_t inAfter = afterLexer.firstNestedOpen();
    const long beforeLine =
        inBefore == std::string_view::npos ? 0 : lineNumberAt(before, inBefore);
    const long afterLine = inAfter == std::string_view::npos ? 0 : lineNumberAt(after, inAfter);
    change.nestedOpenInSavedText = afterLine != 0 && (beforeLine == 0 || afterLine <= beforeLine);
    change.nestedOpenLine = change.nestedOpenInSavedText ? afterLine : beforeLine;
}

// `sameEnd`: how many bytes the two texts share at their ends.
Comparison compareCode(std::string_view before, std::string_view after, const Reading &reading,
                       std::size_t sameEnd)
{
    Lexer beforeLexer(before, reading);
    Lexer afterLexer(after, reading);
    // Both lexers stand at a token boundary outside any comment or string whenever this is
    // asked, and have found the same tokens so far; when the bytes still to read are the same
    // on both sides, so is everything they would find. A save rewrites the head of a unit and
    // copies its body, so the check usually ends right after the unit's first line.
    const auto restIsSame = [&] {
        return beforeLexer.remaining() == afterLexer.remaining() &&
               beforeLexer.remaining() <= sameEnd;
    };

    const auto seen = [&](Comparison comparison) {
        comparison.sawFreePascalDifference =
            beforeLexer.sawFreePascalDifference() || afterLexer.sawFreePascalDifference();
        return comparison;
    };

    while (!restIsSame()) {
        const Token was = beforeLexer.next();
        const Token is = afterLexer.next();
        if (was.text.empty() && is.text.empty())
            return seen({});
        TokenMatch match = matchTokens(was, is);
        if (was.readingUnsure || is.readingUnsure) {
            // Unless the rest of both texts is the same bytes from here, whatever the caret is.
            if (match == TokenMatch::same) {
                const std::size_t wasRest =
                    before.size() - std::size_t(was.text.data() - before.data());
                const std::size_t isRest =
                    after.size() - std::size_t(is.text.data() - after.data());
                if (wasRest == isRest && wasRest <= sameEnd)
                    return seen({std::nullopt, true, wasRest});
            }
            match = TokenMatch::differs;
        }
        if (match == TokenMatch::same)
            continue;
        const bool inSaved = was.text.empty() || (!is.text.empty() && is.line <= was.line);
        const Token &named = inSaved ? is : was;
        CodeChange change{named.line, inSaved,
                          shownLine(inSaved ? after : before, named.lineStart)};
        if (reading.followsModeSwitches) {
            change.cause = ChangeCause::nestedComments;
            nameNestedOpen(change, before, beforeLexer, after, afterLexer);
        } else if (match == TokenMatch::differsInStringLineEnds) {
            change.cause = ChangeCause::stringLineEnds;
        }
        return {change};
    }
    return seen({std::nullopt, true, beforeLexer.remaining()});
}

// Free Pascal's readings, each up to a Ctrl-Z: from its default modes, and from a mode given on
// its command line (which differs only below a directive that switches nesting on).
std::optional<CodeChange> compareFreePascalReadings(std::string_view before,
                                                    std::string_view after)
{
    before = readText(before, freePascalReading);
    after = readText(after, freePascalReading);
    const std::size_t sameEnd = commonSuffix(before, after);
    Comparison nesting = compareCode(before, after, freePascalReading, sameEnd);
    if (nesting.change)
        return std::move(nesting.change);
    return compareCode(before, after, freePascalFlatReading, sameEnd).change;
}

// Delphi's reading first, so that a change both readings find is named as Delphi finds it.
// Free Pascal's is read only where it could differ: most units hold no comment within a
// comment, no multi-line string and no Ctrl-Z.
std::optional<CodeChange> compareBothReadings(std::string_view before, std::string_view after)
{
    const std::size_t sameEnd = commonSuffix(before, after);
    Comparison delphi = compareCode(before, after, delphiReading, sameEnd);
    if (delphi.change || !delphi.sawFreePascalDifference)
        return std::move(delphi.change);
    return compareFreePascalReadings(before, after);
}

// How many bytes of the body must still lie ahead when the two cut texts fall into step: no
// token read so far, nor the byte or two a token looks past its end, then reached the cut, so
// the whole texts give the same tokens up to there.
constexpr std::size_t stepMargin = 16;

}  // namespace

std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view after)
{
    return compareBothReadings(before, after);
}

namespace {

// Whether the starts of both texts, cut at the same byte of the body, already show that the
// code is the same: past the point where they fall into step, the bytes up to the cut are the
// same and so are those after it. `afterHead` gets the body's start behind it for the while.
bool startsSettleIt(std::string_view before, std::string &afterHead, std::size_t bodyStart,
                    std::size_t bodyWindow)
{
    const std::size_t headSize = afterHead.size();
    afterHead.append(before.substr(bodyStart, bodyWindow));
    const std::string_view afterStart = afterHead;
    const std::string_view beforeStart = before.substr(0, bodyStart + bodyWindow);
    const std::size_t sameEnd = commonSuffix(beforeStart, afterStart);
    const auto inStep = [&](const Comparison &start) {
        return !start.change && start.restWasSame && start.sameRest >= stepMargin;
    };
    const auto freePascalInStep = [&] {
        const std::string_view was = readText(beforeStart, freePascalReading);
        const std::string_view is = readText(afterStart, freePascalReading);
        const std::size_t same = commonSuffix(was, is);
        return inStep(compareCode(was, is, freePascalReading, same))
               && inStep(compareCode(was, is, freePascalFlatReading, same));
    };
    const Comparison delphi = compareCode(beforeStart, afterStart, delphiReading, sameEnd);
    const bool settled =
        inStep(delphi) && (!delphi.sawFreePascalDifference || freePascalInStep());
    afterHead.resize(headSize);
    return settled;
}

// Both readings over the whole texts, `after` being `afterHead`, `body` and `afterEnd`.
std::optional<CodeChange> compareWhole(std::string_view before, std::string_view afterHead,
                                       std::string_view body, std::string_view afterEnd)
{
    std::string after;
    reserveLarge(after, afterHead.size() + body.size() + afterEnd.size());
    after.append(afterHead).append(body).append(afterEnd);
    return compareBothReadings(before, after);
}

}  // namespace

std::optional<CodeChange> findCodeChangeInPlace(std::string_view before, std::string &afterHead,
                                                std::size_t bodyStart)
{
    bodyStart = std::min(bodyStart, before.size());
    if (before.size() - bodyStart > defaultBodyWindow + stepMargin
        && startsSettleIt(before, afterHead, bodyStart, defaultBodyWindow))
        return std::nullopt;
    // Rare: a comment or string runs on past the window, or the code changed. Then the whole.
    return compareWhole(before, afterHead, before.substr(bodyStart), "");
}

std::optional<CodeChange> findCodeChange(std::string_view before, std::string_view afterHead,
                                         std::size_t bodyStart, std::string_view afterEnd,
                                         std::size_t bodyWindow)
{
    bodyStart = std::min(bodyStart, before.size());
    const std::string_view body = before.substr(bodyStart);
    // The starts cannot settle it when a line end is added at the very end, which a string or
    // directive left open there would take in.
    if (afterEnd.empty() && body.size() > bodyWindow + stepMargin) {
        std::string afterStart;
        reserveLarge(afterStart, afterHead.size() + bodyWindow);
        afterStart.append(afterHead);
        if (startsSettleIt(before, afterStart, bodyStart, bodyWindow))
            return std::nullopt;
    }
    return compareWhole(before, afterHead, body, afterEnd);
}

}  // namespace quill
