// The codestream's markers as the standard lays them out: SOC, the main header's marker
// segments up to the first SOT, then tile-parts (SOT, their own marker segments up to SOD, their
// data) and EOC. A COD segment sets the coding style of every component and a COC segment that
// of one, each over what came before it: the decoder applies them in the order they come, in the
// main header and then in each tile's headers over the main header's. Counts follow the
// standard's partition of each tile-component into resolutions, bands, precincts and
// code-blocks.
#include "platform/kit/codecs/jp2/KitJp2Codestream.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/jp2/KitJp2Window.h"

namespace jp2 {

namespace {

constexpr uint32_t kMaxLevels = 32;

// One component's coding style: decomposition levels, code-block size exponents and, per
// resolution, the precinct size exponents (low nibble across, high nibble down).
struct Coding {
    uint32_t levels = 0;
    uint32_t blockWidth = 6, blockHeight = 6;
    std::array<uint8_t, kMaxLevels + 1> precincts{};
};

// The coding style of each component, as the segments read so far leave it.
using Styles = std::array<std::optional<Coding>, kMaxComponents>;

int64_t floorShift(int64_t v, uint32_t k) {
    const int64_t d = int64_t{1} << k;
    return v >= 0 ? v / d : -((-v + d - 1) / d);
}
int64_t ceilShift(int64_t v, uint32_t k) {
    return -floorShift(-v, k);
}
uint64_t ceilDiv(uint64_t v, uint64_t d) {
    return (v + d - 1) / d;
}

// Reads SPcod / SPcoc: levels, code-block exponents, style, transform, then the precinct sizes
// when `sized` says they are given (otherwise 2^15 both ways).
std::optional<Coding> codingOf(const uint8_t* p, size_t n, bool sized) {
    if (n < 5 || p[0] > kMaxLevels || p[1] > 8 || p[2] > 8 || (sized && n < 5 + size_t(p[0]) + 1))
        return std::nullopt;
    Coding c;
    c.levels = p[0];
    c.blockWidth = p[1] + 2u;
    c.blockHeight = p[2] + 2u;
    for (uint32_t r = 0; r <= c.levels; ++r)
        c.precincts[r] = sized ? p[5 + r] : 0xFF;
    return c;
}

// Applies a COD or COC segment's body to `styles`: COD to every component, COC to its own.
void readStyle(uint16_t marker, const std::vector<uint8_t>& b, const CodestreamSize& size,
               Styles& styles) {
    const uint32_t components = std::min(size.components, kMaxComponents);
    if (marker == 0xFF52 && b.size() >= 5) {
        if (auto c = codingOf(b.data() + 5, b.size() - 5, b[0] & 1))
            std::fill(styles.begin(), styles.begin() + components, c);
    } else if (marker == 0xFF53) {
        const size_t at = size.components < 257 ? 1 : 2;
        if (b.size() < at + 1)
            return;
        const uint32_t comp = at == 1 ? b[0] : kitcodec::be16(b.data());
        if (comp >= components)
            return;
        if (auto c = codingOf(b.data() + at + 1, b.size() - at - 1, b[at] & 1))
            styles[comp] = c;
    }
}

// Reads SIZ with the checks the decoder makes of it: a picture and tiles of some size, the tile
// grid's origin at or before the picture's and its first tile reaching into it, 1 to 16384
// components each of 1 to 38 bits and sampling steps of 1 to 255, at most 65535 tiles.
CodestreamSize readSize(const std::vector<uint8_t>& b) {
    CodestreamSize s;
    if (b.size() < 36)
        return s;
    s.x1 = kitcodec::be32(&b[2]);
    s.y1 = kitcodec::be32(&b[6]);
    s.x0 = kitcodec::be32(&b[10]);
    s.y0 = kitcodec::be32(&b[14]);
    s.tileWidth = kitcodec::be32(&b[18]);
    s.tileHeight = kitcodec::be32(&b[22]);
    s.tileX0 = kitcodec::be32(&b[26]);
    s.tileY0 = kitcodec::be32(&b[30]);
    s.components = kitcodec::be16(&b[34]);
    if (s.components < 1 || s.components > 16384 || b.size() != 36 + 3 * size_t(s.components) ||
        s.tileWidth == 0 || s.tileHeight == 0 || s.x1 <= s.x0 || s.y1 <= s.y0 || s.tileX0 > s.x0 ||
        s.tileY0 > s.y0 || s.tileX0 + s.tileWidth <= s.x0 || s.tileY0 + s.tileHeight <= s.y0)
        return s;
    for (uint32_t c = 0; c < s.components; ++c) {
        const uint32_t bits = (b[36 + 3 * c] & 0x7Fu) + 1, dx = b[37 + 3 * c], dy = b[38 + 3 * c];
        if (bits > 38 || dx == 0 || dy == 0)
            return s;
        if (c < kMaxComponents)
            s.bits[c] = bits, s.dx[c] = dx, s.dy[c] = dy;
    }
    s.tilesAcross = ceilDiv(s.x1 - s.tileX0, s.tileWidth);
    s.tilesDown = ceilDiv(s.y1 - s.tileY0, s.tileHeight);
    s.known = s.tilesAcross * s.tilesDown <= kMaxTiles;
    return s;
}

// Code-blocks and precincts of one tile-component of coordinates [x0, x1) x [y0, y1).
void countTileComponent(const Coding& c, uint64_t x0, uint64_t y0, uint64_t x1, uint64_t y1,
                        CodestreamLayout& layout) {
    for (uint32_t r = 0; r <= c.levels; ++r) {
        const uint32_t down = c.levels - r;
        const int64_t rx0 = ceilShift(int64_t(x0), down), rx1 = ceilShift(int64_t(x1), down);
        const int64_t ry0 = ceilShift(int64_t(y0), down), ry1 = ceilShift(int64_t(y1), down);
        if (rx1 <= rx0 || ry1 <= ry0)
            continue;
        const uint32_t px = c.precincts[r] & 0x0F, py = c.precincts[r] >> 4;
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
                const uint32_t n = down + 1;
                const int64_t ox = band != 1 ? int64_t{1} << (n - 1) : 0;
                const int64_t oy = band != 0 ? int64_t{1} << (n - 1) : 0;
                bx0 = ceilShift(int64_t(x0) - ox, n), bx1 = ceilShift(int64_t(x1) - ox, n);
                by0 = ceilShift(int64_t(y0) - oy, n), by1 = ceilShift(int64_t(y1) - oy, n);
            }
            if (bx1 <= bx0 || by1 <= by0)
                continue;
            layout.codeBlocks += uint64_t(ceilShift(bx1, bw) - floorShift(bx0, bw)) *
                                 uint64_t(ceilShift(by1, bh) - floorShift(by0, bh));
        }
    }
}

// Counts every tile's code-blocks and precincts with the coding styles its headers leave: the
// largest tile's, and the sums.
void countTiles(const CodestreamSize& s, const Styles& main,
                const std::map<uint32_t, Styles>& tiles, CodestreamLayout& layout) {
    for (uint64_t t = 0; t < s.tiles(); ++t) {
        const uint64_t p = t % s.tilesAcross, q = t / s.tilesAcross;
        const uint64_t tx0 = std::max(s.tileX0 + p * s.tileWidth, s.x0);
        const uint64_t ty0 = std::max(s.tileY0 + q * s.tileHeight, s.y0);
        const uint64_t tx1 = std::min(s.tileX0 + (p + 1) * s.tileWidth, s.x1);
        const uint64_t ty1 = std::min(s.tileY0 + (q + 1) * s.tileHeight, s.y1);
        const auto own = tiles.find(uint32_t(t));
        const Styles& styles = own != tiles.end() ? own->second : main;
        CodestreamLayout tile;
        for (uint32_t c = 0; c < s.components; ++c) {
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

// Marker segments read through the file, bounded by the codestream's end.
class Segments {
  public:
    Segments(KitFile& file, int64_t start, int64_t length)
        : window_(file, start, uint64_t(length)) {}

    // The marker at `at` (from the codestream's start); 0 when it lies past the end.
    uint16_t marker(uint64_t at) {
        uint8_t b[2];
        return window_.bytes(at, b, 2) ? kitcodec::be16(b) : 0;
    }
    // The segment after the marker at `at`: its body in `body`, its length (with the two
    // length bytes) returned; 0 when it does not fit.
    uint32_t segment(uint64_t at, std::vector<uint8_t>& body) {
        uint8_t b[2];
        if (!window_.bytes(at + 2, b, 2))
            return 0;
        const uint32_t length = kitcodec::be16(b);
        if (length < 2)
            return 0;
        body.resize(length - 2);
        return window_.bytes(at + 4, body.data(), body.size()) ? length : 0;
    }
    uint64_t end() const { return window_.end(); }

  private:
    FileWindow window_;
};

// Walks the tile-parts from `at`; records tile coding styles and sets `layout.cut` when a
// tile-part or the end marker lies beyond the codestream. Stops without a verdict at anything
// it does not know, which the decoder judges.
void walkTileParts(Segments& in, uint64_t at, const Styles& main, std::map<uint32_t, Styles>& tiles,
                   CodestreamLayout& layout) {
    std::vector<uint8_t> body;
    while (true) {
        const uint16_t marker = in.marker(at);
        if (marker == 0xFFD9)
            return;
        if (marker == 0 && at + 2 > in.end()) {
            layout.cut = true;  // no end marker
            layout.tilePartEnd = at + 2;
            return;
        }
        if (marker != 0xFF90 || in.segment(at, body) != 10)
            return;
        const uint32_t tile = kitcodec::be16(&body[0]);
        const uint32_t length = kitcodec::be32(&body[2]);
        if (length != 0 && at + length > in.end()) {
            layout.cut = true;
            layout.tilePartEnd = at + length;
            return;
        }
        if (length != 0 && length < kMinTilePartBytes)
            return;
        const uint64_t end = length == 0 ? in.end() : at + length;
        for (uint64_t m = at + 12; m + 2 <= end;) {
            const uint16_t inner = in.marker(m);
            if (inner == 0xFF93)
                break;
            const uint32_t n = in.segment(m, body);
            if ((inner >> 8) != 0xFF || n == 0 || m + 2 + n > end)
                return;
            if (inner == 0xFF52 || inner == 0xFF53)
                readStyle(inner, body, layout.size, tiles.try_emplace(tile, main).first->second);
            m += 2 + n;
        }
        if (length == 0)
            return;  // the last tile-part runs to the end marker
        at += length;
    }
}

}  // namespace

CodestreamLayout layoutOf(KitFile& file, int64_t start, int64_t length,
                          const std::function<bool(const CodestreamLayout&)>& worthWalking) {
    CodestreamLayout layout;
    layout.length = uint64_t(std::max<int64_t>(length, 0));
    const int64_t position = file.Tell();
    Segments in(file, start, length);
    Styles main;
    std::vector<uint8_t> body;
    uint64_t at = 4;
    // SIZ first, as the decoder requires; the rest of the main header up to the first tile-part.
    bool read = in.marker(0) == 0xFF4F && in.marker(2) == 0xFF51 && in.segment(2, body) != 0;
    if (read) {
        layout.size = readSize(body);
        read = layout.size.known;
        at += body.size() + 2;
    }
    while (read) {
        const uint16_t marker = in.marker(at);
        if (marker == 0xFF90)
            break;
        const uint32_t n = in.segment(at, body);
        if ((marker >> 8) != 0xFF || n == 0) {
            read = false;
            break;
        }
        if (marker == 0xFF52 || marker == 0xFF53)
            readStyle(marker, body, layout.size, main);
        else if (marker == 0xFF74 || marker == 0xFF75 || marker == 0xFF77)
            layout.copiedPerTile += body.size() + kHeaderBytesPerCopiedSegment;
        at += 2 + n;
    }
    const CodestreamSize& size = layout.size;
    const bool coded =
        std::all_of(main.begin(), main.begin() + std::min(size.components, kMaxComponents),
                    [](const std::optional<Coding>& c) { return c.has_value(); });
    if (size.known && worthWalking(layout) && read && coded && size.components <= kMaxComponents) {
        layout.known = true;
        std::map<uint32_t, Styles> tiles;
        walkTileParts(in, at, main, tiles, layout);
        countTiles(size, main, tiles, layout);
    }
    file.Seek(position, SEEK_SET);
    return layout;
}

}  // namespace jp2
