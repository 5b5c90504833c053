// Private layout of the PCX codec: the 128-byte header and the 769-byte end palette.
#pragma once

#include <cstdint>

namespace pcx {

constexpr uint32_t kHeaderSize = 128;
constexpr uint32_t kEndPaletteSize = 769;  // marker 12, then 256 × R, G, B
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kEndPaletteMarker = 12;

struct Header {
    uint8_t version = 0;
    uint8_t encoding = 0;
    uint8_t bitsPerPixel = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t xDpi = 0;
    uint16_t yDpi = 0;
    const uint8_t* colormap = nullptr;  // 16 × R, G, B inside the header
    uint8_t planes = 0;
    uint16_t bytesPerLine = 0;
};

}  // namespace pcx
