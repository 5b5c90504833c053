// Progressive JPEG pictures whose scans cost far more work than their bytes: a flat grey
// picture (every sample 128) whose DC scan is followed by any number of AC scans that each pass
// over every block and change nothing (a few end-of-band runs a scan). Written by hand: libjpeg's
// encoder would itself make a pass over the picture for every scan.
#pragma once

#include <cstddef>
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

// A DC scan of each component named in `dcIds`, then scans of single AC coefficients of the
// component `id` alone, from the 63rd down, each refined bit by bit from bit 10, up to `total`
// scans: a script that passes over one component's blocks hundreds of times.
std::vector<JpegScan> refinedCoefficientScans(const std::vector<uint8_t>& dcIds, uint8_t id,
                                              size_t total);

// The same picture arithmetic-coded, written from libjpeg's own encoder: a frame of
// `components` (identifiers 1, 2 ...; one or three make grey and YCbCr, four CMYK), restart
// intervals of `restartBlocks` blocks, which must divide the blocks of every component. Each
// interval of a scan over flat blocks codes the same decisions from fresh statistics, so libjpeg
// encodes one interval of each kind of scan (a first or a refining scan, of DC or of AC) of each
// component over a picture one interval long, and the picture's scans repeat it: an 8000 x 8000
// picture of hundreds of scans is made in milliseconds.
std::vector<uint8_t> arithmeticProgressiveJpeg(uint32_t width, uint32_t height,
                                               const std::vector<JpegComponent>& components,
                                               const std::vector<JpegScan>& scans,
                                               uint32_t restartBlocks);

// A little-endian TIFF of one 8-bit grey strip (or, with `tiled`, one tile, the picture's sides
// then multiples of 16) compressed as JPEG (Compression 7), whose data are `jpeg`.
std::vector<uint8_t> tiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                     uint32_t height, bool tiled = false);
// A little-endian TIFF of one YCbCr strip (three 8-bit samples, YCbCrSubsampling `subsampling`
// both ways) compressed as JPEG, whose data are `jpeg`.
std::vector<uint8_t> ycbcrTiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                          uint32_t height, uint16_t subsampling);

}  // namespace kittest
