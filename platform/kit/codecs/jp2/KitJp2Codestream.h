// What a JPEG-2000 codestream's marker segments imply before the decoder reads anything: the
// picture, its tiles and components from SIZ; the bookkeeping the decoder's header reader keeps
// for every tile; the code-blocks and precincts of each tile (from the picture and tile size,
// the components' sampling, and each tile's coding style: resolution levels, code-block and
// precinct sizes); and whether a tile-part or the codestream ends before the data it announces.
// A header the walk cannot step through is damage, said in words, never a count of nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/kit/KitFile.h"

namespace jp2 {

// Memory the decoder spends on each code-block and on each precinct of a band before it decodes a
// pixel (measured with libopenjp2 2.5 on flat 4000 x 4000 pictures coded in 4 x 4 code-blocks,
// and in 4 x 4 code-blocks each in its own precinct). The decoder keeps them for one tile at a
// time, reusing them for the next.
constexpr uint64_t kBytesPerCodeBlock = 384;
constexpr uint64_t kBytesPerPrecinct = 176;
// Memory the decoder's header reader spends on every tile of the grid before it reads a tile,
// and keeps to the end: coding parameters for the tile and for each of its components, and an
// index of the tile's markers (measured with libopenjp2 2.5: 8.8 KB a tile and 1.08 KB a
// tile-component, from 1000 to 10000 tiles of 1 to 64 components). Marker segments of the main
// header that define component transforms (MCT, MCC, MCO) are copied into every tile: their
// bytes and about 50 more each.
constexpr uint64_t kHeaderBytesPerTile = 8832;
constexpr uint64_t kHeaderBytesPerTileComponent = 1088;
constexpr uint64_t kHeaderBytesPerCopiedSegment = 64;
// Each tile has at least one tile-part: a 12-byte SOT marker segment and a 2-byte SOD marker.
constexpr uint64_t kMinTilePartBytes = 14;
// The standard allows no more tiles; the decoder refuses more.
constexpr uint64_t kMaxTiles = 65535;
// Components whose sampling the reader records; files of more are refused from SIZ.
constexpr uint32_t kMaxComponents = 4;

// One component's coding style: decomposition levels, code-block size exponents and, per
// resolution, the precinct size exponents (low nibble across, high nibble down).
constexpr uint32_t kMaxLevels = 32;
struct Coding {
    uint32_t levels = 0;
    uint32_t blockWidth = 6, blockHeight = 6;
    std::array<uint8_t, kMaxLevels + 1> precincts{};

    bool operator==(const Coding&) const = default;
};

// The coding style of each component, as the segments read so far leave it.
using Styles = std::array<std::optional<Coding>, kMaxComponents>;

// The main header's SIZ marker segment: the reference grid, the tile grid and the components.
struct CodestreamSize {
    bool known = false;  // SIZ was read and is consistent, as the decoder requires
    uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    uint64_t tileWidth = 0, tileHeight = 0, tileX0 = 0, tileY0 = 0;
    uint64_t tilesAcross = 0, tilesDown = 0;
    uint32_t components = 0;
    // Of the first kMaxComponents components: sampling steps and bits of precision.
    std::array<uint32_t, kMaxComponents> dx{}, dy{}, bits{};

    uint64_t width() const { return x1 - x0; }
    uint64_t height() const { return y1 - y0; }
    uint64_t tiles() const { return tilesAcross * tilesDown; }
};

struct CodestreamLayout {
    CodestreamSize size;
    bool known = false;  // the main header was read (SIZ and COD): the counts hold
    bool cut = false;    // a tile-part, or the codestream's end marker, lies beyond its end
    // What the walk could not step through, and where ("the marker segment FFCC at byte 45 runs
    // past the end of the codestream"); empty when the headers are sound as far as walked.
    std::string damage;
    // The coding styles the main header leaves; and of each tile whose tile-part headers set
    // any, the styles they leave over the main header's (one entry a tile, however many segments
    // its headers hold).
    Styles mainStyles;
    std::map<uint32_t, Styles> tileStyles;
    // Of the tile whose bookkeeping is the largest, over its components, resolutions and bands:
    uint64_t codeBlocks = 0;
    uint64_t precincts = 0;  // one per band of each precinct, as the decoder keeps them
    // Of every tile together:
    uint64_t allCodeBlocks = 0;
    uint64_t allPrecincts = 0;
    // Bytes of the main header's marker segments the decoder copies into every tile.
    uint64_t copiedPerTile = 0;
    uint64_t tilePartEnd = 0;  // when cut: where the data would have ended, from its start
    uint64_t length = 0;       // the codestream's bytes

    // The decoder's bookkeeping for the largest tile.
    uint64_t bookkeepingBytes() const {
        return codeBlocks * kBytesPerCodeBlock + precincts * kBytesPerPrecinct;
    }
    // The same for every tile, as the decoder builds and drops it tile by tile.
    uint64_t allBookkeepingBytes() const {
        return allCodeBlocks * kBytesPerCodeBlock + allPrecincts * kBytesPerPrecinct;
    }
    // What the header reader keeps for the tiles of the grid, from SIZ and the main header.
    uint64_t tileHeaderBytes() const {
        return size.tiles() * (kHeaderBytesPerTile +
                               size.components * kHeaderBytesPerTileComponent + copiedPerTile);
    }
};

// Walks the codestream of `length` bytes at offset `start` of `file`: the main header, then each
// tile-part's header, hopping over tile data by the lengths the tile-parts give. Coding styles
// apply in the order their segments come, as the decoder applies them. A marker the decoder has
// no reader for is stepped over only where the decoder, which hunts past it for the next marker
// it knows, would land too; a marker without a segment (FF30 to FF3F) is hunted past as the
// decoder hunts. Whatever the walk cannot step through (a segment running past the
// data or its tile-part, a word that is no marker, a coding style that cannot be read, a main
// header without COD, a tile-part header without SOD) sets `damage` and ends the walk. Once SIZ
// is read and the main header walked, `worthWalking` is asked whether the tile-parts are worth
// walking and the tiles worth counting, so that what refuses a file without them costs nothing
// more; they are counted only when SIZ names no more components than kMaxComponents. Leaves the
// file's position where it was.
CodestreamLayout layoutOf(KitFile& file, int64_t start, int64_t length,
                          const std::function<bool(const CodestreamLayout&)>& worthWalking);

// Counts the code-blocks and precincts of every tile with its coding styles: the tile-part
// headers' where they set any, the main header's otherwise.
void countCodeBlocks(CodestreamLayout& layout);

}  // namespace jp2
