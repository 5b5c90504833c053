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

// A component of the frame: its identifier and its sampling factors (horizontal in the high
// nibble), and a scan of one component, named by its identifier: coefficients `ss` to `se`,
// successive approximation from bit `ah` to bit `al`.
struct JpegComponent {
    uint8_t id, sampling;
};
struct JpegScan {
    uint8_t id, ss, se, ah, al;
};
// A flat progressive JPEG of `width` x `height` (every sample 128 in every component) whose
// frame names `components` and whose scans are `scans`, each of one component as libjpeg finds
// it: the first the frame names with the scan's identifier. A DC scan codes a difference of 0 a
// block, an AC scan end-of-band runs.
std::vector<uint8_t> flatProgressiveJpeg(uint32_t width, uint32_t height,
                                         const std::vector<JpegComponent>& components,
                                         const std::vector<JpegScan>& scans);

// A little-endian TIFF of one 8-bit grey strip (or, with `tiled`, one tile, the picture's sides
// then multiples of 16) compressed as JPEG (Compression 7), whose data are `jpeg`.
std::vector<uint8_t> tiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                     uint32_t height, bool tiled = false);
// A little-endian TIFF of one YCbCr strip (three 8-bit samples, YCbCrSubsampling `subsampling`
// both ways) compressed as JPEG, whose data are `jpeg`.
std::vector<uint8_t> ycbcrTiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                          uint32_t height, uint16_t subsampling);

}  // namespace kittest
