// The BMP layout of the library's image files: 14-byte file header, 40-byte info header,
// palette of blue, green, red, 0 entries for 8-bit files, rows padded to 4 bytes, bottom row
// first unless the height is negative. All fields little-endian.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class AnImage;

struct BmpHeader {
    std::uint32_t fileSize = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 8;
    std::uint32_t compression = 0;
    std::uint32_t dataSize = 0;
    std::int32_t xPelsPerMeter = 2176;
    std::int32_t yPelsPerMeter = 1632;
    std::uint32_t coloursUsed = 0;
    std::uint32_t importantColours = 0;
};

constexpr std::size_t kBmpHeadersBytes = 54;       // file header and 40-byte info header
constexpr std::uint32_t kBmpPaletteOffset = 1078;  // 54 + 256 palette entries of 4 bytes

std::array<unsigned char, kBmpHeadersBytes> encodeBmpHeader(const BmpHeader& h);

// Bytes of one stored row of `width` pixels of `bytesPerPixel` bytes, rounded up to 4.
std::size_t bmpRowLength(int width, int bytesPerPixel);

// Whole-file read side over a descriptor; every read is checked.
class BmpInput {
  public:
    explicit BmpInput(const char* path);
    ~BmpInput();
    BmpInput(const BmpInput&) = delete;
    BmpInput& operator=(const BmpInput&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool readExact(void* bytes, std::size_t n);
    bool seek(off_t position);
    off_t size() const { return size_; }
    // Reads both headers at offset 0 and requires 'B','M'.
    bool readHeader(BmpHeader& h);

  private:
    int fd_ = -1;
    off_t size_ = 0;
};

// Header fields every reader relies on: info header of at least 40 bytes, width >= 1, a
// height other than 0 and INT_MIN.
bool bmpGeometryValid(const BmpHeader& h);

// Palette of at most 256 entries; entries at or beyond `count` stay black.
struct BmpPalette {
    int count = 0;
    std::array<unsigned char, 256> red{};
    std::array<unsigned char, 256> green{};
    std::array<unsigned char, 256> blue{};
    bool grey = true;  // every one of the count entries has red = green = blue
};

// Skips the info header beyond 40 bytes and reads `colours used` entries (256 when 0);
// refuses a count above 256.
bool readBmpPalette(BmpInput& in, const BmpHeader& h, BmpPalette& palette);

// Makes the ByteImage (grey palette) or RGBImage (colour palette) of width x |height| that an
// 8-bit reader fills; NULL when the size is refused or cannot be allocated.
AnImage* makePaletteImage(const BmpHeader& h, const BmpPalette& palette);

// Paints palette entry `index` at (x, y): blue as grey for a grey palette, else red, green, blue.
void paintPaletteEntry(AnImage* image, const BmpPalette& palette, bool grey, int x, int y,
                       unsigned char index);

// 256 palette entries as written: entry i from the three tables for i < count, else (i, i, i).
std::vector<unsigned char> encodeBmpPalette(const BmpPalette& palette);
