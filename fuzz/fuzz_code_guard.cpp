// Checks the code guard against what must hold for any bytes:
//  - a text holds the same code as itself, as itself with its line ends converted (to CR LF, LF
//    or CR) when no line end stands in a token other than a directive (a multi-line string, a
//    caret's character) and no caret is unsure, with a byte-order mark put in front, and with a
//    line comment inserted at its start or after a line end that lies outside every token in
//    every reading, Delphi's and Free Pascal's two, before any unsure caret;
//  - on a pair of texts, in both orders, the guard gives exactly the answer of a plain
//    reference: both texts cut into whole token lists first, in each reading, and compared from
//    the start, with no shortcut. The pair is two heads over one shared body (the input split at "\xFF\xFE"), or
//    without a separator the input against itself less its first line; this tries the shortcut
//    over the shared tail and the line counting;
//  - the save's form of the check (a new head over the old body, read a window at a time) gives
//    the answer of the check of the whole texts.
// Any broken property aborts, so libFuzzer keeps the input.

#include "code_guard.h"
#include "reference_code.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace reference;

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
    static const char *const causes[] = {"code", "nested comments", "string line ends"};
    return "line " + std::to_string(change->line) + " of " +
           (change->inSavedText ? "after" : "before") + ": " + escaped(change->lineText) +
           " (" + causes[int(change->cause)] + ", nested on line " +
           std::to_string(change->nestedOpenLine) + " of " +
           (change->nestedOpenInSavedText ? "after" : "before") + ")";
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


void requireAsReference(std::string_view before, std::string_view after)
{
    auto expected = refChange(before, after);
    const auto actual = quill::findCodeChange(before, after);
    if (expected && actual && refShowsLine(expected->lineText, actual->lineText))
        expected->lineText = actual->lineText;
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
    const RefText readings[] = {refRead(x, refDelphi), refRead(x, refFreePascal),
                                refRead(x, refFreePascalFlat)};
    // Where the first unsure caret starts, in any reading: the bytes from there on must stay.
    std::size_t unsureFrom = x.size();
    bool lineEndsOwned = false;
    for (const RefText &text : readings) {
        for (const RefToken &token : text.tokens) {
            if (token.unsure)
                unsureFrom = std::min(unsureFrom, token.start);
            const std::string_view bytes = x.substr(token.start, token.end - token.start);
            const bool directive = bytes[0] == '{' || bytes[0] == '(';
            if ((token.multiLine || !directive) &&
                bytes.find_first_of("\r\n") != std::string_view::npos)
                lineEndsOwned = true;
        }
    }
    // The line ends inside a multi-line string are part of it, and a caret's character may be
    // one.
    if (!lineEndsOwned && unsureFrom == x.size()) {
        for (const std::string_view lineEnd : {"\r\n", "\n", "\r"}) {
            const std::string converted = withLineEnds(x, lineEnd);
            requireSame(x, converted, "line ends converted in the saved text");
            requireSame(converted, x, "line ends converted in the text before");
        }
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

    // After a line end outside every token in both readings: between tokens, in a comment, or
    // ending a line comment. Inside a directive or a string it would change the token, so not
    // there.
    const auto insideToken = [](const RefText &text, std::size_t &token, std::size_t i) {
        while (token < text.tokens.size() && text.tokens[token].end <= i)
            ++token;
        return token < text.tokens.size() && text.tokens[token].start <= i;
    };
    std::size_t nextToken[3] = {0, 0, 0};
    int tried = 0;
    for (std::size_t i = 0; i < x.size() && tried < 16; ++i) {
        if (x[i] != '\n' && x[i] != '\r')
            continue;
        const std::size_t after = x[i] == '\r' && refAt(x, i + 1) == '\n' ? i + 2 : i + 1;
        bool inside = after > unsureFrom;
        for (int reading = 0; reading < 3; ++reading)
            inside = insideToken(readings[reading], nextToken[reading], i) || inside;
        if (inside)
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

// The save's form of the check, a new head over the body of `before` with or without a line end
// added, must answer as the check of the whole texts, however little of the body it reads first.
void requireHeadCheckAsWhole(std::string_view oldHead, std::string_view newHead,
                             std::string_view body)
{
    const std::string before = std::string(oldHead).append(body);
    for (const std::string_view end : {"", "\r\n"}) {
        const std::string after = std::string(newHead).append(body).append(end);
        const auto whole = quill::findCodeChange(before, after);
        for (const std::size_t window : {0, 1, 3, 17, 64}) {
            const auto headOnly = quill::findCodeChange(before, newHead, oldHead.size(), end, window);
            if (headOnly == whole)
                continue;
            std::fprintf(stderr,
                         "broken: the head check answers as the whole check (window %zu)\n"
                         "before:    %s\nafter:     %s\nhead only: %s\nwhole:     %s\n",
                         window, escaped(before).c_str(), escaped(after).c_str(),
                         shown(headOnly).c_str(), shown(whole).c_str());
            std::abort();
        }
        if (!end.empty())
            continue;
        // The save's own call puts the body's start behind the new head itself.
        std::string head(newHead);
        const auto inPlace = quill::findCodeChangeInPlace(before, head, oldHead.size());
        if (inPlace != whole || head != newHead) {
            std::fprintf(stderr,
                         "broken: the in-place head check answers as the whole check, and "
                         "leaves the head as it was\nbefore:    %s\nafter:     %s\n"
                         "in place:  %s\nwhole:     %s\n",
                         escaped(before).c_str(), escaped(after).c_str(),
                         shown(inPlace).c_str(), shown(whole).c_str());
            std::abort();
        }
    }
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
    requireHeadCheckAsWhole(headA, headB, body);
    requireHeadCheckAsWhole(headB, headA, body);
    return 0;
}
