// Hand-made and damaged files of the kit's codec tests: TIFF directories built entry by entry,
// PNG chunk checksums, and small files whose headers promise far more than they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kittest {

// One entry of a little-endian TIFF directory whose value fits in four bytes.
struct TiffEntry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A little-endian TIFF with one directory of `entries`, followed by `pixels`; tag 273 (strip
// offset) is pointed at the pixels.
std::vector<uint8_t> buildTiff(std::vector<TiffEntry> entries, const std::vector<uint8_t>& pixels);
// An uncompressed 8-bit grey TIFF in one strip of `stripBytes` bytes, holding width x height
// bytes modulo 4096 of pixels.
std::vector<uint8_t> greyTiff(uint32_t width, uint32_t height, uint32_t stripBytes);

// Recomputes the CRC of every chunk after the signature, as far as the lengths allow.
void fixPngCrcs(std::vector<uint8_t>& png);
// 41 bytes: signature, a header for a `width` x `height` interlaced RGBA picture and the start
// of a data chunk.
std::vector<uint8_t> pngPromisingHugePicture(uint32_t width, uint32_t height);

// 41 bytes: signature, the header of a 1 x 1 grey picture and the head of a `type` chunk that
// claims `claimed` bytes.
std::vector<uint8_t> pngChunkClaiming(const char* type, uint32_t claimed);
// A whole 1 x 1 grey PNG whose compressed `type` chunk (zTXt or iTXt, keyword "Comment") holds
// `textBytes` letters, a text far larger than its chunk.
std::vector<uint8_t> pngCompressedTextBomb(const char* type, size_t textBytes);
// A 1 x 1 grey picture (sample 0x80) with a `type` chunk holding `data` before its pixels.
std::vector<uint8_t> pngWithChunk(const char* type, const std::vector<uint8_t>& data);

// A GIF89a of a `screen` x `screen` white canvas and `frames` black one-pixel images in the
// top left corner, each to be replaced by what was there before it (disposal method 3).
std::vector<uint8_t> gifRestorePreviousFrames(uint16_t screen, int frames);

}  // namespace kittest
