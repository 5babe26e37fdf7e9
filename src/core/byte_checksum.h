#pragma once

#include <cstdint>
#include <string_view>

namespace quill {

// A 64-bit checksum of the bytes, read as fast as memory gives them: the journal's sums of the
// blocks it names, and the saved view's sum of its body. Any change of the bytes changes it but
// for a chance of one in 2^64. The same bytes give the same sum in one build family only.
std::uint64_t checksum64(std::string_view bytes);

}  // namespace quill
