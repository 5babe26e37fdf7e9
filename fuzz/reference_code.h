// A plain reader of the code a Pascal compiler sees, kept apart from the code guard so that
// the fuzzers can hold the guard and the save against it: a whole text cut into tokens at once,
// with no shortcut, in three readings. In Delphi's, comments { } and (* *) do not nest, a
// Ctrl-Z is a blank, and a multi-line string (an odd number of quotes, three or more, then only
// blanks to the line end; closed by as many quotes, no more, after spaces and tabs at the start
// of a later line) holds its line ends. In Free Pascal's, the text ends at a Ctrl-Z, there are
// no multi-line strings, and a { inside a brace comment or directive and a (* inside a paren
// comment (unless a ) follows it) open one more level while nesting is on: from the start in
// the one reading, from a {$mode objfpc} or {$modeswitch nestedcomments} on in the other, and
// in both up to a switch that turns it off. A (*$ directive ends at its first *). "//" runs to
// the line end, a directive and a string are one token each (a string ends at its line end),
// LF, CR LF and a lone CR end a line and are alike in a directive. A caret takes the byte
// behind it (and a string's parts behind that one byte); one whose byte would open a comment
// or a string is unsure, and the texts must be the same bytes from there. A byte-order mark at
// the very start is nothing.

#pragma once

#include "code_guard.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The reference: a whole text cut into tokens at once, each with its line, its line ends all
// written as LF. Kept plain on purpose; speed does not matter here.
struct RefToken {
    std::string text;  // line ends written as LF in a directive, the bytes elsewhere
    std::size_t start = 0;
    std::size_t end = 0;
    bool multiLine = false;  // holds a multi-line string
    std::string alike;       // the text with every line end written as LF
    bool unsure = false;     // a caret whose byte opens a comment or a string
};

// How a text is read: see the top of this file.
struct RefReading {
    bool nests;
    bool switches;
    bool multiLine;
    bool endsAtCtrlZ;
};
inline constexpr RefReading refDelphi{false, false, true, false};
inline constexpr RefReading refFreePascal{true, true, false, true};
inline constexpr RefReading refFreePascalFlat{false, true, false, true};

struct RefText {
    std::string_view bytes;
    std::vector<long> lineAt;  // the line number of every byte offset, and of the end
    std::vector<RefToken> tokens;
    std::vector<std::size_t> nestedOpens;  // where a comment opened inside another
};

inline bool refBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

inline bool refDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool refWord(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || refDigit(c) || c == '_' ||
           u >= 0x80;
}

inline std::size_t refFind(std::string_view s, std::string_view what, std::size_t from)
{
    const std::size_t found = s.find(what, from);
    return found == std::string_view::npos ? s.size() : found + what.size();
}

inline char refAt(std::string_view s, std::size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

inline bool refNumberStart(std::string_view s, std::size_t i)
{
    const char c = refAt(s, i);
    return refDigit(c) || ((c == '$' || c == '%' || c == '&') && refWord(refAt(s, i + 1)));
}

inline std::size_t refNumberEnd(std::string_view s, std::size_t i)
{
    const bool decimal = refDigit(s[i]);
    ++i;
    while (i < s.size()) {
        const char c = s[i];
        const bool more = refWord(c) ||
                          (decimal && c == '.' && refAt(s, i + 1) != '.' &&
                           refAt(s, i + 1) != ')') ||
                          (decimal && (c == '+' || c == '-') &&
                           (s[i - 1] == 'e' || s[i - 1] == 'E'));
        if (!more)
            break;
        ++i;
    }
    return i;
}

inline bool refOpensCommentOrString(std::string_view s, std::size_t i)
{
    const char c = refAt(s, i);
    return c == '{' || c == '\'' || (c == '(' && refAt(s, i + 1) == '*') ||
           (c == '/' && refAt(s, i + 1) == '/');
}

// Just past the multi-line string that starts at `i`, or 0 when none starts there.
inline std::size_t refMultiLineEnd(std::string_view s, std::size_t i)
{
    std::size_t quotes = 0;
    while (refAt(s, i + quotes) == '\'')
        ++quotes;
    if (quotes < 3 || quotes % 2 == 0)
        return 0;
    std::size_t j = i + quotes;
    while (j < s.size() && refBlank(s[j]) && s[j] != '\r' && s[j] != '\n')
        ++j;
    if (j == s.size() || (s[j] != '\r' && s[j] != '\n'))
        return 0;
    for (; j < s.size(); ++j) {
        if (s[j] != '\r' && s[j] != '\n')
            continue;
        std::size_t k = j + 1;
        if (s[j] == '\r' && refAt(s, k) == '\n')
            continue;  // the LF of this CR LF starts the line
        while (refAt(s, k) == ' ' || refAt(s, k) == '\t')
            ++k;
        std::size_t run = 0;
        while (refAt(s, k + run) == '\'')
            ++run;
        if (run == quotes)
            return k + run;
    }
    return s.size();
}

inline std::size_t refStringEnd(std::string_view s, std::size_t i, bool multiLines,
                                bool &multiLine, bool &unsure)
{
    for (;;) {
        if (const std::size_t end =
                refAt(s, i) == '\'' && multiLines ? refMultiLineEnd(s, i) : 0) {
            multiLine = true;
            i = end;
        } else if (refAt(s, i) == '\'') {
            ++i;
            for (;;) {
                if (i >= s.size())
                    return s.size();
                if (s[i] == '\r' || s[i] == '\n')
                    return i;
                if (s[i] == '\'' && refAt(s, i + 1) == '\'') {
                    i += 2;
                } else if (s[i] == '\'') {
                    ++i;
                    break;
                } else {
                    ++i;
                }
            }
        } else if (refAt(s, i) == '#' && refNumberStart(s, i + 1)) {
            i = refNumberEnd(s, i + 1);
        } else if (refAt(s, i) == '^' && i + 1 < s.size()) {
            if (refOpensCommentOrString(s, i + 1)) {
                unsure = true;
                return i + 2;
            }
            i += 2;
        } else {
            return i;
        }
    }
}

// Just past the } that closes a brace comment or directive whose text starts at `i`. In Free
// Pascal's reading every { inside opens one more level; where each opened is kept in `opens`.
inline std::size_t refBraceEnd(std::string_view s, std::size_t i, bool nested,
                               std::vector<std::size_t> &opens)
{
    if (!nested)
        return refFind(s, "}", i);
    long depth = 1;
    for (; i < s.size(); ++i) {
        if (s[i] == '{') {
            ++depth;
            opens.push_back(i);
        } else if (s[i] == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

// Just past the *) that closes a paren comment whose text starts at `i`. Free Pascal's reading
// is followed byte by byte the way its scanner goes: `found` is 1 after a "*", 3 after a "(",
// 4 after "(*", whose level opens only when a byte other than ")" follows.
inline std::size_t refParenEnd(std::string_view s, std::size_t i, bool nested,
                               std::vector<std::size_t> &opens)
{
    if (!nested)
        return refFind(s, "*)", i);
    long depth = 1;
    int found = 0;
    const auto open = [&](std::size_t at) {
        ++depth;
        opens.push_back(at);
    };
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '*') {
            if (found == 3) {
                found = 4;
                continue;
            }
            if (found == 4)
                open(i - 2);
            found = 1;
        } else if (c == ')') {
            if ((found == 1 || found == 4) && --depth == 0)
                return i + 1;
            found = 0;
        } else {
            if (found == 4)
                open(i - 2);
            found = c == '(' ? 3 : 0;
        }
    }
    if (found == 4)
        open(s.size() - 2);
    return s.size();
}

inline std::size_t refTokenEnd(std::string_view s, std::size_t i, bool nested, bool multiLines,
                               bool &multiLine, bool &unsure, std::vector<std::size_t> &opens)
{
    static const char *const pairs[] = {":=", "<=", ">=", "<>", "..", "**", "(.", ".)",
                                        "+=", "-=", "*=", "/=", "<<", ">>", "><", "@@"};
    const char c = s[i];
    if (c == '{')
        return refBraceEnd(s, i + 2, nested, opens);
    if (s.substr(i, 3) == "(*$")
        return refFind(s, "*)", i + 3);
    if (c == '\'' || (c == '#' && refNumberStart(s, i + 1)))
        return refStringEnd(s, i, multiLines, multiLine, unsure);
    if (c == '^') {
        if (i + 1 >= s.size())
            return i + 1;
        if (refOpensCommentOrString(s, i + 1)) {
            unsure = true;
            return i + 2;
        }
        if (refBlank(s[i + 1]))
            return i + 2;
        std::size_t end = i + 1;
        if (refWord(s[i + 1])) {
            while (end < s.size() && refWord(s[end]))
                ++end;
        } else {
            end = refTokenEnd(s, i + 1, nested, multiLines, multiLine, unsure, opens);
        }
        return end == i + 2 ? refStringEnd(s, end, multiLines, multiLine, unsure) : end;
    }
    if (refDigit(c))
        return refNumberEnd(s, i);
    if ((c == '$' || c == '%' || c == '&') && refWord(refAt(s, i + 1))) {
        std::size_t end = i + 1;
        while (end < s.size() && refWord(s[end]))
            ++end;
        return end;
    }
    if (refWord(c)) {
        std::size_t end = i;
        while (end < s.size() && refWord(s[end]))
            ++end;
        return end;
    }
    for (const char *pair : pairs) {
        if (s.substr(i, 2) == pair)
            return i + 2;
    }
    return i + 1;
}

inline std::string refNormalised(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            if (refAt(s, i + 1) == '\n')
                ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Whether the directive `d` turns Free Pascal's nesting of comments on or off; no value for
// any other directive.
inline std::optional<bool> refNestingSwitch(std::string_view d)
{
    std::string upper;
    for (std::size_t i = d.substr(0, 2) == "{$" ? 2 : 3; i < d.size(); ++i) {
        const char c = d[i];
        upper.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    const auto ascii = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    std::size_t i = 0;
    const auto name = [&] {
        const std::size_t from = i;
        while (i < upper.size() && ascii(upper[i]))
            ++i;
        return upper.substr(from, i - from);
    };
    const auto at = [&](std::size_t k) { return k < upper.size() ? upper[k] : '\0'; };
    std::string word = name();
    while (word.size() == 1 && (at(i) == '+' || at(i) == '-')) {
        if (at(++i) != ',')
            return std::nullopt;
        if (at(++i) == '$')
            ++i;
        word = name();
    }
    if (word != "MODE" && word != "MODESWITCH")
        return std::nullopt;
    while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n')
        ++i;
    const std::string value = name();
    if (word == "MODE") {
        for (const char *on : {"FPC", "OBJFPC", "DEFAULT"})
            if (value == on)
                return true;
        for (const char *off : {"DELPHI", "DELPHIUNICODE", "TP", "MACPAS", "ISO",
                                "EXTENDEDPASCAL"})
            if (value == off)
                return false;
        return std::nullopt;
    }
    if (value != "NESTEDCOMMENTS")
        return std::nullopt;
    if (at(i) == ' ') {
        while (at(i) == ' ' || at(i) == '\t' || at(i) == '\r' || at(i) == '\n')
            ++i;
        if (at(i) == '*' || at(i) == '}')
            return true;
        const std::string state = name();
        if (state == "ON" || state == "OFF")
            return state == "ON";
        return std::nullopt;
    }
    if (at(i) == '*' || at(i) == '}' || at(i) == '+')
        return true;
    if (at(i) == '-')
        return false;
    return std::nullopt;
}

inline RefText refRead(std::string_view s, const RefReading &reading)
{
    if (reading.endsAtCtrlZ)
        s = s.substr(0, s.find('\x1A'));
    bool nested = reading.nests;
    RefText text{s, {}, {}, {}};
    long line = 1;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        text.lineAt.push_back(line);
        if (i < s.size() && (s[i] == '\n' || (s[i] == '\r' && refAt(s, i + 1) != '\n')))
            ++line;
    }
    std::size_t i = s.substr(0, 3) == byteOrderMark ? 3 : 0;
    while (i < s.size()) {
        if (refBlank(s[i])) {
            ++i;
        } else if (s[i] == '{' && refAt(s, i + 1) != '$') {
            i = refBraceEnd(s, i + 1, nested, text.nestedOpens);
        } else if (s.substr(i, 2) == "(*" && refAt(s, i + 2) != '$') {
            i = refParenEnd(s, i + 2, nested, text.nestedOpens);
        } else if (s.substr(i, 2) == "//") {
            while (i < s.size() && s[i] != '\r' && s[i] != '\n')
                ++i;
        } else {
            bool multiLine = false;
            bool unsure = false;
            const std::size_t end = refTokenEnd(s, i, nested, reading.multiLine, multiLine,
                                                unsure, text.nestedOpens);
            const std::string_view bytes = s.substr(i, end - i);
            const std::string alike = refNormalised(bytes);
            const bool directive = s[i] == '{' || s[i] == '(';
            text.tokens.push_back({directive && !multiLine ? alike : std::string(bytes), i, end,
                                   multiLine, alike, unsure});
            if (reading.switches && directive && bytes.size() > 2)
                if (const std::optional<bool> nests = refNestingSwitch(bytes))
                    nested = *nests;
            i = end;
        }
    }
    return text;
}

inline std::string refLineText(const RefText &text, std::size_t offset)
{
    const long line = text.lineAt[offset];
    std::size_t start = offset;
    while (start > 0 && text.lineAt[start - 1] == line)
        --start;
    if (start == 0 && text.bytes.substr(0, 3) == byteOrderMark)
        start = 3;
    std::size_t end = offset;
    while (end < text.bytes.size() && text.bytes[end] != '\r' && text.bytes[end] != '\n')
        ++end;
    std::string_view shown = text.bytes.substr(start, end - start);
    while (!shown.empty() && refBlank(shown.front()))
        shown.remove_prefix(1);
    while (!shown.empty() && refBlank(shown.back()))
        shown.remove_suffix(1);
    return std::string(shown);
}

// The first change in one reading, as the guard names it.
inline std::optional<quill::CodeChange> refChangeIn(std::string_view before,
                                                    std::string_view after,
                                                    const RefReading &reading)
{
    const bool nested = reading.switches;  // a Free Pascal reading
    const RefText was = refRead(before, reading);
    const RefText is = refRead(after, reading);
    for (std::size_t n = 0; n < was.tokens.size() || n < is.tokens.size(); ++n) {
        const RefToken *a = n < was.tokens.size() ? &was.tokens[n] : nullptr;
        const RefToken *b = n < is.tokens.size() ? &is.tokens[n] : nullptr;
        const bool unsure = (a && a->unsure) || (b && b->unsure);
        if (unsure && a && b && a->text == b->text &&
            was.bytes.substr(a->start) == is.bytes.substr(b->start))
            return std::nullopt;
        if (!unsure && a && b && a->text == b->text)
            continue;
        const bool inSaved = !a || (b && is.lineAt[b->start] <= was.lineAt[a->start]);
        const RefText &named = inSaved ? is : was;
        const std::size_t start = inSaved ? b->start : a->start;
        quill::CodeChange change{named.lineAt[start], inSaved, refLineText(named, start)};
        if (!nested) {
            if (!unsure && a && b && (a->multiLine || b->multiLine) && a->alike == b->alike)
                change.cause = quill::ChangeCause::stringLineEnds;
            return change;
        }
        // The first comment opened inside another, in what each side read up to the change.
        change.cause = quill::ChangeCause::nestedComments;
        const auto firstOpenLine = [](const RefText &text, const RefToken *last) {
            const std::size_t limit = last ? last->end : text.bytes.size();
            return !text.nestedOpens.empty() && text.nestedOpens.front() < limit
                       ? text.lineAt[text.nestedOpens.front()]
                       : 0;
        };
        const long openBefore = firstOpenLine(was, a);
        const long openAfter = firstOpenLine(is, b);
        change.nestedOpenInSavedText = openAfter != 0 && (openBefore == 0 || openAfter <= openBefore);
        change.nestedOpenLine = change.nestedOpenInSavedText ? openAfter : openBefore;
        return change;
    }
    return std::nullopt;
}

// The guard's answer as the reference sees it: Delphi's reading first, then Free Pascal's. A
// line longer than 60 bytes is cut by the guard; the reference gives the whole line, and the
// caller compares the cut.
inline std::optional<quill::CodeChange> refChange(std::string_view before, std::string_view after)
{
    if (auto change = refChangeIn(before, after, refDelphi))
        return change;
    if (auto change = refChangeIn(before, after, refFreePascal))
        return change;
    return refChangeIn(before, after, refFreePascalFlat);
}

// Whether `shown`, a line as a message names it, is `whole` or the guard's cut of it: at most 60
// bytes kept, at most 3 given back so as not to split a UTF-8 character, the blanks this leaves
// at the end dropped, and "..." added.
inline bool refShowsLine(const std::string &whole, std::string_view shown)
{
    if (shown == whole)
        return true;
    if (whole.size() <= 60 || !shown.ends_with("..."))
        return false;
    const std::string_view kept = shown.substr(0, shown.size() - 3);
    bool cutWell = kept.size() <= 60 && std::string_view(whole).starts_with(kept) &&
                   (kept.empty() || !refBlank(kept.back()));
    for (std::size_t i = kept.size(); cutWell && i < 57; ++i)
        cutWell = refBlank(whole[i]);
    return cutWell;
}

}  // namespace reference
