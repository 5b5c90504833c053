// The work a JPEG's scans ask of the decoder, counted in blocks: each scan passes over every
// block of the components it codes, and a progressive picture may have any number of scans,
// each a few bytes when its pass changes nothing. The kit's JPEG reader walks the markers of a
// file before libjpeg reads it (up to 64 MB) and counts the scans as libjpeg reads them; the
// TIFF reader walks the markers of each JPEG strip or tile before libtiff decodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Ordinary encoders' progressive scripts have at most about a dozen scans, and so pass over
// each block at most that often (libjpeg's: 6 passes over a grey picture, 4.7 to 5.3 over a
// colour one). Scans that pass over the picture's blocks more often than this are refused.
constexpr uint64_t kJpegMaxPassesPerBlock = 30;

struct KitJpegWork {
    uint64_t pictureBlocks = 0;  // of every component, as coded with its sampling
    uint64_t passedBlocks = 0;   // blocks the scans counted so far pass over
    uint64_t scans = 0;

    // Counts a scan over `blocks` blocks; false once the scans pass over the picture's blocks
    // more than kJpegMaxPassesPerBlock times.
    bool addScan(uint64_t blocks);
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
