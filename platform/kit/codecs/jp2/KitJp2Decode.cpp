// JPEG-2000 reader for both the JP2 file format and the bare codestream, told apart by the first
// bytes: 1 (grey), 2 (grey and alpha), 3 (colour) or 4 (colour and alpha) components of up to 16
// bits, scaled to 8; signed components offset to unsigned; subsampled components repeated;
// sYCC converted to RGB. The library applies JP2 palette boxes itself.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/jp2/KitJp2Codestream.h"
#include "platform/kit/codecs/jp2/KitJp2Picture.h"
#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace {

constexpr uint8_t kJp2Signature[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', '\r', '\n', 0x87, '\n'};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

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

// The header's size and components, checked before anything is decoded.
bool headerFits(KitImage& image, const opj_image_t* header) {
    if (header->x1 <= header->x0 || header->y1 <= header->y0 ||
        !KitImage::SizeIsSane(header->x1 - header->x0, header->y1 - header->y0, 32)) {
        return jp2::fail(image, "image size is out of range", "");
    }
    if (header->numcomps < 1 || header->numcomps > 4) {
        return jp2::fail(image, std::to_string(header->numcomps) + " components are not supported",
                         "");
    }
    for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
        const opj_image_comp_t& comp = header->comps[c];
        if (comp.prec < 1 || comp.prec > 16 || comp.dx == 0 || comp.dy == 0) {
            return jp2::fail(
                image, "component of " + std::to_string(comp.prec) + " bits is not supported", "");
        }
    }
    return true;
}

// The most of the decoder's bookkeeping for code-blocks and precincts that a file may ask for.
// Ordinary encoders use 64 x 64 code-blocks: the largest picture the kit decodes (1 GB of the
// decoder's samples) keeps about 100 MB in them, 400 MB in 16 x 16 ones. Code-blocks of 4 x 4
// pass the limit from about 22 million samples in one tile (a grey picture of 4700 x 4700).
constexpr uint64_t kMaxBookkeepingBytes = uint64_t{512} << 20;
// Each tile has at least one tile-part: a 12-byte SOT marker segment and a 2-byte SOD marker.
constexpr uint64_t kBytesPerTile = 14;

// What the reader needs of a JP2 file's boxes: the columns of the palette its indices are mapped
// through (the library applies it after decoding, allocating one plane per column) and where
// the codestream lies.
struct Boxes {
    uint32_t paletteColumns = 0;
    // Boxes the library applies only after decoding the whole picture: channel definitions
    // (cdef), and a colour box (colr) naming sYCC, which sets the picture's colour space.
    bool appliedAfterDecoding = false;
    int64_t codestream = -1;  // offset of the contiguous codestream box's contents
    int64_t codestreamBytes = 0;
};

// Walks the boxes of the JP2 file at `file`'s position: the palette (pclr) counts only with a
// component mapping (cmap) box beside it in the JP2 header box, as the library applies it only
// then. Leaves the position where it was.
Boxes boxesOf(KitFile& file) {
    Boxes boxes;
    const int64_t start = file.Tell();
    const int64_t size = file.Size();
    if (start < 0 || size < start)
        return boxes;
    bool mapped = false;
    uint32_t columns = 0;
    // Top-level boxes, and inside jp2h its sub-boxes up to `end`.
    int64_t at = start, end = size, after = size;
    while (true) {
        if (at + 8 > end && end < size) {
            at = after, end = size;  // back to the top level after jp2h
            continue;
        }
        uint8_t head[16] = {};
        if (at + 8 > end || !file.Seek(at, SEEK_SET) || !file.ReadExact(head, 8))
            break;
        uint64_t length = kitcodec::be32(head);
        uint64_t headLength = 8;
        if (length == 1) {
            if (!file.ReadExact(head + 8, 8))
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
        if (!inside && type == "jp2h") {
            after = at + int64_t(length);
            end = after;
            at += int64_t(headLength);
            continue;
        }
        if (!inside && type == "jp2c") {
            // The library reads the codestream on to the end of the file, whatever the box's
            // length says.
            boxes.codestream = at + int64_t(headLength);
            boxes.codestreamBytes = size - boxes.codestream;
            break;
        }
        if (inside && type == "cmap")
            mapped = true;
        uint8_t colour[7] = {};
        if (inside && type == "cdef")
            boxes.appliedAfterDecoding = true;
        if (inside && type == "colr" && length >= headLength + 7 && file.ReadExact(colour, 7) &&
            colour[0] == 1 && kitcodec::be32(colour + 3) == 18)
            boxes.appliedAfterDecoding = true;
        uint8_t entry[3] = {};
        if (inside && type == "pclr" && length >= headLength + 3 && file.ReadExact(entry, 3))
            columns = entry[2];
        at += int64_t(length);
    }
    file.Seek(start, SEEK_SET);
    if (mapped)
        boxes.paletteColumns = columns;
    return boxes;
}

// The tiles of the codestream's main header: their count across and down, size and origin.
struct TileGrid {
    uint64_t across = 0, down = 0, width = 0, height = 0, x0 = 0, y0 = 0;
};

TileGrid tileGridOf(opj_codec_t* codec) {
    TileGrid grid;
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (info != nullptr) {
        grid = {info->tw, info->th, info->tdx, info->tdy, info->tx0, info->ty0};
        opj_destroy_cstr_info(&info);
    }
    return grid;
}

std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t{1} << 19)) >> 20) + " MB";
}

// Before anything is decoded: the components after the palette; the decoder's planes and the
// kit's picture against the kit's limits; the tiles against the file's size; the codestream's
// tile-parts against its end; and the decoder's bookkeeping for code-blocks and precincts.
// Nothing here weighs how many pixels a byte codes: a flat picture codes thousands in one.
bool workFits(KitImage& image, const TileGrid& grid, const opj_image_t* header,
              uint32_t paletteColumns, int64_t fileBytes, const jp2::CodestreamLayout& layout) {
    if (paletteColumns > 4) {
        return jp2::fail(
            image,
            "a palette of " + std::to_string(paletteColumns) + " components is not supported", "");
    }
    const uint64_t width = header->x1 - header->x0, height = header->y1 - header->y0;
    const uint64_t pixels = width * height;
    uint64_t librarySamples = paletteColumns * pixels;
    for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
        const opj_image_comp_t& comp = header->comps[c];
        librarySamples += (width + comp.dx - 1) / comp.dx * ((height + comp.dy - 1) / comp.dy);
    }
    // The kit's picture: 8-bit grey or 24-bit colour, and an alpha plane, at full size.
    const uint32_t channels = paletteColumns > 0 ? paletteColumns : header->numcomps;
    const uint64_t pictureBytes =
        pixels * ((channels >= 3 ? 3 : 1) + (channels == 2 || channels == 4 ? 1 : 0));
    const uint64_t needed = std::max<uint64_t>(librarySamples * sizeof(OPJ_INT32), pictureBytes);
    if (needed > KitImage::kMaxBytes) {
        return jp2::fail(image,
                         "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels in " + std::to_string(channels) +
                             " components is too large to decode (it needs " + megabytes(needed) +
                             "; the limit is " + megabytes(KitImage::kMaxBytes) + ")",
                         "");
    }
    const uint64_t bytes = uint64_t(std::max<int64_t>(fileBytes, 0));
    const uint64_t tiles = grid.across * grid.down;
    if (tiles * kBytesPerTile > bytes) {
        return jp2::fail(image, "the file is too short for " + std::to_string(tiles) + " tiles",
                         "");
    }
    if (layout.cut) {
        return jp2::fail(image,
                         "the file ends before its data (the codestream stops at byte " +
                             std::to_string(layout.length) + " of " +
                             std::to_string(layout.tilePartEnd) + ")",
                         "");
    }
    const uint64_t bookkeeping = layout.bookkeepingBytes();
    if (bookkeeping > kMaxBookkeepingBytes) {
        return jp2::fail(image,
                         "the picture is coded in too many small code-blocks to decode (" +
                             std::to_string(layout.codeBlocks) + " code-blocks and " +
                             std::to_string(layout.precincts) +
                             " precincts in one tile would need about " + megabytes(bookkeeping) +
                             " of bookkeeping; the limit is " + megabytes(kMaxBookkeepingBytes) +
                             ")",
                         "");
    }
    return true;
}

// Whether the library may decode the picture tile by tile, each tile straight into the kit's
// picture, so that it holds one tile's samples at a time instead of the whole picture's: more
// than one tile, components at full resolution, and no JP2 box that the library applies only
// when it decodes the whole picture (palette, channel definitions, sYCC colour).
bool decodesByTiles(const opj_image_t* header, const Boxes& boxes, const TileGrid& grid) {
    if (grid.across * grid.down < 2 || boxes.paletteColumns != 0 || boxes.appliedAfterDecoding)
        return false;
    for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
        if (header->comps[c].dx != 1 || header->comps[c].dy != 1)
            return false;
    }
    return true;
}

// Reads the tiles in the codestream's order; a tile the codestream lacks is left as the library
// leaves it when it decodes the whole picture, every sample 0.
bool decodeTiles(KitImage& image, opj_codec_t* codec, opj_stream_t* stream,
                 const opj_image_t* header, const TileGrid& grid, const std::string& message) {
    if (!jp2::createPicture(image, header))
        return false;
    std::vector<bool> decoded(size_t(grid.across) * grid.down, false);
    std::vector<uint8_t> planes;
    while (true) {
        OPJ_UINT32 index = 0, bytes = 0, components = 0;
        OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        OPJ_BOOL more = OPJ_FALSE;
        if (!opj_read_tile_header(codec, stream, &index, &bytes, &x0, &y0, &x1, &y1, &components,
                                  &more))
            return jp2::fail(image, "cannot decode the picture", message);
        if (!more)
            break;
        if (index >= decoded.size() || components != header->numcomps ||
            x0 < OPJ_INT32(header->x0) || y0 < OPJ_INT32(header->y0) || x1 <= x0 || y1 <= y0 ||
            OPJ_UINT32(x1) > header->x1 || OPJ_UINT32(y1) > header->y1)
            return jp2::fail(image, "a tile lies outside the picture", "");
        uint64_t expected = 0;
        for (OPJ_UINT32 c = 0; c < components; ++c)
            expected += uint64_t(x1 - x0) * uint64_t(y1 - y0) * (header->comps[c].prec > 8 ? 2 : 1);
        if (bytes != expected)
            return jp2::fail(image, "a tile's size does not match the picture's", "");
        try {
            planes.resize(bytes);
        } catch (const std::bad_alloc&) {
            return jp2::fail(image, "not enough memory for a tile", "");
        }
        if (!opj_decode_tile_data(codec, index, planes.data(), bytes, stream))
            return jp2::fail(image, "cannot decode the picture", message);
        jp2::storeTile(image, header, planes.data(), x0 - header->x0, y0 - header->y0,
                       x1 - header->x0, y1 - header->y0);
        decoded[index] = true;
    }
    if (!opj_end_decompress(codec, stream))
        return jp2::fail(image, "cannot decode the picture", message);
    for (size_t t = 0; t < decoded.size(); ++t) {
        if (decoded[t])
            continue;
        const uint64_t p = t % grid.across, q = t / grid.across;
        const uint64_t x0 = std::max<uint64_t>(grid.x0 + p * grid.width, header->x0);
        const uint64_t y0 = std::max<uint64_t>(grid.y0 + q * grid.height, header->y0);
        const uint64_t x1 = std::min<uint64_t>(grid.x0 + (p + 1) * grid.width, header->x1);
        const uint64_t y1 = std::min<uint64_t>(grid.y0 + (q + 1) * grid.height, header->y1);
        if (x1 > x0 && y1 > y0) {
            jp2::storeTile(image, header, nullptr, uint32_t(x0 - header->x0),
                           uint32_t(y0 - header->y0), uint32_t(x1 - header->x0),
                           uint32_t(y1 - header->y0));
        }
    }
    return true;
}

}  // namespace

bool kitDecodeJP2(KitImage& image, KitFile& file) {
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    if (!codecOf(file, format))
        return jp2::fail(image, "not a JPEG-2000 file", "");
    Boxes boxes;
    if (format == OPJ_CODEC_JP2) {
        boxes = boxesOf(file);
    } else {
        boxes.codestream = file.Tell();
        boxes.codestreamBytes = file.Size() - boxes.codestream;
    }
    std::string message;
    jp2::Codec codec(opj_create_decompress(format));
    jp2::StreamTarget target{&file, file.Tell()};
    jp2::Stream stream = jp2::openStream(target, true);
    if (!codec || !stream)
        return jp2::fail(image, "cannot start the decoder", "");
    jp2::collectErrors(codec.get(), message);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* raw = nullptr;
    // Strict: a codestream whose data end before the picture does is refused, not padded.
    if (!opj_setup_decoder(codec.get(), &parameters) ||
        !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE) ||
        !opj_read_header(stream.get(), codec.get(), &raw)) {
        jp2::Image header(raw);
        return jp2::fail(image, "cannot read the header", message);
    }
    jp2::Image img(raw);
    if (!headerFits(image, img.get()))
        return false;
    const jp2::CodestreamLayout layout =
        boxes.codestream >= 0 ? jp2::layoutOf(file, boxes.codestream, boxes.codestreamBytes)
                              : jp2::CodestreamLayout{};
    const TileGrid grid = tileGridOf(codec.get());
    if (!workFits(image, grid, img.get(), boxes.paletteColumns, file.Size() - target.start, layout))
        return false;
    if (decodesByTiles(img.get(), boxes, grid)) {
        if (!decodeTiles(image, codec.get(), stream.get(), img.get(), grid, message))
            return false;
        image.SetNumFrames(1);
        return true;
    }
    if (!opj_decode(codec.get(), stream.get(), img.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) {
        return jp2::fail(image, "cannot decode the picture", message);
    }
    // Palette boxes may have changed the components: check them again.
    if (!headerFits(image, img.get()) || !jp2::storePicture(image, img.get()))
        return false;
    image.SetNumFrames(1);
    return true;
}

bool kitStoredDepthJP2(KitFile& file, KitStoredDepth& depth) {
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    if (!codecOf(file, format))
        return false;
    std::string message;
    jp2::Codec codec(opj_create_decompress(format));
    jp2::StreamTarget target{&file, file.Tell()};
    jp2::Stream stream = jp2::openStream(target, true);
    if (!codec || !stream)
        return false;
    jp2::collectErrors(codec.get(), message);  // kept quiet: a refusal only means "not known"
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* raw = nullptr;
    const bool read = opj_setup_decoder(codec.get(), &parameters) &&
                      opj_read_header(stream.get(), codec.get(), &raw);
    jp2::Image header(raw);
    KitImage scratch;
    if (!read || !headerFits(scratch, header.get()))
        return false;
    // As the decoder takes them: the last of 2 or 4 components is alpha.
    const uint32_t n = header->numcomps;
    int bits = 0;
    for (uint32_t c = 0; c < n; ++c)
        bits = std::max(bits, int(header->comps[c].prec));
    depth = {bits, n >= 3 ? 3 : 1, n == 2 || n == 4};
    return true;
}
