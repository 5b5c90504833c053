// Writing side of the BMP layout shared by the uncompressed and RLE8 writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "inpaint/model/files/BmpFormat.h"

class AnImage;
class ColorPaletteEvaluator;

// Row geometry of an image stored with `bytesPerPixel` bytes per pixel; valid() when the image
// exists and the whole file (headers, palette, pixel data) fits the 32-bit size fields.
class BmpRows {
  public:
    BmpRows(AnImage* image, int bytesPerPixel);
    bool valid() const { return valid_; }
    std::size_t rowLength() const { return rowLength_; }
    std::uint32_t dataSize() const { return static_cast<std::uint32_t>(dataSize_); }
    int height() const { return height_; }

  private:
    bool valid_ = false;
    std::size_t rowLength_ = 0;
    std::size_t dataSize_ = 0;
    int height_ = 0;
};

// Writes headers, palette and the rows, bottom row first: fillRow(row, y) fills the pixel bytes
// of image row y in a buffer of rowLength zero bytes (the padding stays 0). True when the file
// was written whole.
bool writeBmpFile(const char* path, const BmpHeader& header,
                  const std::vector<unsigned char>& palette, const BmpRows& rows,
                  const std::function<void(unsigned char*, int)>& fillRow);

// Uncompressed 8-bit file with the given 256-entry palette; indexOf(x, y) is the pixel's byte.
bool writeBmp8(const char* path, AnImage* image, const std::vector<unsigned char>& palette,
               const std::function<unsigned char(int, int)>& indexOf);

// 8-bit RLE8 file (compression 1) of the image's size with the given palette and encoded data.
bool writeBmpRle8(const char* path, AnImage* image, const std::vector<unsigned char>& palette,
                  const unsigned char* encoded, std::size_t length);

// 256 entries of the grey ramp (i, i, i, 0).
std::vector<unsigned char> greyRampPalette();

// The evaluator's colours as entries 0 .. entryCount-1, the grey ramp after them.
std::vector<unsigned char> evaluatorPalette(ColorPaletteEvaluator& evaluator);
