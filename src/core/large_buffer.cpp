#include "large_buffer.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace quill {

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;

}  // namespace

void reserveLarge(std::string &text, std::size_t bytes)
{
    const bool freshRoom = bytes > text.capacity();
    text.reserve(bytes);
    if (!freshRoom || text.capacity() < 2 * hugePage)
        return;
    // Only the whole pages inside the new room, which its first touch has not faulted in yet
    // beyond the bytes already copied there.
    const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t first = (begin + pageSize - 1) / pageSize * pageSize;
    const std::uintptr_t last = (begin + text.capacity()) / pageSize * pageSize;
    if (last > first)
        ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace quill
