#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quill {

// Whether `text` is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool isValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence at `pos` of `text`, its code point in `code`; 0
// when the bytes there are no such sequence.
std::size_t utf8SequenceAt(std::string_view text, std::size_t pos, char32_t &code);

// Appends the UTF-8 form of `code`.
void appendUtf8(std::string &text, char32_t code);

// The one conversion between UTF-8 and UTF-16, for the unit's text and for the system's
// (Windows takes paths, arguments and window text as UTF-16).

inline bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the UTF-16 form of `code`: one unit, or a surrogate pair.
void appendUtf16(std::u16string &text, char32_t code);

// Calls `take` with each code point of `text`, a surrogate pair as one and a lone surrogate
// half as itself.
template <typename Take>
void forEachCodePoint(std::u16string_view text, Take take)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        char32_t code = text[index];
        if (isHighSurrogate(code) && index + 1 < text.size() && isLowSurrogate(text[index + 1]))
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++index] - 0xDC00);
        take(code);
    }
}

// Text in UTF-16 as UTF-8, and back; a lone surrogate becomes U+FFFD.
std::string utf8Of(std::u16string_view text);
// Invalid UTF-8 bytes become U+FFFD.
std::u16string utf16Of(std::string_view utf8);

}  // namespace quill
