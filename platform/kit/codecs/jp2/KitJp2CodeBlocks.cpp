// Code-blocks and precincts of every tile, by the standard's partition of each tile-component
// into resolutions, bands, precincts and code-blocks, with the coding styles the tile's headers
// leave over the main header's, in the order they come.
#include <algorithm>

#include "platform/kit/codecs/jp2/KitJp2Codestream.h"

namespace jp2 {

namespace {

// Floor of v / 2^k, also for negative v, where C++ division alone would truncate toward zero. For
// example, v = -5 and k = 1 gives -((5+1)/2) = -3.
int64_t floorShift(int64_t v, uint32_t k) {
    const int64_t d = int64_t{1} << k;
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}
// Ceiling by negating the floor: for example, v = 5 and k = 1 gives -floorShift(-5, 1) = 3.
int64_t ceilShift(int64_t v, uint32_t k) {
    return -floorShift(-v, k);
}
uint64_t ceilDiv(uint64_t v, uint64_t d) {
    return (v + d - 1) / d;
}

// Code-blocks and precincts of one tile-component of coordinates [x0, x1) x [y0, y1).
void countTileComponent(const Coding& c, uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1,
                        CodestreamLayout& layout) {
    // r runs from the lowest resolution (0) up to the full one, which is shifted down by levels -
    // r.
    for (uint32_t r = 0; r <= c.levels; ++r) {
        const uint32_t down = c.levels - r;
        const int64_t rx0 = ceilShift(int64_t(x0), down), rx1 = ceilShift(int64_t(x1), down);
        const int64_t ry0 = ceilShift(int64_t(y0), down), ry1 = ceilShift(int64_t(y1), down);
        if (rx1 <= rx0 || ry1 <= ry0)
            continue;
        // An exponent of 15 in each nibble, from the 0xFF default, gives one precinct for any
        // resolution up to 2^15.
        const uint32_t px = c.precincts[r] & 0x0F, py = c.precincts[r] >> 4;
        // For example, rx0 = 0, rx1 = 100 and px = 6 give ceil(100/64) - 0 = 2 precincts across.
        const uint64_t across = uint64_t(ceilShift(rx1, px) - floorShift(rx0, px));
        const uint64_t down_ = uint64_t(ceilShift(ry1, py) - floorShift(ry0, py));
        const uint32_t bands = r == 0 ? 1 : 3;
        layout.precincts += across * down_ * bands;
        // Within a band the precinct is half as large (but for the lowest resolution), and a
        // code-block never larger than the precinct.
        const uint32_t bw = std::min(c.blockWidth, r == 0 ? px : std::max(px, 1u) - 1);
        const uint32_t bh = std::min(c.blockHeight, r == 0 ? py : std::max(py, 1u) - 1);
        for (uint32_t band = 0; band < bands; ++band) {
            int64_t bx0 = rx0, bx1 = rx1, by0 = ry0, by1 = ry1;
            if (r > 0) {
                // Band 0 is offset across only, band 1 down only, and band 2 both ways. For
                // example, with levels = 1, r = 1 and x in [0, 9), band 0 spans [0, 4) and
                // resolution 0 spans [0, 5): together they cover 9.
                const uint32_t n = down + 1;
                const int64_t ox = band != 1 ? int64_t{1} << (n - 1) : 0;
                const int64_t oy = band != 0 ? int64_t{1} << (n - 1) : 0;
                bx0 = ceilShift(int64_t(x0) - ox, n), bx1 = ceilShift(int64_t(x1) - ox, n);
                by0 = ceilShift(int64_t(y0) - oy, n), by1 = ceilShift(int64_t(y1) - oy, n);
            }
            if (bx1 <= bx0 || by1 <= by0)
                continue;
            // Counts the code-blocks the band's extent touches on a grid of 2^bw by 2^bh anchored
            // at 0.
            layout.codeBlocks += uint64_t(ceilShift(bx1, bw) - floorShift(bx0, bw)) *
                                 uint64_t(ceilShift(by1, bh) - floorShift(by0, bh));
        }
    }
}

}  // namespace

// Counts each tile into a fresh layout, adds it to the totals, and keeps the counts of the tile
// whose bookkeeping is the largest; on a tie the earlier tile stays.
void countCodeBlocks(CodestreamLayout& layout) {
    const CodestreamSize& s = layout.size;
    layout.codeBlocks = layout.precincts = layout.allCodeBlocks = layout.allPrecincts = 0;
    const Styles& main = layout.mainStyles;
    const uint32_t components = std::min(s.components, kMaxComponents);
    // When a component has no main coding style, the counts stay zero.
    if (!std::all_of(main.begin(), main.begin() + components,
                     [](const std::optional<Coding>& c) { return c.has_value(); }))
        return;
    for (uint64_t t = 0; t < s.tiles(); ++t) {
        // Tiles are numbered row by row: with 3 across, t = 4 is p = 1, q = 1.
        const uint64_t p = t % s.tilesAcross, q = t / s.tilesAcross;
        const uint64_t tx0 = std::max(s.tileX0 + p * s.tileWidth, s.x0);
        const uint64_t ty0 = std::max(s.tileY0 + q * s.tileHeight, s.y0);
        const uint64_t tx1 = std::min(s.tileX0 + (p + 1) * s.tileWidth, s.x1);
        const uint64_t ty1 = std::min(s.tileY0 + (q + 1) * s.tileHeight, s.y1);
        const auto own = layout.tileStyles.find(uint32_t(t));
        // A tile's entry already starts from the main styles, so it is used whole.
        const Styles& styles = own != layout.tileStyles.end() ? own->second : main;
        CodestreamLayout tile;
        for (uint32_t c = 0; c < components; ++c) {
            // Component coordinates are the tile's divided by the sampling step, rounded up: for
            // example, [0, 101) with dx = 2 becomes [0, 51).
            countTileComponent(*styles[c], ceilDiv(tx0, s.dx[c]), ceilDiv(ty0, s.dy[c]),
                               ceilDiv(tx1, s.dx[c]), ceilDiv(ty1, s.dy[c]), tile);
        }
        layout.allCodeBlocks += tile.codeBlocks;
        layout.allPrecincts += tile.precincts;
        if (tile.bookkeepingBytes() > layout.bookkeepingBytes()) {
            layout.codeBlocks = tile.codeBlocks;
            layout.precincts = tile.precincts;
        }
    }
}

}  // namespace jp2
