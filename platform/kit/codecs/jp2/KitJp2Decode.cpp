// JPEG-2000 reader for both the JP2 file format and the bare codestream, told apart by the first
// bytes: 1 (grey), 2 (grey and alpha), 3 (colour) or 4 (colour and alpha) components of up to 16
// bits, scaled to 8; signed components offset to unsigned; subsampled components repeated;
// sYCC converted to RGB. The library applies JP2 palette boxes itself.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/jp2/KitJp2Header.h"
#include "platform/kit/codecs/jp2/KitJp2Picture.h"
#include "platform/kit/codecs/jp2/KitJp2Private.h"

namespace {

// Ordinary JP2 files hold a handful of boxes before their codestream; the stored-depth read
// does not walk thousands of them (a file of millions of empty boxes).
constexpr uint64_t kStoredDepthMaxBoxes = 1000;

// Whether the library may decode the picture tile by tile, each tile straight into the kit's
// picture, so that it holds one tile's samples at a time instead of the whole picture's: more
// than one tile, components at full resolution, and no JP2 box that the library applies only
// when it decodes the whole picture (palette, channel definitions, sYCC colour).
bool decodesByTiles(const jp2::OpenedFile& opened, const jp2::CodestreamSize& grid) {
    const opj_image_t* header = opened.header.get();
    if (grid.tiles() < 2 || opened.layout.paletteColumns != 0 || opened.layout.appliedAfterDecoding)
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
                 const opj_image_t* header, const jp2::CodestreamSize& grid,
                 const std::string& message) {
    if (!jp2::createPicture(image, header))
        return false;
    std::vector<bool> decoded(size_t(grid.tiles()), false);
    std::vector<uint8_t> planes;
    uint64_t done = 0;
    image.SetProgress(0);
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
        image.SetProgress(int(100 * ++done / decoded.size()));
    }
    if (!opj_end_decompress(codec, stream))
        return jp2::fail(image, "cannot decode the picture", message);
    for (size_t t = 0; t < decoded.size(); ++t) {
        if (decoded[t])
            continue;
        const uint64_t p = t % grid.tilesAcross, q = t / grid.tilesAcross;
        const uint64_t x0 = std::max<uint64_t>(grid.tileX0 + p * grid.tileWidth, header->x0);
        const uint64_t y0 = std::max<uint64_t>(grid.tileY0 + q * grid.tileHeight, header->y0);
        const uint64_t x1 = std::min<uint64_t>(grid.tileX0 + (p + 1) * grid.tileWidth, header->x1);
        const uint64_t y1 = std::min<uint64_t>(grid.tileY0 + (q + 1) * grid.tileHeight, header->y1);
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
    jp2::OpenedFile opened;
    if (!jp2::openJpeg2000(image, file, opened))
        return false;
    opj_codec_t* codec = opened.codec.get();
    opj_stream_t* stream = opened.stream.get();
    opj_image_t* img = opened.header.get();
    const jp2::CodestreamSize& grid = opened.layout.codestream.size;
    if (decodesByTiles(opened, grid)) {
        if (!decodeTiles(image, codec, stream, img, grid, opened.message))
            return false;
        image.SetNumFrames(1);
        image.SetProgress(100);
        return true;
    }
    // The library tells when each tile is done; a picture of one tile gives no fraction.
    jp2::TileNotes notes{&image};
    jp2::followTileNotes(codec, notes);
    image.SetProgress(grid.tiles() < 2 ? KitImage::kProgressUnknown : 0);
    if (!opj_decode(codec, stream, img) || !opj_end_decompress(codec, stream))
        return jp2::fail(image, "cannot decode the picture", opened.message);
    // Palette boxes may have changed the components: check them again.
    if (!jp2::headerFits(image, img) || !jp2::storePicture(image, img))
        return false;
    image.SetNumFrames(1);
    image.SetProgress(100);
    return true;
}

bool kitStoredDepthJP2(KitFile& file, KitStoredDepth& depth) {
    jp2::FileLayout layout;
    KitImage scratch;  // a refusal only means "not known"
    if (!jp2::checkJpeg2000(scratch, file, layout, kStoredDepthMaxBoxes))
        return false;
    // SIZ gives the components and precisions as the library reads them, a palette the columns
    // the library maps them through; as the decoder takes them, the last of 2 or 4 is alpha.
    const jp2::CodestreamSize& size = layout.codestream.size;
    const bool palette = layout.paletteColumns > 0;
    if (palette && layout.paletteBits == 0)
        return false;
    const uint32_t n = palette ? layout.paletteColumns : size.components;
    const uint32_t bits =
        palette ? layout.paletteBits : *std::max_element(size.bits.begin(), size.bits.begin() + n);
    depth = {int(bits), n >= 3 ? 3 : 1, n == 2 || n == 4};
    return true;
}
