#pragma once

#include "utf8_text.h"

#include "code_page.h"
#include "quill_error.h"
#include "unit_encoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace unit_text {

// Turns the text of a unit's fields and lines between the encoding the core decided for the
// unit and the UTF-16 of the window or the UTF-8 of the terminal. Decoding never fails and
// encodes back to the same bytes:
// - in a UTF-8 unit (and a UTF-16 one, whose text the core holds in UTF-8) a byte that is no
//   part of valid UTF-8 reads as the lone surrogate U+DC80 to U+DCFF of its value;
// - in a code page, an undefined byte reads as the character CodePage gives it.
// Encoding refuses a character the encoding cannot hold before anything is written.
class UnitCodec {
public:
    // Throws quill::QuillError for a code page the system has no converter for:
    // "The code page "<name>" is not known here: ..." (see unknownCodePageText).
    explicit UnitCodec(const quill::UnitEncoding &encoding);

    const quill::UnitEncoding &encoding() const { return encoding_; }

    std::u16string decode(std::string_view bytes) const;
    // Throws quill::Refusal (unencodableCharacter) naming the character, `line` (when not 0)
    // and the encoding.
    std::string encode(std::u16string_view text, long line = 0) const;

    // The bytes as UTF-8 for printing: a byte that reads as a lone surrogate shows as U+FFFD.
    std::string toUtf8(std::string_view bytes) const;
    // UTF-8 text given by the user (an argument, a settings file) in the unit's encoding; bytes
    // that are no valid UTF-8 are refused as characters are.
    std::string fromUtf8(std::string_view utf8, long line = 0) const;

private:
    quill::UnitEncoding encoding_;
    std::optional<CodePage> codePage_;
};

// The FieldEncoder the core's adopt is given: UnitCodec for each encoding asked for.
class UnitFieldEncoder : public quill::FieldEncoder {
public:
    std::string encode(std::string_view utf8, const quill::UnitEncoding &encoding,
                       long line) const override;
};

// "The code page "<name>" is not known here: quillmark-cli writes the single-byte code pages
// over ASCII (windows-1250 to windows-1258, ...)".
std::string unknownCodePageText(std::string_view name);

// The failure for a code page this system has no converter for (FailureKind::unknownCodePage).
quill::QuillError unknownCodePage(std::string_view name);

// Whether `name` names a code page UnitCodec can use.
bool isKnownCodePage(std::string_view name);

// Text in UTF-16 as UTF-8, and back (utf8_text.h, the one conversion).
using quill::utf16Of;
using quill::utf8Of;

}  // namespace unit_text
