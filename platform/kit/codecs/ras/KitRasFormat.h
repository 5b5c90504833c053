// Private layout of the Sun raster codec: the 32-byte big-endian header.
#pragma once

#include <cstdint>

namespace ras {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kHeaderSize = 32;
constexpr uint8_t kRunEscape = 0x80;

enum Type : uint32_t { kOld = 0, kStandard = 1, kByteEncoded = 2, kRgbOrder = 3 };
enum MapType : uint32_t { kNoMap = 0, kRgbMap = 1, kRawMap = 2 };

struct Header {
    uint32_t width = 0, height = 0, depth = 0, length = 0, type = 0, mapType = 0, mapLength = 0;
    // Rows are padded to 16 bits.
    uint64_t rowBytes() const { return ((uint64_t(width) * depth + 15) / 16) * 2; }
};

}  // namespace ras
