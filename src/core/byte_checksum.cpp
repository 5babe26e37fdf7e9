#include "byte_checksum.h"

#include <bit>
#include <cstring>

#ifndef _WIN32
#include <xxhash.h>
#endif

namespace quill {

#ifdef _WIN32
namespace {

std::uint64_t rotateLeft(std::uint64_t value, int bits)
{
    return value << bits | value >> (64 - bits);
}

// Eight bytes as a little-endian number, so that a journal reads the same on any machine.
std::uint64_t wordAt(const char *bytes)
{
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}

}  // namespace

// MinGW has no libxxhash: this build keeps its own sum, four lanes of 64-bit words side by side.
// A journal is only ever read on the machine and build family that wrote it.
std::uint64_t checksum64(std::string_view bytes)
{
    constexpr std::uint64_t prime1 = 0x9E3779B185EBCA87u;
    constexpr std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Fu;
    constexpr std::uint64_t prime3 = 0x165667B19E3779F9u;
    const auto round = [](std::uint64_t lane, std::uint64_t word) {
        return rotateLeft(lane + word * prime2, 31) * prime1;
    };
    std::uint64_t lanes[4] = {prime1 + prime2, prime2, 0, 0 - prime1};
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    for (; end - at >= 32; at += 32) {
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = round(lanes[lane], wordAt(at + 8 * lane));
    }
    std::uint64_t hash = std::uint64_t(bytes.size()) * prime3;
    for (const std::uint64_t lane : lanes)
        hash = rotateLeft(hash ^ round(0, lane), 27) * prime1 + prime3;
    for (; end - at >= 8; at += 8)
        hash = rotateLeft(hash ^ round(0, wordAt(at)), 27) * prime1 + prime3;
    for (; at < end; ++at)
        hash = rotateLeft(hash ^ (std::uint64_t(static_cast<unsigned char>(*at)) * prime3), 11)
               * prime1;
    hash ^= hash >> 33;
    hash *= prime2;
    hash ^= hash >> 29;
    hash *= prime3;
    return hash ^ (hash >> 32);
}
#else
// xxHash's XXH3, as fast as memory is read.
std::uint64_t checksum64(std::string_view bytes)
{
    return XXH3_64bits(bytes.data(), bytes.size());
}
#endif

}  // namespace quill
