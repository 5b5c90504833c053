// Private layout helpers of the BMP codec: the headers as read from or written to the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

namespace bmp {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;  // OS/2 1.x header: 16-bit sizes, 3-byte colours
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxHeaderSize = 124;  // largest known (version 5) header

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// The fields of a bitmap info header that the decoder uses.
struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: rows stored top-down
    uint32_t planes = 0;
    uint32_t bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha (bit fields)
    bool hasAlphaMask = false;
};

inline uint16_t readLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void putLe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void putLe32(std::vector<uint8_t>& out, uint32_t value) {
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

// Whether a header of `size` bytes is one the reader knows: a core header, or an info header of
// 40 bytes up to the largest known.
bool knownHeaderSize(uint32_t size);
// Sets the fields of `header` from the header bytes `b` (`header.headerSize` bytes, its size
// field included).
void decodeHeaderFields(const uint8_t* b, DibHeader& header);
// What the reader refuses in the header's depth, compression, size and palette count, in its
// words; "" when nothing.
std::string headerFault(const DibHeader& header);
// Bytes of the colour table the reader reads, and of the rows of an uncompressed picture.
uint64_t colorTableBytes(const DibHeader& header);
uint64_t pixelBlockBytes(const DibHeader& header);

// Reads the info header and any bit-field masks that follow it into `header`, adding the
// bytes read to `bytesRead`; false with the last-error text set.
bool readDibHeader(KitImage& image, KitFile& file, DibHeader& header, uint64_t& bytesRead);
// Creates the image at the header's size and reads the colour table into its palette.
bool readColorTable(KitImage& image, KitFile& file, const DibHeader& header, uint64_t& bytesRead);
// Decodes the pixel block that starts at the file's current position.
bool readPixels(KitImage& image, KitFile& file, const DibHeader& header);
bool readRlePixels(KitImage& image, KitFile& file, const DibHeader& header);

// The info header, colour table and pixel size that the encoder writes.
std::vector<uint8_t> makeDibHeader(const KitImage& image);
bool writeDib(KitImage& image, KitFile& file, const std::vector<uint8_t>& header);

// Sets the "Cancelled" text when the escape value asks to stop.
bool cancelled(KitImage& image);

}  // namespace bmp
