/*
 * Converts paths to and from UTF-8 through char8_t strings.
 */
#include "system_path.h"

namespace quill {

std::filesystem::path pathOfUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8OfPath(const std::filesystem::path &path)
{
    // Named so that both iterators below come from one string.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace quill
