#pragma once

#include <string_view>

namespace quill {

// The UTF-8 byte-order mark some editors put at the start of a unit: not part of its first
// line, and kept at the start of the file when the file is written anew.
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace quill
