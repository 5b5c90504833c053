// The codestream's markers as the standard lays them out: SOC, the main header's marker
// segments up to the first SOT, then tile-parts (SOT, their own marker segments up to SOD, their
// data) and EOC. A COD segment sets the coding style of every component and a COC segment that
// of one, each over what came before it: the decoder applies them in the order they come, in the
// main header and then in each tile's headers over the main header's.
#include "platform/kit/codecs/jp2/KitJp2Codestream.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/jp2/KitJp2Window.h"

namespace jp2 {

namespace {

constexpr uint16_t kSot = 0xFF90, kSod = 0xFF93, kEoc = 0xFFD9, kCod = 0xFF52, kCoc = 0xFF53;

// The markers the decoder has a reader for (libopenjp2 2.5): CAP, SIZ, COD, COC, TLM, PLM, PLT,
// CPF, QCD, QCC, RGN, POC, PPM, PPT, CRG, COM, MCT, MCC, MCO, CBD, SOT and SOP. In the main
// header it steps over any other marker by hunting, two bytes at a time, for the next of these,
// whatever the other's length says; in a tile-part header it refuses any other.
bool decoderReads(uint16_t marker) {
    static constexpr uint16_t kRead[] = {
        0xFF50, 0xFF51, 0xFF52, 0xFF53, 0xFF55, 0xFF57, 0xFF58, 0xFF59, 0xFF5C, 0xFF5D, 0xFF5E,
        0xFF5F, 0xFF60, 0xFF61, 0xFF63, 0xFF64, 0xFF74, 0xFF75, 0xFF77, 0xFF78, 0xFF90, 0xFF91};
    return std::find(std::begin(kRead), std::end(kRead), marker) != std::end(kRead);
}

std::string hex(uint32_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word & 0xFFFFu);
    return text;
}
std::string atByte(uint64_t at) {
    return " at byte " + std::to_string(at);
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

// A COD (every component) or COC (one component).
struct TileStyle {
    std::optional<uint32_t> component;  // none: every component
    Coding coding;
};

// Reads a COD or COC segment's body: the coding style and the component it sets (none: every
// component). Nothing when the segment cannot be read, as the decoder refuses it.
std::optional<TileStyle> readStyle(uint16_t marker, const std::vector<uint8_t>& b,
                                   const CodestreamSize& size) {
    TileStyle style;
    if (marker == kCod) {
        auto c = b.size() >= 5 ? codingOf(b.data() + 5, b.size() - 5, b[0] & 1) : std::nullopt;
        if (!c)
            return std::nullopt;
        style.coding = *c;
        return style;
    }
    const size_t at = size.components < 257 ? 1 : 2;
    if (b.size() < at + 1)
        return std::nullopt;
    const uint32_t comp = at == 1 ? b[0] : kitcodec::be16(b.data());
    auto c = codingOf(b.data() + at + 1, b.size() - at - 1, b[at] & 1);
    if (comp >= size.components || !c)
        return std::nullopt;
    style.component = comp;
    style.coding = *c;
    return style;
}

// Applies a coding style to the styles of the first kMaxComponents components.
void apply(const TileStyle& style, const CodestreamSize& size, Styles& styles) {
    if (!style.component)
        std::fill(styles.begin(), styles.begin() + std::min(size.components, kMaxComponents),
                  style.coding);
    else if (*style.component < kMaxComponents)
        styles[*style.component] = style.coding;
}

uint64_t ceilDiv(uint64_t v, uint64_t d) {
    return (v + d - 1) / d;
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

// Marker segments read through the file, bounded by the codestream's end. Reads go through a
// window of the file, so that walking thousands of small tile-part headers costs few reads.
class Segments {
  public:
    Segments(KitFile& file, int64_t start, int64_t length)
        : window_(file, start, uint64_t(length)) {}

    // The two bytes at `at` (from the codestream's start); 0 when they lie past the end.
    uint16_t word(uint64_t at) {
        uint8_t b[2];
        return window_.bytes(at, b, 2) ? kitcodec::be16(b) : 0;
    }
    // The segment after the marker at `at`, which must end by `limit`: its body in `body`; the
    // damage, in words, when it does not fit.
    std::string segment(uint64_t at, uint64_t limit, const char* within,
                        std::vector<uint8_t>& body) {
        const uint32_t length = word(at + 2);
        const bool fits = at + 4 <= window_.end() && length >= 2 && at + 2 + length <= limit;
        if (fits) {
            body.resize(length - 2);
            if (window_.bytes(at + 4, body.data(), body.size()))
                return "";
        }
        const std::string what = "the marker segment " + hex(word(at)) + atByte(at);
        if (at + 4 > window_.end())
            return what + " runs past the end of the codestream";
        if (length < 2)
            return what + " gives a length of " + std::to_string(length) + " bytes";
        if (!fits) {
            return what + " runs past the end of " + within + " (" + std::to_string(length) +
                   " bytes from byte " + std::to_string(at + 2) + "; " + within + " ends at byte " +
                   std::to_string(limit) + ")";
        }
        return what + " cannot be read";
    }
    // Where the decoder, hunting from `from` two bytes at a time for a marker it reads, finds
    // one before `limit`; `limit` when it finds none.
    uint64_t hunt(uint64_t from, uint64_t limit) {
        for (uint64_t at = from; at + 2 <= limit; at += 2) {
            if (decoderReads(word(at)))
                return at;
        }
        return limit;
    }
    // Whether that hunt comes to `to` without finding a marker before.
    bool huntReaches(uint64_t from, uint64_t to) {
        return (to - from) % 2 == 0 && hunt(from, to) == to;
    }
    uint64_t end() const { return window_.end(); }

  private:
    FileWindow window_;
};

// Walks the main header from `at` (after SIZ) to the first tile-part, and returns where that
// begins; sets `layout.damage` at what it cannot step through.
uint64_t walkMainHeader(Segments& in, uint64_t at, CodestreamLayout& layout) {
    std::vector<uint8_t> body;
    bool coded = false;
    while (true) {
        const uint16_t marker = in.word(at);
        if (marker == kSot)
            break;
        if (at + 2 > in.end()) {
            layout.damage =
                "the main header runs to the end of the codestream, without a tile-part";
            return at;
        }
        // FF30 to FF3F are markers without a segment: the decoder hunts past them, as past any
        // marker it does not know, for the next marker it reads, and the walk lands there too.
        if (marker >= 0xFF30 && marker <= 0xFF3F) {
            at = in.hunt(at + 2, in.end());
            continue;
        }
        if ((marker >> 8) != 0xFF) {
            layout.damage =
                "the main header holds no marker" + atByte(at) + " (" + hex(marker) + ")";
            return at;
        }
        layout.damage = in.segment(at, in.end(), "the codestream", body);
        if (!layout.damage.empty())
            return at;
        const uint64_t next = at + 4 + body.size();
        if (!decoderReads(marker) && !in.huntReaches(at + 2, next)) {
            const uint64_t lands = in.hunt(at + 2, in.end());
            layout.damage =
                "the decoder would not step over the marker segment " + hex(marker) + atByte(at) +
                " as its length says, to byte " + std::to_string(next) +
                ": it hunts for the next marker it knows, and " +
                (lands < in.end() ? "finds " + hex(in.word(lands)) + atByte(lands) : "finds none");
            return at;
        }
        if (marker == kCod || marker == kCoc) {
            const auto style = readStyle(marker, body, layout.size);
            if (!style) {
                layout.damage = "the coding style " + hex(marker) + atByte(at) + " cannot be read";
                return at;
            }
            apply(*style, layout.size, layout.mainStyles);
            coded = coded || marker == kCod;
        } else if (marker == 0xFF74 || marker == 0xFF75 || marker == 0xFF77) {
            layout.copiedPerTile += body.size() + kHeaderBytesPerCopiedSegment;
        }
        at = next;
    }
    if (!coded)
        layout.damage = "the main header has no COD marker segment";
    return at;
}

// Walks one tile-part header of `tile`, from `at` (after SOT) to its SOD, which must come by
// `end`; records its coding styles, and sets `layout.damage` at what it cannot step through.
void walkTilePartHeader(Segments& in, uint64_t at, uint64_t end, uint32_t tile,
                        CodestreamLayout& layout) {
    std::vector<uint8_t> body;
    while (true) {
        if (at + 2 > end) {
            layout.damage =
                "the tile-part header before byte " + std::to_string(end) + " has no SOD marker";
            return;
        }
        const uint16_t marker = in.word(at);
        if (marker == kSod)
            return;
        layout.damage = (marker >> 8) != 0xFF ? "a tile-part header holds no marker" + atByte(at) +
                                                    " (" + hex(marker) + ")"
                                              : in.segment(at, end, "its tile-part", body);
        if (layout.damage.empty() && !decoderReads(marker))
            layout.damage = "a tile-part header holds a marker the decoder does not read (" +
                            hex(marker) + atByte(at) + ")";
        if (!layout.damage.empty())
            return;
        if (marker == kCod || marker == kCoc) {
            const auto style = readStyle(marker, body, layout.size);
            if (!style) {
                layout.damage = "the coding style " + hex(marker) + atByte(at) + " cannot be read";
                return;
            }
            apply(*style, layout.size,
                  layout.tileStyles.try_emplace(tile, layout.mainStyles).first->second);
        }
        at += 4 + body.size();
    }
}

// Walks the tile-parts from `at`; records tile coding styles and sets `layout.cut` when a
// tile-part or the end marker lies beyond the codestream, `layout.damage` at what it cannot
// step through.
void walkTileParts(Segments& in, uint64_t at, CodestreamLayout& layout) {
    std::vector<uint8_t> body;
    while (true) {
        const uint16_t marker = in.word(at);
        if (marker == kEoc)
            return;
        if (at + 2 > in.end()) {
            layout.cut = true;  // no end marker
            layout.tilePartEnd = at + 2;
            return;
        }
        const auto what = [at] { return "the tile-part" + atByte(at); };
        if (marker != kSot) {
            layout.damage = "no tile-part begins" + atByte(at) + " (" + hex(marker) + ")";
            return;
        }
        layout.damage = in.segment(at, in.end(), "the codestream", body);
        if (layout.damage.empty() && body.size() != 8)
            layout.damage = what() + " has a SOT marker segment of " +
                            std::to_string(body.size() + 2) + " bytes, not 10";
        if (!layout.damage.empty())
            return;
        const uint32_t tile = kitcodec::be16(&body[0]);
        const uint32_t length = kitcodec::be32(&body[2]);
        if (length != 0 && at + length > in.end()) {
            layout.cut = true;
            layout.tilePartEnd = at + length;
            return;
        }
        if (tile >= layout.size.tiles()) {
            layout.damage = what() + " is of tile " + std::to_string(tile) + "; the picture has " +
                            std::to_string(layout.size.tiles());
            return;
        }
        // A last tile-part of its SOT alone, right before the end marker, is empty: the decoder
        // reads past it.
        if (length == 12 && in.word(at + 12) == kEoc)
            return;
        if (length != 0 && length < kMinTilePartBytes) {
            layout.damage = what() + " gives a length of " + std::to_string(length) +
                            " bytes, too few for its SOT and SOD markers";
            return;
        }
        // The last tile-part may run to the end marker.
        const uint64_t end = length == 0 ? in.end() : at + length;
        walkTilePartHeader(in, at + 12, end, tile, layout);
        if (length == 0 || !layout.damage.empty())
            return;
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
    std::vector<uint8_t> body;
    // SIZ first, as the decoder requires; the rest of the main header up to the first tile-part.
    if (in.word(0) == 0xFF4F && in.word(2) == 0xFF51 &&
        in.segment(2, in.end(), "the codestream", body).empty()) {
        layout.size = readSize(body);
    }
    if (layout.size.known) {
        const uint64_t at = walkMainHeader(in, 4 + 2 + body.size(), layout);
        if (worthWalking(layout) && layout.damage.empty() &&
            layout.size.components <= kMaxComponents) {
            walkTileParts(in, at, layout);
            if (layout.damage.empty()) {
                layout.known = true;
                countCodeBlocks(layout);
            }
        }
    }
    file.Seek(position, SEEK_SET);
    return layout;
}

}  // namespace jp2
