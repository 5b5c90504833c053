// The checks run on what the file's bytes say (SIZ, the coding styles, the tile-parts and the JP2
// boxes) before libopenjp2 reads the header: its header reader sets up coding parameters for
// every tile of the grid and every component as soon as it has read SIZ, gigabytes for a header
// of a few hundred bytes, so nothing may reach it that the kit will not decode. Nothing here
// weighs how many pixels a byte codes: a flat picture codes thousands in one.
#include "platform/kit/codecs/jp2/KitJp2Header.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/jp2/KitJp2Window.h"

namespace jp2 {

namespace {

constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// The most of the decoder's bookkeeping for the code-blocks and precincts of one tile, and for
// a picture of up to 64 million samples the most it may hold at once: coding parameters for
// every tile, and one tile's code-blocks and precincts. Ordinary encoders use 64 x 64 code-blocks:
// the largest picture the kit decodes in process (1 GB of the decoder's samples) keeps about 100 MB
// in them, 400 MB in 16 x 16 ones. Code-blocks of 4 x 4 pass the limit from about 22 million
// samples in one tile (a grey picture of 4700 x 4700); tiles of 4 components from about 40000.
constexpr uint64_t kMaxBookkeepingBytes = uint64_t{512} << 20;
// The decoder builds the bookkeeping of every tile in turn, and its work grows with it: over
// the whole picture, and for every tile's coding parameters, it may come to 8 bytes a sample
// (code-blocks of 8 x 8 keep about 6, of 4 x 4 about 24, of 64 x 64 under 0.1), or to the limit
// above for a smaller picture.
constexpr uint64_t kBookkeepingBytesPerSample = 8;

bool codecOf(KitFile& file, OPJ_CODEC_FORMAT& format) {
    uint8_t head[12] = {};
    const int64_t start = file.Tell();
    const bool got = file.ReadExact(head, sizeof head);
    if (!file.Seek(start, SEEK_SET) || !got)
        return false;
    if (std::memcmp(head, kJp2Signature, sizeof kJp2Signature) == 0) {
        format = OPJ_CODEC_JP2;
    } else if (std::memcmp(head, kCodestreamStart, sizeof kCodestreamStart) == 0) {
        format = OPJ_CODEC_J2K;
    } else {
        return false;
    }
    return true;
}

// What the reader needs of a JP2 file's boxes: the columns of the palette its indices are mapped
// through (the library applies it after decoding, allocating one plane per column) and where
// the codestream lies.
struct Boxes {
    uint32_t paletteColumns = 0;
    uint32_t paletteBits = 0;  // of the palette's deepest column (0: not read)
    // Boxes the library applies only after decoding the whole picture: channel definitions
    // (cdef), and a colour box (colr) naming sYCC, which sets the picture's colour space.
    bool appliedAfterDecoding = false;
    int64_t codestream = -1;  // offset of the contiguous codestream box's contents
    int64_t codestreamBytes = 0;
};

// Walks the boxes of the JP2 file at `file`'s position: the palette (pclr) counts only with a
// component mapping (cmap) box beside it in the JP2 header box, as the library applies it only
// then. The boxes are read through a window of the file, so that millions of empty boxes cost
// a pass over the file's bytes; the walk stops without a codestream after `maxBoxes` boxes.
// Leaves the position where it was.
Boxes boxesOf(KitFile& file, uint64_t maxBoxes) {
    Boxes boxes;
    const int64_t start = file.Tell();
    const int64_t size = file.Size();
    if (start < 0 || size < start)
        return boxes;
    FileWindow in(file, 0, uint64_t(size));
    bool mapped = false;
    uint32_t columns = 0, bits = 0;
    // Top-level boxes, and inside jp2h its sub-boxes up to `end`.
    int64_t at = start, end = size, after = size;
    for (uint64_t walked = 0; walked < maxBoxes; ++walked) {
        if (at + 8 > end && end < size) {
            at = after, end = size;  // back to the top level after jp2h
        }
        uint8_t head[16] = {};
        if (at + 8 > end || !in.bytes(uint64_t(at), head, 8))
            break;
        uint64_t length = kitcodec::be32(head);
        uint64_t headLength = 8;
        if (length == 1) {
            if (!in.bytes(uint64_t(at) + 8, head + 8, 8))
                break;
            length = (uint64_t(kitcodec::be32(head + 8)) << 32) | kitcodec::be32(head + 12);
            headLength = 16;
        } else if (length == 0) {
            length = uint64_t(end - at);
        }
        if (length < headLength || length > uint64_t(end - at))
            break;
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        const bool inside = end < size;
        const uint64_t body = uint64_t(at) + headLength;
        if (!inside && type == "jp2h") {
            after = at + int64_t(length);
            end = after;
            at = int64_t(body);
            continue;
        }
        if (!inside && type == "jp2c") {
            // The library reads the codestream on to the end of the file, whatever the box's
            // length says.
            boxes.codestream = int64_t(body);
            boxes.codestreamBytes = size - boxes.codestream;
            break;
        }
        if (inside && type == "cmap")
            mapped = true;
        uint8_t colour[7] = {};
        if (inside && type == "cdef")
            boxes.appliedAfterDecoding = true;
        if (inside && type == "colr" && length >= headLength + 7 && in.bytes(body, colour, 7) &&
            colour[0] == 1 && kitcodec::be32(colour + 3) == 18)
            boxes.appliedAfterDecoding = true;
        // The palette: entries (2 bytes), columns (1 byte), then the bits of each column.
        uint8_t entry[3 + 255] = {};
        if (inside && type == "pclr" && length >= headLength + 3 && in.bytes(body, entry, 3)) {
            columns = entry[2];
            if (length >= headLength + 3 + columns && in.bytes(body + 3, entry + 3, columns)) {
                for (uint32_t c = 0; c < columns; ++c)
                    bits = std::max(bits, (entry[3 + c] & 0x7Fu) + 1);
            }
        }
        at += int64_t(length);
    }
    file.Seek(start, SEEK_SET);
    if (mapped)
        boxes.paletteColumns = columns, boxes.paletteBits = bits;
    return boxes;
}

std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t{1} << 19)) >> 20) + " MB";
}

// The components and the picture as SIZ and the JP2 boxes give them, against what the kit
// decodes: the same refusals as headerFits, and the palette.
bool sizeFits(KitImage& image, const CodestreamSize& size, uint32_t paletteColumns,
              uint32_t paletteBits) {
    if (size.components < 1 || size.components > kMaxComponents) {
        return fail(image, std::to_string(size.components) + " components are not supported", "");
    }
    for (uint32_t c = 0; c < size.components; ++c) {
        if (size.bits[c] > 16) {
            return fail(image,
                        "component of " + std::to_string(size.bits[c]) + " bits is not supported",
                        "");
        }
    }
    if (!KitImage::SizeIsSane(size.width(), size.height(), 32))
        return fail(image, "image size is out of range", "");
    if (paletteColumns > 4) {
        return fail(
            image,
            "a palette of " + std::to_string(paletteColumns) + " components is not supported", "");
    }
    if (paletteBits > 16) {
        return fail(image, "a palette of " + std::to_string(paletteBits) + " bits is not supported",
                    "");
    }
    return true;
}

// Samples of the codestream's components, each at its own sampling.
uint64_t codestreamSamples(const CodestreamSize& size) {
    uint64_t samples = 0;
    for (uint32_t c = 0; c < size.components; ++c) {
        samples += (size.width() + size.dx[c] - 1) / size.dx[c] *
                   ((size.height() + size.dy[c] - 1) / size.dy[c]);
    }
    return samples;
}

// The most of the decoder's bookkeeping over the whole picture: the limit of a smaller picture,
// or 8 bytes a sample of a larger one.
uint64_t allowedBookkeepingBytes(const CodestreamSize& size) {
    return std::max(kMaxBookkeepingBytes, codestreamSamples(size) * kBookkeepingBytesPerSample);
}

// The tiles against the codestream's bytes, and the coding parameters the decoder's header
// reader keeps for them against the most of its bookkeeping for the picture: a large picture
// in small tiles (16000 x 16000 in tiles of 64 x 64) keeps about as much as its pixels.
bool tilesFit(KitImage& image, const CodestreamLayout& layout) {
    const CodestreamSize& size = layout.size;
    if (size.tiles() * kMinTilePartBytes > layout.length) {
        return fail(image, "the file is too short for " + std::to_string(size.tiles()) + " tiles",
                    "");
    }
    const uint64_t tiles = layout.tileHeaderBytes(), allowed = allowedBookkeepingBytes(size);
    if (tiles <= allowed)
        return true;
    const std::string copies = layout.copiedPerTile == 0
                                   ? ""
                                   : ", each with a copy of " +
                                         std::to_string(layout.copiedPerTile) +
                                         " bytes of the main header's component transforms,";
    return fail(image,
                "the picture is cut into too many tiles to decode (" +
                    std::to_string(size.tiles()) + " tiles of " + std::to_string(size.components) +
                    (size.components == 1 ? " component" : " components") + copies +
                    " would need about " + megabytes(tiles) + " of bookkeeping; the limit is " +
                    megabytes(allowed) + ")",
                "");
}

// The codestream against its end, and the decoder's bookkeeping for the tiles and their
// code-blocks against the limits of its structure.
bool structureFits(KitImage& image, const CodestreamLayout& layout) {
    const CodestreamSize& size = layout.size;
    if (layout.cut) {
        return fail(image,
                    "the file ends before its data (the codestream stops at byte " +
                        std::to_string(layout.length) + " of " +
                        std::to_string(layout.tilePartEnd) + ")",
                    "");
    }
    // One tile's code-blocks beside every tile's coding parameters (which tilesFit kept within
    // the picture's allowance).
    const uint64_t tiles = layout.tileHeaderBytes(), blocks = layout.bookkeepingBytes();
    const uint64_t samples = codestreamSamples(size), allowed = allowedBookkeepingBytes(size);
    const uint64_t tileLimit = std::min(kMaxBookkeepingBytes, allowed - std::min(tiles, allowed));
    if (blocks > tileLimit) {
        return fail(image,
                    "the picture is coded in too many small code-blocks to decode (" +
                        std::to_string(layout.codeBlocks) + " code-blocks and " +
                        std::to_string(layout.precincts) +
                        " precincts in one tile would need about " + megabytes(blocks) +
                        " of bookkeeping; the limit is " + megabytes(tileLimit) + ")",
                    "");
    }
    if (layout.allBookkeepingBytes() > allowed) {
        return fail(image,
                    "the picture is coded in too many small code-blocks to decode (" +
                        std::to_string(layout.allCodeBlocks) + " code-blocks and " +
                        std::to_string(layout.allPrecincts) + " precincts over its " +
                        std::to_string(size.tiles()) + " tiles would need about " +
                        megabytes(layout.allBookkeepingBytes()) + " of bookkeeping for " +
                        std::to_string(samples) + " samples; the limit is " + megabytes(allowed) +
                        ")",
                    "");
    }
    return true;
}

// The decoder's memory besides the kit's picture: its samples of every component (32 bits
// each; a palette's columns become planes of their own) and its bookkeeping, against the
// decode budget.
bool memoryFits(KitImage& image, const CodestreamLayout& layout, uint32_t paletteColumns) {
    const CodestreamSize& size = layout.size;
    const uint64_t pixels = size.width() * size.height();
    const uint64_t samples = codestreamSamples(size) + paletteColumns * pixels;
    const uint64_t needed =
        samples * sizeof(OPJ_INT32) + layout.tileHeaderBytes() + layout.bookkeepingBytes();
    const uint64_t budget = kitDecodeMemoryBudget();
    if (needed <= budget)
        return true;
    const uint32_t channels = paletteColumns > 0 ? paletteColumns : size.components;
    return fail(image,
                "a picture of " + std::to_string(size.width()) + " x " +
                    std::to_string(size.height()) + " pixels in " + std::to_string(channels) +
                    (channels == 1 ? " component" : " components") +
                    " is too large to decode (it needs " + megabytes(needed) + "; the limit is " +
                    megabytes(budget) + ")",
                "");
}

// Whether the library's header is the picture SIZ describes, which the checks weighed.
bool sameAsSize(const opj_image_t* header, const CodestreamSize& size) {
    return header->x0 == size.x0 && header->y0 == size.y0 && header->x1 == size.x1 &&
           header->y1 == size.y1 && header->numcomps == size.components;
}

// Whether the coding styles the decoder read from the main header, as its own coding parameters
// give them, are those the walk counted for every component: decomposition levels, code-block
// sizes, and the precinct sizes of the first quarter of the resolutions (the library copies no
// more of them into its report, and none for 33 resolutions).
bool decoderReadsTheWalkedStyles(opj_codec_t* codec, const CodestreamLayout& layout) {
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    const opj_tccp_info_t* tccp = info ? info->m_default_tile_info.tccp_info : nullptr;
    bool same = tccp != nullptr && info->nbcomps == layout.size.components &&
                layout.size.components <= kMaxComponents;
    for (uint32_t c = 0; same && c < layout.size.components; ++c) {
        const opj_tccp_info_t& t = tccp[c];
        const std::optional<Coding>& walked = layout.mainStyles[c];
        same = walked && t.numresolutions == walked->levels + 1 && t.cblkw == walked->blockWidth &&
               t.cblkh == walked->blockHeight;
        const uint32_t reported = t.numresolutions <= kMaxLevels ? t.numresolutions / 4 : 0;
        for (uint32_t r = 0; same && r < reported; ++r) {
            same = t.prcw[r] == (walked->precincts[r] & 0x0Fu) &&
                   t.prch[r] == uint32_t(walked->precincts[r] >> 4);
        }
    }
    opj_destroy_cstr_info(&info);
    return same;
}

}  // namespace

bool headerFits(KitImage& image, const opj_image_t* header) {
    if (header->x1 <= header->x0 || header->y1 <= header->y0 ||
        !KitImage::SizeIsSane(header->x1 - header->x0, header->y1 - header->y0, 32)) {
        return fail(image, "image size is out of range", "");
    }
    if (header->numcomps < 1 || header->numcomps > 4) {
        return fail(image, std::to_string(header->numcomps) + " components are not supported", "");
    }
    for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
        const opj_image_comp_t& comp = header->comps[c];
        if (comp.prec < 1 || comp.prec > 16 || comp.dx == 0 || comp.dy == 0) {
            return fail(image,
                        "component of " + std::to_string(comp.prec) + " bits is not supported", "");
        }
    }
    return true;
}

bool checkJpeg2000(KitImage& image, KitFile& file, FileLayout& layout, uint64_t maxBoxes) {
    if (!codecOf(file, layout.format))
        return fail(image, "not a JPEG-2000 file", "");
    Boxes boxes;
    if (layout.format == OPJ_CODEC_JP2) {
        boxes = boxesOf(file, maxBoxes);
    } else {
        boxes.codestream = file.Tell();
        boxes.codestreamBytes = file.Size() - boxes.codestream;
    }
    layout.paletteColumns = boxes.paletteColumns;
    layout.paletteBits = boxes.paletteBits;
    layout.appliedAfterDecoding = boxes.appliedAfterDecoding;
    // The checks that need no counts come first, while the codestream is walked.
    bool fits = false;
    if (boxes.codestream >= 0) {
        layout.codestream = layoutOf(
            file, boxes.codestream, boxes.codestreamBytes, [&](const CodestreamLayout& walked) {
                fits = sizeFits(image, walked.size, boxes.paletteColumns, boxes.paletteBits) &&
                       tilesFit(image, walked);
                return fits;
            });
    }
    if (!layout.codestream.size.known) {
        return fail(image,
                    "cannot read the header (the codestream does not begin with a sound SIZ "
                    "marker segment)",
                    "");
    }
    if (!fits)
        return false;
    if (!layout.codestream.damage.empty()) {
        // The walk counts bytes from the codestream's start, which a JP2's boxes put further on.
        const std::string from =
            layout.format == OPJ_CODEC_JP2
                ? " (bytes counted from the codestream, which begins at byte " +
                      std::to_string(boxes.codestream) + " of the file)"
                : "";
        return fail(image, "the header is damaged: " + layout.codestream.damage + from, "");
    }
    return structureFits(image, layout.codestream);
}

bool openJpeg2000(KitImage& image, KitFile& file, OpenedFile& opened) {
    FileLayout& layout = opened.layout;
    if (!checkJpeg2000(image, file, layout) ||
        !memoryFits(image, layout.codestream, layout.paletteColumns))
        return false;
    const CodestreamSize& size = layout.codestream.size;
    const uint32_t channels = layout.paletteColumns > 0 ? layout.paletteColumns : size.components;
    kitAnnouncePicture(size.width(), size.height(), channels >= 3 ? 24 : 8);
    opened.codec.reset(opj_create_decompress(layout.format));
    opened.target = {&file, file.Tell()};
    opened.stream = openStream(opened.target, true);
    if (!opened.codec || !opened.stream)
        return fail(image, "cannot start the decoder", "");
    collectErrors(opened.codec.get(), opened.message);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* raw = nullptr;
    // Strict: a codestream whose data end before the picture does is refused, not padded.
    const bool read = opj_setup_decoder(opened.codec.get(), &parameters) &&
                      opj_decoder_set_strict_mode(opened.codec.get(), OPJ_TRUE) &&
                      opj_read_header(opened.stream.get(), opened.codec.get(), &raw);
    opened.header.reset(raw);
    if (!read)
        return fail(image, "cannot read the header", opened.message);
    if (!headerFits(image, opened.header.get()))
        return false;
    if (!sameAsSize(opened.header.get(), size))
        return fail(image, "cannot read the header (the decoder reads another picture size)", "");
    // The code-blocks were counted from the walk's coding styles: the decoder must have read the
    // same ones from the main header.
    if (!decoderReadsTheWalkedStyles(opened.codec.get(), layout.codestream)) {
        return fail(image,
                    "the header is damaged: the decoder reads other coding styles from it than "
                    "its marker segments give",
                    "");
    }
    return true;
}

}  // namespace jp2
