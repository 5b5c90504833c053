// Private layout of the TGA codec: the 18-byte header and the 2.0 footer.
#pragma once

#include <cstdint>

namespace tga {

constexpr uint32_t kHeaderSize = 18;
constexpr uint32_t kFooterSize = 26;
constexpr char kSignature[] = "TRUEVISION-XFILE.";

enum ImageType : uint8_t {
    kMapped = 1,
    kTrueColor = 2,
    kGrey = 3,
    kRleMapped = 9,
    kRleTrueColor = 10,
    kRleGrey = 11
};

// Descriptor bits: attribute (alpha) bit count, right-to-left columns, top-down rows.
constexpr uint8_t kAttributeBits = 0x0F;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopDown = 0x20;
constexpr uint8_t kReservedBits = 0xC0;

struct Header {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelBits = 0;
    uint8_t descriptor = 0;

    bool rle() const { return imageType >= kRleMapped; }
    uint8_t baseType() const { return rle() ? imageType - 8 : imageType; }
    uint32_t pixelBytes() const { return (pixelBits + 7) / 8; }
    uint32_t mapBytes() const { return mapLength * ((mapEntryBits + 7) / 8); }
};

}  // namespace tga
