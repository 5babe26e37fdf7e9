#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace quill {

// How a unit's text is stored. UTF-16 units are read into UTF-8 as a whole and written back in
// their own form; an 8-bit unit keeps its bytes, and its code page says how they read.
enum class EncodingForm { utf8, utf8WithByteOrderMark, utf16le, utf16be, codePage };

// The code page of an 8-bit unit that nothing else names: Delphi's most common ANSI code page.
inline constexpr std::string_view defaultCodePage = "windows-1252";

// A unit's encoding, decided once per read from all of the unit's bytes (decideUnitEncoding).
struct UnitEncoding {
    EncodingForm form = EncodingForm::utf8;
    // The code page's name for EncodingForm::codePage ("windows-1252"), empty otherwise.
    std::string codePage;
    // The bytes mix encodings: an 8-bit unit that also holds UTF-8 sequences, or a unit whose
    // UTF-8 byte-order mark stands before bytes that are no UTF-8.
    bool mixed = false;

    // The codec's name: "utf-8", "utf-8-bom", "utf-16le", "utf-16be" or the code page's.
    std::string name() const;
    bool isUtf16() const { return form == EncodingForm::utf16le || form == EncodingForm::utf16be; }
    // Whether the state's fields and lines hold UTF-8 (every form but a code page's: a UTF-16
    // unit is read into UTF-8).
    bool fieldsAreUtf8() const { return form != EncodingForm::codePage; }

    bool operator==(const UnitEncoding &) const = default;
};

// What the bytes of a unit tell about its encoding, gathered a piece at a time: a UTF-8
// sequence may be split between two pieces.
class EncodingEvidence {
public:
    void add(std::string_view piece);

    // All bytes added form whole, well-formed UTF-8 sequences.
    bool validUtf8() const { return validUtf8_ && pending_ == 0; }
    bool anyNonAscii() const { return nonAscii_; }
    // Some bytes added form a well-formed UTF-8 sequence of two bytes or more.
    bool anyUtf8Sequence() const { return utf8Sequences_; }

private:
    bool validUtf8_ = true;
    bool nonAscii_ = false;
    bool utf8Sequences_ = false;
    // The bytes of a sequence still expected, and the range the next one must fall in.
    int pending_ = 0;
    unsigned char nextLow_ = 0x80;
    unsigned char nextHigh_ = 0xBF;
    // Whether the sequence in progress so far is well-formed (an 8-bit unit may hold some).
    bool sequenceFine_ = false;
};

// Turns text the user gave in UTF-8 into a unit's encoding. The core decides the encoding; the
// code pages' characters are the locale layer's to know (src/locale). Throws a Refusal of kind
// unencodableCharacter, naming the character, `line` and the encoding, for a character the
// encoding cannot hold.
class FieldEncoder {
public:
    virtual ~FieldEncoder() = default;
    virtual std::string encode(std::string_view utf8, const UnitEncoding &encoding,
                               long line) const = 0;
};

// What all of `bytes`, a whole unit file, say of its encoding (decideUnitEncoding).
UnitEncoding encodingOfUnitBytes(std::string_view bytes, std::string_view codePageSetting);

// The byte-order mark a file starts with, if any.
std::optional<EncodingForm> byteOrderMarkOf(std::string_view start);
std::string_view byteOrderMarkBytes(EncodingForm form);

// The decision, from the byte-order mark the file starts with and the evidence of all its
// bytes. `codePageSetting` is the code page the user or the team named (empty: none):
// - a UTF-8 byte-order mark means UTF-8, a UTF-16 one UTF-16;
// - bytes that are all valid UTF-8 with some non-ASCII mean UTF-8;
// - all-ASCII bytes take the code page named, and UTF-8 when none is;
// - anything else is an 8-bit unit in the code page named, or windows-1252.
UnitEncoding decideUnitEncoding(std::string_view start, const EncodingEvidence &evidence,
                                std::string_view codePageSetting);

// UTF-16 text (after its byte-order mark) as UTF-8; none when the bytes are no UTF-16 (an odd
// count, or a surrogate half without its partner).
std::optional<std::string> utf8FromUtf16(std::string_view bytes, bool bigEndian);
// UTF-8 text as UTF-16 in the byte order asked for; `text` must be valid UTF-8.
std::string utf16FromUtf8(std::string_view text, bool bigEndian);

// The text of a unit file that starts with a UTF-16 byte-order mark (`form`), as UTF-8 without
// the mark. Throws QuillError when the rest is no UTF-16:
// "This file starts with a UTF-16 byte-order mark but holds no UTF-16 text: it is not a
// Pascal text unit".
std::string utf8TextOfUtf16Unit(std::string_view bytes, EncodingForm form);
// The text of a unit file as a read takes it: its bytes, or for a UTF-16 unit its text in UTF-8,
// made in `converted`. Throws as utf8TextOfUtf16Unit does.
std::string_view unitTextOf(std::string_view fileBytes, std::string &converted);
// The bytes of a UTF-16 unit (`form`) whose text is `parts`, in UTF-8: the mark and the text.
std::string utf16UnitOf(std::initializer_list<std::string_view> parts, EncodingForm form);

}  // namespace quill
