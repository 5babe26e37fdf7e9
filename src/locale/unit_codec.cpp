/*
 * Converts text between a unit's bytes and UTF-16, by a code page when the encoding has that form
 * and as UTF-8 otherwise. Decoding accepts any bytes: in UTF-8 an invalid byte becomes a lone low
 * surrogate, which encode turns back into the same byte. Text that arrives as UTF-8 goes through
 * the stricter fromUtf8, which refuses such bytes. A character with no form in the unit's encoding
 * ends in a Refusal that carries the caller's line number.
 */
#include "unit_codec.h"

#include "quill_error.h"
#include "utf8_text.h"
#include "unit_text.h"

#include <cstdio>

namespace unit_text {

namespace {

using quill::appendUtf16;
using quill::appendUtf8;
using quill::isHighSurrogate;
using quill::isLowSurrogate;
using quill::utf8SequenceAt;

// A byte that is no part of valid UTF-8 reads as the lone low surrogate of its value.
constexpr char16_t escapedByteBase = 0xDC00;

[[noreturn]] void refuseCharacter(char32_t code, const std::string &encodingName, long line)
{
    std::string character;
    if (isHighSurrogate(code) || isLowSurrogate(code)) {
        // A lone surrogate half has no form of its own in the message either: name its code.
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", unsigned(code));
        character = name;
    } else {
        appendUtf8(character, code);
    }
    quill::FailureFields fields;
    fields.character = character;
    fields.encoding = encodingName;
    fields.line = line;
    throw quill::Refusal(quill::RefusalKind::unencodableCharacter, fields);
}

}  // namespace

UnitCodec::UnitCodec(const quill::UnitEncoding &encoding) : encoding_(encoding)
{
    // With codePage_ left empty, decode and encode take their UTF-8 branch.
    if (encoding.form != quill::EncodingForm::codePage)
        return;
    codePage_ = CodePage::named(encoding.codePage);
    if (!codePage_)
        throw unknownCodePage(encoding.codePage);
}

std::u16string UnitCodec::decode(std::string_view bytes) const
{
    std::u16string text;
    text.reserve(bytes.size());
    if (codePage_) {
        for (const char byte : bytes)
            appendUtf16(text, codePage_->decode(static_cast<unsigned char>(byte)));
        return text;
    }
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(bytes, pos, code);
        if (length == 0) {
            // Byte E9 on its own reads as U+DCE9. Stepping on by a single byte lets a valid
            // sequence right after it still be read.
            text.push_back(char16_t(escapedByteBase + static_cast<unsigned char>(bytes[pos])));
            ++pos;
            continue;
        }
        appendUtf16(text, code);
        pos += length;
    }
    return text;
}

std::string UnitCodec::encode(std::u16string_view text, long line) const
{
    std::string bytes;
    bytes.reserve(text.size());
    quill::forEachCodePoint(text, [&](char32_t code) {
        if (codePage_) {
            const auto byte = codePage_->encode(code);
            if (!byte)
                refuseCharacter(code, encoding_.name(), line);
            bytes.push_back(char(*byte));
        } else if (code >= escapedByteBase + 0x80 && code <= escapedByteBase + 0xFF) {
            // These codes lie inside the low-surrogate range, so this test has to come before the
            // surrogate refusal: U+DCE9 goes back to byte E9. The range starts at 0x80 because
            // ASCII bytes are valid UTF-8 and need no escape.
            bytes.push_back(char(code - escapedByteBase));
        } else if (isHighSurrogate(code) || isLowSurrogate(code)) {
            refuseCharacter(code, encoding_.name(), line);
        } else {
            appendUtf8(bytes, code);
        }
    });
    return bytes;
}

std::string UnitCodec::toUtf8(std::string_view bytes) const
{
    return utf8Of(decode(bytes));
}

// Checks the whole input before encoding any of it. Unlike decode, it does not escape an invalid
// byte, which encode would otherwise write into a UTF-8 unit as it is.
std::string UnitCodec::fromUtf8(std::string_view utf8, long line) const
{
    std::u16string text;
    text.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(utf8, pos, code);
        if (length == 0) {
            // Not text: a byte of another encoding in an argument or a settings file.
            refuseCharacter(escapedByteBase + static_cast<unsigned char>(utf8[pos]),
                            encoding_.name(), line);
        }
        appendUtf16(text, code);
        pos += length;
    }
    return encode(text, line);
}

std::string UnitFieldEncoder::encode(std::string_view utf8, const quill::UnitEncoding &encoding,
                                     long line) const
{
    // The codec is built anew for each call, so an unknown code page throws here, before the text
    // is looked at.
    return UnitCodec(encoding).fromUtf8(utf8, line);
}

// Returned instead of thrown, so that the constructor can throw it and unknownCodePageText can
// take just its message.
quill::QuillError unknownCodePage(std::string_view name)
{
    quill::FailureFields fields;
    fields.encoding = std::string(name);
    return quill::QuillError(quill::FailureKind::unknownCodePage, fields);
}

std::string unknownCodePageText(std::string_view name)
{
    return unknownCodePage(name).what();
}

bool isKnownCodePage(std::string_view name)
{
    return CodePage::named(name).has_value();
}

quill::ShortDateFormat formatIn(const quill::ShortDateFormat &utf8Format, const UnitCodec &codec,
                                long line)
{
    quill::ShortDateFormat format;
    const auto in = [&](const std::string &text) { return codec.fromUtf8(text, line); };
    format.pattern = in(utf8Format.pattern);
    format.separator = in(utf8Format.separator);
    // Names are converted whether or not the pattern shows them, so one that does not fit the
    // encoding fails the whole format; empty names pass. The short arrays' sizes also bound the
    // long ones.
    for (std::size_t day = 0; day < format.shortDayNames.size(); ++day) {
        format.shortDayNames[day] = in(utf8Format.shortDayNames[day]);
        format.longDayNames[day] = in(utf8Format.longDayNames[day]);
    }
    for (std::size_t month = 0; month < format.shortMonthNames.size(); ++month) {
        format.shortMonthNames[month] = in(utf8Format.shortMonthNames[month]);
        format.longMonthNames[month] = in(utf8Format.longMonthNames[month]);
    }
    return format;
}

}  // namespace unit_text
