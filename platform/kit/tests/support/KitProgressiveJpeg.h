// Progressive JPEG pictures whose scans cost far more work than their bytes: a flat grey
// picture (every sample 128) whose DC scan is followed by any number of AC scans that each pass
// over every block and change nothing (a few end-of-band runs a scan). Written by hand: libjpeg's
// encoder would itself make a pass over the picture for every scan.
#pragma once

#include <cstdint>
#include <vector>

namespace kittest {

// A baseline-huffman progressive grey JPEG of `width` x `height`: one DC scan, then `acScans`
// AC scans (at most 63 x 14), each coefficient's successive approximation going from bit 13 (or
// fewer) down to bit 0 as libjpeg checks it. A valid file: every decoder reads it as flat 128.
std::vector<uint8_t> flatProgressiveJpeg(uint32_t width, uint32_t height, uint32_t acScans);

// A little-endian TIFF of one 8-bit grey strip (or, with `tiled`, one tile, the picture's sides
// then multiples of 16) compressed as JPEG (Compression 7), whose data are `jpeg`.
std::vector<uint8_t> tiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                     uint32_t height, bool tiled = false);

}  // namespace kittest
