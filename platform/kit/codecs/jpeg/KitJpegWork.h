// The work a JPEG's scans ask of the decoder, counted in block passes: each scan passes over
// every block of the components it codes, and a progressive picture may have any number of
// scans, each a few bytes when its pass changes nothing. The kit's JPEG reader walks the markers
// of a file before libjpeg reads it (up to 64 MB) and counts the scans as libjpeg reads them; the
// TIFF reader walks the markers of each JPEG strip or tile before libtiff decodes it.
//
// What a pass costs depends on the scan, as libjpeg decodes it (measured with empty scans over
// flat 4000 x 4000 and 8000 x 8000 grey pictures, whose coefficients no longer fit the caches):
// a first scan of a band of AC coefficients, whose end-of-band runs step over the blocks, and a
// first DC scan cost about 4 to 5 ns a block. A refinement of AC coefficients tests each
// coefficient of its band for a correction bit, even in an end-of-band run, touching every
// block: 2.6 to 4 times a first scan for one coefficient, 6 to 7.5 times for all 63; a
// refinement of DC coefficients reads a bit of every block: up to 4.7 times. Arithmetic coding
// decodes every decision through its adaptive coder: 1.3 to 2 times Huffman coding's cost for
// the same scan. A scan is weighed in sixteenths of a first Huffman scan's pass
// (kJpegFirstScanWork) a block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint64_t kJpegFirstScanWork = 16;
constexpr uint64_t kJpegRefineDcWork = 64;
// A refinement of AC coefficients: this, and one more a coefficient of its band.
constexpr uint64_t kJpegRefineAcWork = 60;
// The factor of an arithmetic-coded scan.
constexpr uint64_t kJpegArithmeticFactor = 2;

// The work of one block of a scan of the coefficients `ss` to `se` whose successive
// approximation refines bit `al` of `ah` (`ah` 0: a first scan, or a sequential one), coded
// with `arithmetic` coding or Huffman's.
uint64_t kitJpegScanBlockWork(uint32_t ss, uint32_t se, uint32_t ah, bool arithmetic);

// Each component of the picture may have its scans weigh kJpegMaxPassesPerBlock passes over
// its own blocks: every pass a script allows may be spent on one component, whose blocks are
// then all the work costs. The scans are refused once one component's work passes that and all
// the scans' work passes kJpegWorkFloor block passes, about a second of decoding. Encoders'
// scripts pass over a component's blocks far less often (libjpeg's own: 22 weighed passes over
// the luma, 45 arithmetic-coded; cjpeg's one AC band a scan over the luma: 64), and any script
// at all is read on a small picture. The flat 8000 x 8000 picture of 300 empty scans of one
// coefficient each, which takes libjpeg 6 s, is refused; so is a script of refinements of one
// coefficient over the luma alone, arithmetic-coded, which libjpeg takes 13 s to decode.
constexpr uint64_t kJpegMaxPassesPerBlock = 256;
constexpr uint64_t kJpegWorkFloor = 120'000'000;
// libjpeg decodes a frame of at most this many components.
constexpr size_t kJpegMaxComponents = 10;

struct KitJpegWork {
    uint64_t pictureBlocks = 0;  // of every component, as coded with its sampling
    uint64_t work = 0;           // of the scans counted so far, in kJpegFirstScanWork a block pass
    uint64_t scans = 0;
    // Of each component, by its place in the frame: its blocks (of every strip or tile whose
    // frame was walked) and the work of the scans over them.
    std::array<uint64_t, kJpegMaxComponents> blocks{}, componentWork{};
    size_t heaviest = 0;  // the component whose work passed the limit
    // The largest frame a stream may have: a TIFF's strip or tile, which libtiff refuses a
    // frame to exceed. A frame header is counted within it, so that the header of a strip not
    // yet decoded cannot raise the limit beyond what that strip could be.
    uint32_t frameWidthCap = UINT32_MAX, frameHeightCap = UINT32_MAX;

    // Counts `blocks` more blocks of the frame's component `component`.
    void addBlocks(size_t component, uint64_t blocks);
    // Counts a scan over the components `components` (places in the frame, `count` of them),
    // `blocks[i]` blocks of each, of `blockWork` a block (kitJpegScanBlockWork); false once the
    // scans' work passes the limit.
    bool addScan(size_t count, const size_t* components, const uint64_t* blocks,
                 uint64_t blockWork);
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
