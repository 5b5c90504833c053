// What a JPEG-2000 codestream's marker segments imply before anything is decoded: the code-blocks
// and precincts the decoder keeps bookkeeping for in its largest tile (from the picture and tile
// size, the components' sampling, and each tile's coding style: resolution levels, code-block and
// precinct sizes), and whether a tile-part or the codestream ends before the data it announces.
#pragma once

#include <cstdint>

#include "platform/kit/KitFile.h"

namespace jp2 {

// Memory the decoder spends on each code-block and on each precinct of a band before it decodes a
// pixel (measured with libopenjp2 2.5 on flat 4000 x 4000 pictures coded in 4 x 4 code-blocks,
// and in 4 x 4 code-blocks each in its own precinct). The decoder keeps them for one tile at a
// time, reusing them for the next.
constexpr uint64_t kBytesPerCodeBlock = 384;
constexpr uint64_t kBytesPerPrecinct = 176;

struct CodestreamLayout {
    bool known = false;  // the main header was read: the counts hold
    bool cut = false;    // a tile-part, or the codestream's end marker, lies beyond its end
    // Of the tile whose bookkeeping is the largest, over its components, resolutions and bands:
    uint64_t codeBlocks = 0;
    uint64_t precincts = 0;    // one per band of each precinct, as the decoder keeps them
    uint64_t tilePartEnd = 0;  // when cut: where the data would have ended, from its start
    uint64_t length = 0;       // the codestream's bytes

    // The decoder's bookkeeping for that tile.
    uint64_t bookkeepingBytes() const {
        return codeBlocks * kBytesPerCodeBlock + precincts * kBytesPerPrecinct;
    }
};

// Walks the codestream of `length` bytes at offset `start` of `file`: the main header, then each
// tile-part's header, hopping over tile data by the lengths the tile-parts give. Leaves the
// file's position where it was.
CodestreamLayout layoutOf(KitFile& file, int64_t start, int64_t length);

}  // namespace jp2
