#include "code_page.h"

#include <iconv.h>

#include <cerrno>

namespace unit_text::system_code_pages {

namespace {

// glibc's iconv knows the Windows code pages as "CP1252" and the DOS ones as "CP850"; the ISO
// and KOI8 names are its own.
std::string iconvName(const std::string &usualName)
{
    if (usualName.starts_with("windows-"))
        return "CP" + usualName.substr(8);
    std::string upper;
    for (const char c : usualName)
        upper.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    return upper;
}

class Converter {
public:
    explicit Converter(const std::string &from)
        : handle_(iconv_open("UTF-32LE", from.c_str()))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(handle_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    // Whether a byte asked for so far starts a multi-byte sequence.
    bool sawSequenceStart() const { return startsSequence_; }

    // The characters one byte stands for, as the converter reads it on its own: none when it
    // reads no character from it (an undefined byte, or the first byte of a longer sequence).
    std::optional<std::u32string> charactersOf(unsigned char byte)
    {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {char(byte)};
        char out[16] = {};
        char *inPos = in;
        char *outPos = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        if (iconv(handle_, &inPos, &inLeft, &outPos, &outLeft) == std::size_t(-1)) {
            // EINVAL: the byte starts a sequence of several, as in Shift-JIS or GBK.
            startsSequence_ = startsSequence_ || errno == EINVAL;
            return std::nullopt;
        }
        if (iconv(handle_, nullptr, nullptr, &outPos, &outLeft) == std::size_t(-1))
            return std::nullopt;
        std::u32string characters;
        for (const char *pos = out; pos + 4 <= outPos; pos += 4) {
            const auto b = [&](int i) { return char32_t(static_cast<unsigned char>(pos[i])); };
            characters.push_back(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        }
        return characters;
    }

private:
    iconv_t handle_;
    bool startsSequence_ = false;
};

}  // namespace

std::optional<std::array<char32_t, 128>> highHalf(const std::string &usualName)
{
    Converter converter(iconvName(usualName));
    if (!converter.ok())
        return std::nullopt;
    for (int byte = 0; byte < 0x80; ++byte) {
        const auto characters = converter.charactersOf(static_cast<unsigned char>(byte));
        if (!characters || *characters != std::u32string(1, char32_t(byte)))
            return std::nullopt;
    }
    std::array<char32_t, 128> high{};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const auto characters = converter.charactersOf(static_cast<unsigned char>(byte));
        if (!characters)
            continue;
        // A byte that reads as two characters, or as none, is no single-byte code page's.
        if (characters->size() != 1)
            return std::nullopt;
        high[std::size_t(byte - 0x80)] = (*characters)[0];
    }
    if (converter.sawSequenceStart())
        return std::nullopt;
    return high;
}

}  // namespace unit_text::system_code_pages
