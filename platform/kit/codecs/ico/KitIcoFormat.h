// Private layout of the icon and cursor codec: the 6-byte header, the 16-byte directory entries
// and the bitmap-style entry (an info header whose height counts the colour and the AND mask).
#pragma once

#include <cstdint>

namespace ico {

constexpr uint32_t kHeaderSize = 6;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxSide = 256;
// Entries read from one file: a directory may list up to 65535, each of which would become a
// document of its own.
constexpr uint32_t kMaxEntries = 256;
enum ResourceType : uint16_t { kIcon = 1, kCursor = 2 };

// Bytes per row of `width` pixels of `bits` each, padded to 32 bits.
inline uint64_t stride(uint64_t width, uint32_t bits) {
    return ((width * bits + 31) / 32) * 4;
}

}  // namespace ico
