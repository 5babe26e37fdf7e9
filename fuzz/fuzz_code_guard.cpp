// Checks the code guard against what must hold for any bytes:
//  - a text holds the same code as itself, as itself with its line ends converted (to CR LF, LF
//    or CR), with a byte-order mark put in front, and with a line comment inserted at its start
//    or after a line end that lies outside every token;
//  - on a pair of texts, in both orders, the guard gives exactly the answer of a plain
//    reference: both texts cut into whole token lists first and compared from the start, with no
//    shortcut. The pair is two heads over one shared body (the input split at "\xFF\xFE"), or
//    without a separator the input against itself less its first line; this tries the shortcut
//    over the shared tail and the line counting.
// Any broken property aborts, so libFuzzer keeps the input.

#include "code_guard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

std::string escaped(std::string_view bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == '\\' || c < 0x20 || c >= 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

std::string shown(const std::optional<quill::CodeChange> &change)
{
    if (!change)
        return "same code";
    return "line " + std::to_string(change->line) + " of " +
           (change->inSavedText ? "after" : "before") + ": " + escaped(change->lineText);
}

void requireResult(std::string_view before, std::string_view after,
                   const std::optional<quill::CodeChange> &expected, const char *what)
{
    const auto actual = quill::findCodeChange(before, after);
    if (actual == expected)
        return;
    std::fprintf(stderr, "broken: %s\nbefore:   %s\nafter:    %s\nactual:   %s\nexpected: %s\n",
                 what, escaped(before).c_str(), escaped(after).c_str(), shown(actual).c_str(),
                 shown(expected).c_str());
    std::abort();
}

void requireSame(std::string_view before, std::string_view after, const char *what)
{
    requireResult(before, after, std::nullopt, what);
}

// The reference: a whole text cut into tokens at once, each with its line, its line ends all
// written as LF. Kept plain on purpose; speed does not matter here.
struct RefToken {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

struct RefText {
    std::string_view bytes;
    std::vector<long> lineAt;  // the line number of every byte offset, and of the end
    std::vector<RefToken> tokens;
};

bool refBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

bool refDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool refWord(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || refDigit(c) || c == '_' ||
           u >= 0x80;
}

std::size_t refFind(std::string_view s, std::string_view what, std::size_t from)
{
    const std::size_t found = s.find(what, from);
    return found == std::string_view::npos ? s.size() : found + what.size();
}

char refAt(std::string_view s, std::size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

bool refNumberStart(std::string_view s, std::size_t i)
{
    const char c = refAt(s, i);
    return refDigit(c) || ((c == '$' || c == '%' || c == '&') && refWord(refAt(s, i + 1)));
}

std::size_t refNumberEnd(std::string_view s, std::size_t i)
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

std::size_t refStringEnd(std::string_view s, std::size_t i)
{
    for (;;) {
        if (refAt(s, i) == '\'') {
            ++i;
            for (;;) {
                if (i >= s.size())
                    return s.size();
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
        } else {
            return i;
        }
    }
}

std::size_t refTokenEnd(std::string_view s, std::size_t i)
{
    static const char *const pairs[] = {":=", "<=", ">=", "<>", "..", "**", "(.", ".)",
                                        "+=", "-=", "*=", "/=", "<<", ">>", "><", "@@"};
    const char c = s[i];
    if (c == '{')
        return refFind(s, "}", i + 2);
    if (s.substr(i, 3) == "(*$")
        return refFind(s, "*)", i + 3);
    if (c == '\'' || (c == '#' && refNumberStart(s, i + 1)))
        return refStringEnd(s, i);
    if (refDigit(c))
        return refNumberEnd(s, i);
    if ((c == '$' || c == '%' || c == '&' || c == '^') && refWord(refAt(s, i + 1))) {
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

std::string refNormalised(std::string_view s)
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

RefText refRead(std::string_view s)
{
    RefText text{s, {}, {}};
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
            i = refFind(s, "}", i + 1);
        } else if (s.substr(i, 2) == "(*" && refAt(s, i + 2) != '$') {
            i = refFind(s, "*)", i + 2);
        } else if (s.substr(i, 2) == "//") {
            while (i < s.size() && s[i] != '\r' && s[i] != '\n')
                ++i;
        } else {
            const std::size_t end = refTokenEnd(s, i);
            text.tokens.push_back({refNormalised(s.substr(i, end - i)), i, end});
            i = end;
        }
    }
    return text;
}

std::string refLineText(const RefText &text, std::size_t offset)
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

// The guard's answer as the reference sees it. A line longer than 60 bytes is cut by the
// guard; the reference gives the whole line, and the caller compares the cut.
std::optional<quill::CodeChange> refChange(std::string_view before, std::string_view after)
{
    const RefText was = refRead(before);
    const RefText is = refRead(after);
    for (std::size_t n = 0; n < was.tokens.size() || n < is.tokens.size(); ++n) {
        const RefToken *a = n < was.tokens.size() ? &was.tokens[n] : nullptr;
        const RefToken *b = n < is.tokens.size() ? &is.tokens[n] : nullptr;
        if (a && b && a->text == b->text)
            continue;
        const bool inSaved = !a || (b && is.lineAt[b->start] <= was.lineAt[a->start]);
        const RefText &named = inSaved ? is : was;
        const std::size_t start = inSaved ? b->start : a->start;
        return quill::CodeChange{named.lineAt[start], inSaved, refLineText(named, start)};
    }
    return std::nullopt;
}

void requireAsReference(std::string_view before, std::string_view after)
{
    auto expected = refChange(before, after);
    const auto actual = quill::findCodeChange(before, after);
    if (expected && actual && expected->lineText.size() > 60 &&
        actual->lineText.ends_with("...")) {
        // The cut keeps at most 60 bytes, gives back at most 3 so as not to split a UTF-8
        // character, drops the blanks it leaves at the end, and adds "...".
        const std::string &whole = expected->lineText;
        const std::string_view kept =
            std::string_view(actual->lineText).substr(0, actual->lineText.size() - 3);
        bool cutWell = kept.size() <= 60 && whole.starts_with(kept) &&
                       (kept.empty() || !refBlank(kept.back()));
        for (std::size_t i = kept.size(); cutWell && i < 57; ++i)
            cutWell = refBlank(whole[i]);
        if (cutWell)
            expected->lineText = actual->lineText;
    }
    requireResult(before, after, expected, "the guard answers as the reference");
}

std::string withLineEnds(std::string_view text, std::string_view lineEnd)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && refAt(text, i + 1) == '\n')
                ++i;
            out.append(lineEnd);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void checkOneText(std::string_view x)
{
    requireSame(x, x, "a text against itself");
    for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
        const std::string converted = withLineEnds(x, lineEnd);
        requireSame(x, converted, "line ends converted in the saved text");
        requireSame(converted, x, "line ends converted in the text before");
    }
    const bool hasMark = x.starts_with(byteOrderMark);
    if (!hasMark) {
        const std::string marked = std::string(byteOrderMark) + std::string(x);
        requireSame(x, marked, "a byte-order mark added");
        requireSame(marked, x, "a byte-order mark removed");
    }

    const std::string_view note = "// note\r\n";
    const std::size_t start = hasMark ? byteOrderMark.size() : 0;
    std::string noted(x);
    noted.insert(start, note);
    requireSame(x, noted, "a line comment inserted at the start");

    // After a line end outside every token: between tokens, in a comment, or ending a line
    // comment. Inside a directive or a string it would change the token, so not there.
    const RefText text = refRead(x);
    std::size_t token = 0;
    int tried = 0;
    for (std::size_t i = 0; i < x.size() && tried < 16; ++i) {
        if (x[i] != '\n' && x[i] != '\r')
            continue;
        const std::size_t after = x[i] == '\r' && refAt(x, i + 1) == '\n' ? i + 2 : i + 1;
        while (token < text.tokens.size() && text.tokens[token].end <= i)
            ++token;
        if (token < text.tokens.size() && text.tokens[token].start <= i)
            continue;
        std::string inserted(x);
        inserted.insert(after, note);
        requireSame(x, inserted, "a line comment inserted after a line end");
        ++tried;
    }
}

void checkPair(std::string_view before, std::string_view after)
{
    requireAsReference(before, after);
    requireAsReference(after, before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    checkOneText(input);

    const std::string_view separator = "\xFF\xFE";
    const std::size_t first = input.find(separator);
    if (first == std::string_view::npos) {
        // Without a separator: the text against itself less its first line.
        std::size_t lineEnd = input.find_first_of("\r\n");
        lineEnd = lineEnd == std::string_view::npos ? input.size() : lineEnd + 1;
        checkPair(input, input.substr(lineEnd));
        return 0;
    }
    const std::size_t second = input.find(separator, first + separator.size());
    const std::string_view headA = input.substr(0, first);
    std::string_view headB;
    std::string_view body;
    if (second == std::string_view::npos) {
        body = input.substr(first + separator.size());
    } else {
        headB = input.substr(first + separator.size(), second - first - separator.size());
        body = input.substr(second + separator.size());
    }
    checkPair(std::string(headA) + std::string(body), std::string(headB) + std::string(body));
    return 0;
}
