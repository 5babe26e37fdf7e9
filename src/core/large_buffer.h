#pragma once

#include <cstddef>
#include <string>

namespace quill {

// Gives `text` room for `bytes` bytes in all and, when that room is large, asks the system to
// back it with huge pages. A whole unit of tens of megabytes otherwise costs a page fault for
// every 4 KiB on its first touch, which on some machines takes longer than reading the unit from
// disk. Where the system gives no huge pages this is a plain reserve().
void reserveLarge(std::string &text, std::size_t bytes);

}  // namespace quill
