// A 16-bit RGB TIFF as the scanner's 4000-dpi frames are written (uncompressed, 16 bits a
// sample, strips of rows), made with libtiff: the decode tests and the decode bench read it.
#pragma once

#include <cstdint>
#include <string>

namespace kittest {

// Writes a `width` x `height` picture whose samples follow a smooth gradient to `path`; false
// when it cannot be written.
bool writeWideRgbTiff(const std::string& path, uint32_t width, uint32_t height);

}  // namespace kittest
