/*
 * Reserves string room, backed by huge pages when large.
 */
#include "large_buffer.h"

#include "platform.h"

namespace quill {

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;

}  // namespace

void reserveLarge(std::string &text, std::size_t bytes)
{
    const bool freshRoom = bytes > text.capacity();
    text.reserve(bytes);
    // Any 4 MiB range holds a whole aligned 2 MiB page, wherever it starts.
    if (freshRoom && text.capacity() >= 2 * hugePage)
        platform::askForHugePages(text.data(), text.capacity());
}

}  // namespace quill
