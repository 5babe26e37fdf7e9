#include "code_page.h"

#include <windows.h>

namespace unit_text::system_code_pages {

namespace {

// The Windows code-page number of a code page's usual name.
std::optional<unsigned> codePageNumber(const std::string &usualName)
{
    if (usualName.starts_with("windows-"))
        return unsigned(std::stoul(usualName.substr(8)));
    if (usualName.starts_with("cp"))
        return unsigned(std::stoul(usualName.substr(2)));
    if (usualName.starts_with("iso-8859-"))
        return 28590 + unsigned(std::stoul(usualName.substr(9)));
    if (usualName == "koi8-r")
        return 20866u;
    if (usualName == "koi8-u")
        return 21866u;
    return std::nullopt;
}

}  // namespace

std::optional<std::array<char32_t, 128>> highHalf(const std::string &usualName)
{
    const std::optional<unsigned> number = codePageNumber(usualName);
    CPINFO info{};
    if (!number || !::IsValidCodePage(*number) || !::GetCPInfo(*number, &info)
        || info.MaxCharSize != 1)
        return std::nullopt;
    const auto charactersOf = [&](unsigned char byte) -> std::optional<wchar_t> {
        const char in = char(byte);
        wchar_t out[4] = {};
        const int length = ::MultiByteToWideChar(*number, MB_ERR_INVALID_CHARS, &in, 1, out, 4);
        if (length != 1)
            return std::nullopt;
        return out[0];
    };
    for (int byte = 0; byte < 0x80; ++byte) {
        if (charactersOf(static_cast<unsigned char>(byte)) != wchar_t(byte))
            return std::nullopt;
    }
    std::array<char32_t, 128> high{};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const auto character = charactersOf(static_cast<unsigned char>(byte));
        // Windows reads an undefined byte of some code pages as the control of its value;
        // that is what this program gives it too.
        high[std::size_t(byte - 0x80)] = character ? char32_t(*character) : 0;
    }
    return high;
}

}  // namespace unit_text::system_code_pages
