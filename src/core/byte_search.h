#pragma once

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quill {

// Where the first byte equal to one of `wanted` stands in the `length` bytes at `bytes`, or
// `length` when none does. One pass instead of a search for each, sixteen bytes a step where
// the processor compares them at once: the readers of lines ask it for every line, and a change
// log can hold a hundred thousand of them.
template <char... wanted>
std::size_t firstOfBytes(const char *bytes, std::size_t length)
{
    std::size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= length; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        __m128i matches = _mm_setzero_si128();
        ((matches = _mm_or_si128(matches, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(wanted)))), ...);
        if (const unsigned found = unsigned(_mm_movemask_epi8(matches)))
            return at + std::size_t(std::countr_zero(found));
    }
#endif
    for (; at < length; ++at) {
        if (((bytes[at] == wanted) || ...))
            return at;
    }
    return length;
}

}  // namespace quill
