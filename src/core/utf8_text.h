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

}  // namespace quill
