/*
 * Moves text between UTF-8 and UTF-16 one code point at a time and tells well-formed UTF-8 from
 * the rest. Decoding and judging a sequence are one step, so validation and the conversion to
 * UTF-16 accept the same sequences. The append functions encode without checking the value; the
 * whole-text conversions put in the replacement character before calling them.
 */
#include "utf8_text.h"

namespace quill {

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(text, pos, code);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

// `pos` must lie inside `text`, as the lead byte is read unchecked. After a 0, `code` may hold a
// partly decoded value.
std::size_t utf8SequenceAt(std::string_view text, std::size_t pos, char32_t &code)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // The second byte's narrower range shuts out what the lead alone would let through: E0 80
        // is overlong, ED A0 begins a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[pos + index]);
        if (next < (index == 1 ? low : 0x80) || next > (index == 1 ? high : 0xBF))
            return 0;
        // E2 82 AC grows from 0x2 over 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    return length;
}

void appendUtf8(std::string &text, char32_t code)
{
    if (code < 0x80) {
        text.push_back(char(code));
    } else if (code < 0x800) {
        text.push_back(char(0xC0 | (code >> 6)));
        text.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        text.push_back(char(0xE0 | (code >> 12)));
        text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(char(0x80 | (code & 0x3F)));
    } else {
        text.push_back(char(0xF0 | (code >> 18)));
        text.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        text.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        text.push_back(char(0x80 | (code & 0x3F)));
    }
}

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

}  // namespace

void appendUtf16(std::u16string &text, char32_t code)
{
    if (code < 0x10000) {
        text.push_back(char16_t(code));
    } else {
        // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200: D83D DE00.
        code -= 0x10000;
        text.push_back(char16_t(0xD800 + (code >> 10)));
        text.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    }
}

std::string utf8Of(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    forEachCodePoint(text, [&](char32_t code) {
        // Pairs arrive here already joined, so a surrogate seen now is a lone one.
        appendUtf8(bytes, isHighSurrogate(code) || isLowSurrogate(code) ? replacementCharacter
                                                                        : code);
    });
    return bytes;
}

std::u16string utf16Of(std::string_view utf8)
{
    std::u16string text;
    text.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(utf8, pos, code);
        appendUtf16(text, length == 0 ? replacementCharacter : code);
        // A bad byte is stepped over alone, so a good sequence right behind it is still decoded.
        pos += length == 0 ? 1 : length;
    }
    return text;
}

}  // namespace quill
