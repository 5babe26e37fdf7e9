#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace unit_text {

// A single-byte code page whose first 128 bytes are ASCII, as the 8-bit encodings of Pascal
// sources are (windows-1250 to windows-1258, the ISO-8859 family, KOI8, the DOS code pages).
// Its characters come from the system's converter: iconv on Linux, the code-page API on
// Windows. A byte the code page leaves undefined reads as a character of its own that turns
// back into that byte (the C1 control or Latin-1 letter of the same value when the code page has
// no other byte for it, a private-use character otherwise), so that every byte sequence
// decodes and encodes back unchanged.
class CodePage {
public:
    // The code page named, case-insensitively: "windows-1252" (also "cp1252"), "iso-8859-2",
    // "koi8-r", "cp850" and the like. None for a name the system has no converter for, and for
    // multi-byte or non-ASCII code pages (Shift-JIS, GBK, EBCDIC): their bytes can stand for
    // the quotes and braces the code guard reads.
    static std::optional<CodePage> named(std::string_view name);

    // The name in its usual form: "windows-1252", "iso-8859-2", "koi8-r", "cp850".
    const std::string &name() const { return name_; }

    char32_t decode(unsigned char byte) const
    {
        return byte < 0x80 ? char32_t(byte) : high_[byte - 0x80];
    }
    std::optional<unsigned char> encode(char32_t code) const;

private:
    std::string name_;
    std::array<char32_t, 128> high_{};
    std::unordered_map<char32_t, unsigned char> bytes_;
};

namespace system_code_pages {

// The characters the system's converter gives bytes 0x80 to 0xFF of the code page with that
// usual name, 0 for a byte it leaves undefined; none when the system has no such converter or
// the code page is not a single-byte one over ASCII. (code_page_iconv.cpp, code_page_windows.cpp)
std::optional<std::array<char32_t, 128>> highHalf(const std::string &usualName);

}  // namespace system_code_pages

}  // namespace unit_text
