// The work a JPEG's scans ask of the decoder, counted in block passes: each scan passes over
// every block of the components it codes, and a progressive picture may have any number of
// scans, each a few bytes when its pass changes nothing. The kit's JPEG reader walks the markers
// of a file before libjpeg reads it (up to 64 MB) and counts the scans as libjpeg reads them; the
// TIFF reader walks the markers of each JPEG strip or tile before libtiff decodes it.
//
// What a pass costs depends on the scan, as libjpeg decodes it (measured with empty scans over a
// 4000 x 4000 picture): a DC scan, and a first scan of any band of AC coefficients (whose
// end-of-band runs step over the blocks), cost about 5 to 10 ns a block; a refinement scan of AC
// coefficients tests each coefficient of its band for a correction bit, even in an end-of-band
// run: about 2.5 times a first scan for one coefficient, 6.5 times for all 63. A scan is weighed
// in sixteenths of a first scan's pass (kJpegFirstScanWork); its refinement of AC coefficients
// weighs kJpegRefineScanWork and one more a coefficient of its band.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint64_t kJpegFirstScanWork = 16;
constexpr uint64_t kJpegRefineScanWork = 40;

// The work of one block of a scan of the coefficients `ss` to `se` whose successive
// approximation refines bit `al` of `ah` (`ah` 0: a first scan, or a sequential one).
uint64_t kitJpegScanBlockWork(uint32_t ss, uint32_t se, uint32_t ah);

// The scans are refused once their work passes both kJpegMaxPassesPerBlock passes over the
// picture's blocks and kJpegWorkFloor block passes, about a second of decoding. Encoders'
// scripts pass over each block far less often (libjpeg's own: 14 weighed passes over a grey
// picture; cjpeg's one AC band a scan over the luma: 43; one coefficient a scan and one
// refinement of each: 225), and any script at all (at most about 2200 passes: each coefficient
// alone, refined bit by bit from bit 13) is read on a picture of up to 55 000 blocks. The flat
// 8000 x 8000 picture of 300 empty scans of one coefficient each, which takes libjpeg 6 s (724
// passes), is refused.
constexpr uint64_t kJpegMaxPassesPerBlock = 256;
constexpr uint64_t kJpegWorkFloor = 120'000'000;

struct KitJpegWork {
    uint64_t pictureBlocks = 0;  // of every component, as coded with its sampling
    uint64_t work = 0;           // of the scans counted so far, in kJpegFirstScanWork a block pass
    uint64_t scans = 0;
    // The largest frame a stream may have: a TIFF's strip or tile, which libtiff refuses a
    // frame to exceed. A frame header is counted within it, so that the header of a strip not
    // yet decoded cannot raise the limit beyond what that strip could be.
    uint32_t frameWidthCap = UINT32_MAX, frameHeightCap = UINT32_MAX;

    // Counts a scan over `blocks` blocks of `blockWork` each (kitJpegScanBlockWork); false once
    // the scans' work passes the limit.
    bool addScan(uint64_t blocks, uint64_t blockWork);
    // The work the scans may have, in block passes.
    uint64_t limitPasses() const;
    // Why the scans counted so far are refused, in words.
    std::string refusal() const;
};

// The blocks of a component of a picture `width` x `height` whose sampling factors are
// `h` x `v` of the largest `maxH` x `maxV`, as libjpeg codes them.
uint64_t kitJpegComponentBlocks(uint32_t width, uint32_t height, uint32_t h, uint32_t v,
                                uint32_t maxH, uint32_t maxV);

// Walks the markers of the JPEG stream `data` (frame header and scan headers; the coded data
// are stepped over) and counts its scans' work. "" when the scans stay within the limit (or
// the stream is damaged before they pass it: the decoder refuses the damage), else why not.
// `walked`, when given, is set to the bytes of `data` the walk went over.
std::string kitJpegStreamWorkRefusal(const uint8_t* data, size_t size, size_t* walked = nullptr);
// The same, adding to `work` what the streams walked before it counted: the strips or tiles of
// one picture share one limit.
std::string kitJpegStreamWorkRefusal(const uint8_t* data, size_t size, KitJpegWork& work,
                                     size_t* walked = nullptr);
