// Builds BMP files byte by byte for the codec tests, so that every header field can be set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kittest {

struct BmpLayout {
    int32_t width = 1;
    int32_t height = 1;  // negative: top-down rows
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t colorsUsed = 0;                      // written as given
    std::vector<std::array<uint8_t, 4>> palette;  // B, G, R, reserved
    std::array<uint32_t, 4> masks{};  // written after a 40-byte header when compression 3
    std::vector<uint8_t> pixels;      // the pixel block as stored
};

std::vector<uint8_t> bmpFile(const BmpLayout& layout);

// Overwrites four little-endian bytes at `offset`.
void putLe32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

}  // namespace kittest
