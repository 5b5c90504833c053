// Colour TIFFs whose whole picture is one strip, as scanner and layout programs write them,
// made with libtiff: libtiff's RGBA interface reads these, and a reader that decodes the strip
// again for each band of rows pays for the picture many times over. The decode tests and the
// decode bench read them.
#pragma once

#include <cstdint>
#include <string>

namespace kittest {

// A flat CMYK picture (8 bits a sample, cyan 40, black 20) in one deflate strip; false when it
// cannot be written. 4000 x 4000 takes about 62 KB.
bool writeFlatCmykStripTiff(const std::string& path, uint32_t width, uint32_t height);

// A photo-like RGB picture (smooth waves and noise) in one strip of baseline JPEG, quality 90,
// stored as YCbCr with 2 x 2 chroma subsampling; false when it cannot be written. 4000 x 4000
// takes about 4 MB.
bool writeJpegPhotoStripTiff(const std::string& path, uint32_t width, uint32_t height);

}  // namespace kittest
