/*
 * Works out how a unit's bytes are encoded and carries UTF-16 text to UTF-8 and back.
 * EncodingEvidence runs a small UTF-8 state machine over the bytes, and decideUnitEncoding weighs
 * its findings only when no byte-order mark settles the form. The evidence counts once the last
 * piece is added, since a later byte can still overturn it. On a read, unitTextOf converts only a
 * unit with a UTF-16 mark and passes other bytes through untouched; utf16UnitOf is the way back
 * and puts the mark in front again.
 */
#include "unit_encoding.h"

#include "quill_error.h"
#include "utf8_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16leMark = "\xFF\xFE";
constexpr std::string_view utf16beMark = "\xFE\xFF";

// The index of the first byte at or after `from` that is not ASCII, many bytes a step: most of
// a unit is ASCII code.
std::size_t firstNonAscii(std::string_view piece, std::size_t from)
{
    // A byte is ASCII exactly when its top bit is clear, so one AND tests eight bytes, whatever
    // order the processor loads them in.
    constexpr std::uint64_t highBits = 0x8080808080808080ull;
    std::size_t pos = from;
#if defined(__SSE2__)
    // A unit is mostly ASCII and may be tens of megabytes: 32 bytes a step where the processor
    // takes the high bits of 16 bytes at once; the byte itself is found eight at a time below.
    while (pos + 32 <= piece.size()) {
        const auto *at = reinterpret_cast<const __m128i *>(piece.data() + pos);
        const __m128i either = _mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        // The mask only says that one of the 32 bytes is not ASCII, not which: `pos` stays at the
        // start of the block for the finer loops.
        if (_mm_movemask_epi8(either) != 0)
            break;
        pos += 32;
    }
#endif
    while (pos + 8 <= piece.size()) {
        std::uint64_t word = 0;
        // Copied rather than read through a cast pointer, because `pos` may stand at an address
        // not aligned for a 64-bit word.
        std::memcpy(&word, piece.data() + pos, 8);
        if (word & highBits)
            break;
        pos += 8;
    }
    while (pos < piece.size() && static_cast<unsigned char>(piece[pos]) < 0x80)
        ++pos;
    return pos;
}

void appendUtf16(std::string &bytes, char16_t unit, bool bigEndian)
{
    // Shifts split the unit by value, so the result does not depend on the byte order of the
    // machine.
    const char high = char(unit >> 8);
    const char low = char(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
}

}  // namespace

std::string UnitEncoding::name() const
{
    switch (form) {
    case EncodingForm::utf8:
        return "utf-8";
    case EncodingForm::utf8WithByteOrderMark:
        return "utf-8-bom";
    case EncodingForm::utf16le:
        return "utf-16le";
    case EncodingForm::utf16be:
        return "utf-16be";
    case EncodingForm::codePage:
        break;
    }
    return codePage;
}

void EncodingEvidence::add(std::string_view piece)
{
    std::size_t pos = 0;
    while (pos < piece.size()) {
        // The fast skip is for the space between sequences only: inside one, an ASCII byte has to
        // be seen, because it breaks the sequence off. The pending count outlives the call, so E2
        // 82 ending one piece and AC starting the next make one sequence.
        if (pending_ == 0) {
            pos = firstNonAscii(piece, pos);
            if (pos == piece.size())
                break;
        }
        const auto byte = static_cast<unsigned char>(piece[pos++]);
        if (pending_ > 0) {
            if (byte >= nextLow_ && byte <= nextHigh_) {
                // Only the second byte of a sequence can have a narrowed range; those after it
                // take any continuation byte.
                nextLow_ = 0x80;
                nextHigh_ = 0xBF;
                if (--pending_ == 0 && sequenceFine_)
                    utf8Sequences_ = true;
                continue;
            }
            // The sequence broke off: the byte is looked at again as a start of its own.
            validUtf8_ = false;
            // With E9 41, E9 waits for two more bytes and 41 breaks it off, then is read again as
            // plain ASCII. The zero must go with the step back, or the same byte would be refused
            // forever.
            pending_ = 0;
            --pos;
            continue;
        }
        nonAscii_ = true;
        sequenceFine_ = true;
        nextLow_ = 0x80;
        nextHigh_ = 0xBF;
        // C0 and C1 could only begin overlong forms of ASCII, 80 to BF continue a sequence that
        // never began, and F5 upwards lies past U+10FFFF: all of these fall to the last branch.
        if (byte >= 0xC2 && byte <= 0xDF) {
            pending_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            pending_ = 2;
            // After E0 a byte below A0 would be an overlong form of a character under U+0800;
            // after ED one above 9F would encode a surrogate half.
            nextLow_ = byte == 0xE0 ? 0xA0 : 0x80;
            nextHigh_ = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pending_ = 3;
            // Likewise F0 needs 90 or more to reach U+10000, and F4 at most 8F to stay within
            // U+10FFFF.
            nextLow_ = byte == 0xF0 ? 0x90 : 0x80;
            nextHigh_ = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            validUtf8_ = false;
        }
    }
}

std::optional<EncodingForm> byteOrderMarkOf(std::string_view start)
{
    if (start.starts_with(utf8Mark))
        return EncodingForm::utf8WithByteOrderMark;
    if (start.starts_with(utf16leMark))
        return EncodingForm::utf16le;
    if (start.starts_with(utf16beMark))
        return EncodingForm::utf16be;
    return std::nullopt;
}

std::string_view byteOrderMarkBytes(EncodingForm form)
{
    switch (form) {
    case EncodingForm::utf8WithByteOrderMark:
        return utf8Mark;
    case EncodingForm::utf16le:
        return utf16leMark;
    case EncodingForm::utf16be:
        return utf16beMark;
    default:
        return {};
    }
}

UnitEncoding decideUnitEncoding(std::string_view start, const EncodingEvidence &evidence,
                                std::string_view codePageSetting)
{
    UnitEncoding encoding;
    if (const auto mark = byteOrderMarkOf(start)) {
        encoding.form = *mark;
        // The UTF-8 mark is itself a well-formed sequence, so having it among the evidence does
        // not make the unit look mixed.
        encoding.mixed = *mark == EncodingForm::utf8WithByteOrderMark && !evidence.validUtf8();
        return encoding;
    }
    if (evidence.validUtf8() && evidence.anyNonAscii())
        return encoding;
    if (!evidence.anyNonAscii() && codePageSetting.empty())
        return encoding;
    encoding.form = EncodingForm::codePage;
    encoding.codePage = codePageSetting.empty() ? std::string(defaultCodePage)
                                                : std::string(codePageSetting);
    // E9 20 alone gives a plain 8-bit unit; with C3 A9 elsewhere in the file, it is mixed.
    encoding.mixed = evidence.anyUtf8Sequence();
    return encoding;
}

UnitEncoding encodingOfUnitBytes(std::string_view bytes, std::string_view codePageSetting)
{
    EncodingEvidence evidence;
    evidence.add(bytes);
    return decideUnitEncoding(bytes, evidence, codePageSetting);
}

std::optional<std::string> utf8FromUtf16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::string text;
    // One byte for each UTF-16 unit, as ASCII needs, and a quarter more for longer characters; the
    // string grows if that is too little.
    text.reserve(bytes.size() / 2 + bytes.size() / 8);
    const auto unitAt = [&](std::size_t pos) {
        const auto first = static_cast<unsigned char>(bytes[pos]);
        const auto second = static_cast<unsigned char>(bytes[pos + 1]);
        return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    for (std::size_t pos = 0; pos < bytes.size(); pos += 2) {
        const char16_t unit = unitAt(pos);
        if (unit < 0x80) {
            text.push_back(char(unit));
            continue;
        }
        // A low half met here has no partner, since a valid pair is consumed whole below.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (pos + 4 > bytes.size())
                return std::nullopt;
            const char16_t low = unitAt(pos + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            appendUtf8(text, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
            pos += 2;
            continue;
        }
        appendUtf8(text, unit);
    }
    return text;
}

std::string utf16FromUtf8(std::string_view text, bool bigEndian)
{
    std::string bytes;
    // No UTF-8 sequence takes more than two UTF-16 bytes for each of its own, so valid text never
    // outgrows this.
    bytes.reserve(text.size() * 2);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        char32_t code = lead;
        std::size_t length = 1;
        if (lead >= 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else if (lead >= 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            code = lead & 0x1F;
            length = 2;
        }
        // E2 82 AC goes from 2 to 0x82 to U+20AC. The bound keeps a sequence cut off at the end
        // from reading past the text.
        for (std::size_t index = 1; index < length && pos + index < text.size(); ++index)
            code = (code << 6) | (static_cast<unsigned char>(text[pos + index]) & 0x3F);
        pos += length;
        if (code >= 0x10000) {
            // The inverse of the sum in utf8FromUtf16: U+1F600 leaves 0xF600, which splits into
            // D83D and DE00.
            code -= 0x10000;
            appendUtf16(bytes, char16_t(0xD800 + (code >> 10)), bigEndian);
            appendUtf16(bytes, char16_t(0xDC00 + (code & 0x3FF)), bigEndian);
        } else {
            appendUtf16(bytes, char16_t(code), bigEndian);
        }
    }
    return bytes;
}

std::string utf8TextOfUtf16Unit(std::string_view bytes, EncodingForm form)
{
    const std::string_view mark = byteOrderMarkBytes(form);
    // The mark is cut off by its length without a look at the bytes, so they must start with it; a
    // file of the mark alone gives empty text.
    std::optional<std::string> text =
        utf8FromUtf16(bytes.substr(mark.size()), form == EncodingForm::utf16be);
    if (!text)
        throw QuillError(FailureKind::noUtf16Text, {});
    return std::move(*text);
}

// The view points into `fileBytes` or into `converted`, so both must outlive it. A UTF-8 mark
// stays in the view.
std::string_view unitTextOf(std::string_view fileBytes, std::string &converted)
{
    const std::optional<EncodingForm> mark = byteOrderMarkOf(fileBytes);
    if (mark != EncodingForm::utf16le && mark != EncodingForm::utf16be)
        return fileBytes;
    converted = utf8TextOfUtf16Unit(fileBytes, *mark);
    return converted;
}

std::string utf16UnitOf(std::initializer_list<std::string_view> parts, EncodingForm form)
{
    std::size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    // The parts are joined before the conversion, so a character split between two of them still
    // comes out whole.
    for (const std::string_view part : parts)
        text.append(part);
    std::string bytes(byteOrderMarkBytes(form));
    bytes += utf16FromUtf8(text, form == EncodingForm::utf16be);
    return bytes;
}

}  // namespace quill
