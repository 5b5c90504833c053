// Small files whose headers or records ask for far more time or memory than their bytes can
// justify: a text chunk claiming 2 GB, JPEG-2000 pictures and palettes over the kit's limits or
// coded in millions of code-blocks, codestreams cut short, progressive JPEGs (alone and in a
// TIFF strip) of hundreds of empty scans, metafiles that keep the drawing busy, a run-length
// TGA header, an icon directory of thousands of entries. Each is under 100 KB; the
// readers must refuse them (or, for the icon, read a bounded part) at once. Shared by the
// malformed-file tests and the decoder bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

struct HostileFile {
    std::string name;
    uint32_t format;  // KIT_FORMAT_*
    std::vector<uint8_t> bytes;
    bool refused;      // false: a bounded part of it is read
    std::string text;  // part of the error text (or, when not refused, of the notice, if any)
};

std::vector<HostileFile> hostileFiles();

// Small files that are sound and are read whole: flat JPEG-2000 pictures of millions of pixels,
// every pixel 128, some with a component sampled every ninth column.
std::vector<HostileFile> flatJpeg2000Files();

// A grey JP2 of `side` x `side` pixels whose index goes through a palette of `columns` columns
// of `bits` bits (two entries).
std::vector<uint8_t> jp2WithPalette(uint32_t columns, uint32_t side, uint32_t bits);

// A flat JPEG-2000 codestream (every sample 128): one tile, empty packets, lossless coding.
struct FlatCodestream {
    uint32_t width, height, components;
    uint32_t columnStep;                     // every component sampled every this many columns
    uint32_t blockExponent;                  // code-blocks of 2^blockExponent x 2^blockExponent
    uint32_t tileWidth = 0, tileHeight = 0;  // 0: one tile
    // Whole marker segments written into the main header before and after its COD segment, and
    // into the header of each tile-part.
    std::vector<uint8_t> beforeCod = {}, afterCod = {}, inTiles = {};
};
std::vector<uint8_t> flatCodestream(const FlatCodestream& shape);

// A coding style segment as flatCodestream writes its COD (five levels, lossless), with
// code-blocks of 2^blockExponent: COD for every component, or COC for `component`.
std::vector<uint8_t> codSegment(uint32_t blockExponent);
std::vector<uint8_t> cocSegment(uint32_t component, uint32_t blockExponent);

// An EMF of `side` x `side` pixels with one polyline of `points` points that zigzags between
// the canvas corners (across, then diagonally back), drawn with a red pen `penWidth` wide.
std::vector<uint8_t> emfZigzagPolyline(int side, int points, int penWidth);

}  // namespace kittest
