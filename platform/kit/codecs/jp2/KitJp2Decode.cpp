// JPEG-2000 reader for both the JP2 file format and the bare codestream, told apart by the first
// bytes: 1 (grey), 2 (grey and alpha), 3 (colour) or 4 (colour and alpha) components of up to 16
// bits, scaled to 8; signed components offset to unsigned; subsampled components repeated;
// sYCC converted to RGB. The library applies JP2 palette boxes itself.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/jp2/KitJp2Codestream.h"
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

// Memory the decoder spends on each code-block and on each precinct of a band before it decodes a
// pixel (measured with libopenjp2 2.5 on flat 4000 x 4000 pictures coded in 4 x 4 code-blocks,
// and in 4 x 4 code-blocks each in its own precinct), and the most of it a file may ask for.
// Ordinary encoders use 64 x 64 code-blocks: the largest picture the kit decodes (1 GB of the
// decoder's samples) keeps 35 MB in them, 135 MB in 32 x 32 ones.
constexpr uint64_t kBytesPerCodeBlock = 384;
constexpr uint64_t kBytesPerPrecinct = 176;
constexpr uint64_t kMaxBookkeepingBytes = uint64_t{256} << 20;
// Each tile has at least one tile-part: a 12-byte SOT marker segment and a 2-byte SOD marker.
constexpr uint64_t kBytesPerTile = 14;

// What the reader needs of a JP2 file's boxes: the columns of the palette its indices are mapped
// through (the library applies it after decoding, allocating one plane per column) and where
// the codestream lies.
struct Boxes {
    uint32_t paletteColumns = 0;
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
            boxes.codestream = at + int64_t(headLength);
            boxes.codestreamBytes = int64_t(length - headLength);
            break;
        }
        if (inside && type == "cmap")
            mapped = true;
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

std::string megabytes(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t{1} << 19)) >> 20) + " MB";
}

// Before anything is decoded: the components after the palette; the decoder's planes and the
// kit's picture against the kit's limits; the tiles against the file's size; the codestream's
// tile-parts against its end; and the decoder's bookkeeping for code-blocks and precincts.
// Nothing here weighs how many pixels a byte codes: a flat picture codes thousands in one.
bool workFits(KitImage& image, opj_codec_t* codec, const opj_image_t* header,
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
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    const uint64_t tiles = info != nullptr ? uint64_t(info->tw) * info->th : 0;
    opj_destroy_cstr_info(&info);
    if (tiles * kBytesPerTile > bytes) {
        return jp2::fail(image, "the file is too short for " + std::to_string(tiles) + " tiles",
                         "");
    }
    if (layout.cut) {
        return jp2::fail(image,
                         "the file ends before its data: the codestream has " +
                             std::to_string(layout.length) + " bytes, its tiles announce " +
                             std::to_string(layout.tilePartEnd),
                         "");
    }
    const uint64_t bookkeeping =
        layout.codeBlocks * kBytesPerCodeBlock + layout.precincts * kBytesPerPrecinct;
    if (bookkeeping > kMaxBookkeepingBytes) {
        return jp2::fail(image,
                         "the picture is coded in too many small pieces to decode (" +
                             std::to_string(layout.codeBlocks) + " code-blocks and " +
                             std::to_string(layout.precincts) + " precincts would need about " +
                             megabytes(bookkeeping) + " of bookkeeping; the limit is " +
                             megabytes(kMaxBookkeepingBytes) + ")",
                         "");
    }
    return true;
}

// One component read along the picture's rows (top-down) as unsigned 8-bit values: the
// component column under each picture column, and the 8-bit value of each sample value (signed
// components offset to unsigned, clamped to the component's range, scaled to 0..255).
class ComponentRows {
  public:
    ComponentRows(const opj_image_t* img, OPJ_UINT32 c, uint32_t width)
        : comp_(img->comps[c]), y0_(img->y0) {
        columns_.resize(width);
        for (uint32_t x = 0; x < width; ++x) {
            columns_[x] = uint32_t(
                std::clamp<int64_t>(int64_t((img->x0 + x) / comp_.dx) - comp_.x0, 0, comp_.w - 1));
        }
        const int64_t maxValue = (int64_t{1} << comp_.prec) - 1;
        offset_ = comp_.sgnd ? int64_t{1} << (comp_.prec - 1) : 0;
        levels_.resize(size_t(maxValue) + 1);
        for (int64_t v = 0; v <= maxValue; ++v)
            levels_[size_t(v)] = static_cast<uint8_t>((v * 255 + maxValue / 2) / maxValue);
    }
    void selectRow(uint32_t y) {
        const int64_t cy =
            std::clamp<int64_t>(int64_t((y0_ + y) / comp_.dy) - comp_.y0, 0, comp_.h - 1);
        row_ = comp_.data + cy * int64_t(comp_.w);
    }
    uint8_t at(uint32_t x) const {
        const int64_t v = std::clamp<int64_t>(int64_t(row_[columns_[x]]) + offset_, 0,
                                              int64_t(levels_.size()) - 1);
        return levels_[size_t(v)];
    }

  private:
    const opj_image_comp_t& comp_;
    OPJ_UINT32 y0_;
    std::vector<uint32_t> columns_;
    std::vector<uint8_t> levels_;
    int64_t offset_ = 0;
    const OPJ_INT32* row_ = nullptr;
};

uint8_t clamp8(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// sYCC (8-bit scaled) to B, G, R.
void yccToBgr(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* out) {
    const double b = cb - 128.0, r = cr - 128.0;
    out[2] = clamp8(y + 1.402 * r);
    out[1] = clamp8(y - 0.344136 * b - 0.714136 * r);
    out[0] = clamp8(y + 1.772 * b);
}

bool store(KitImage& image, const opj_image_t* img) {
    const uint32_t width = img->x1 - img->x0, height = img->y1 - img->y0;
    const OPJ_UINT32 n = img->numcomps;
    for (OPJ_UINT32 c = 0; c < n; ++c) {
        if (img->comps[c].data == nullptr || img->comps[c].w == 0 || img->comps[c].h == 0) {
            return jp2::fail(image, "a component has no data", "");
        }
    }
    const bool color = n >= 3, alpha = n == 2 || n == 4;
    if (image.Create(width, height, color ? 24 : 8, KIT_FORMAT_JP2) == nullptr)
        return false;
    if (alpha && !image.AlphaCreate())
        return false;
    const bool ycc = color && img->color_space == OPJ_CLRSPC_SYCC;
    std::vector<ComponentRows> comps;
    for (OPJ_UINT32 c = 0; c < n; ++c)
        comps.emplace_back(img, c, width);
    for (uint32_t y = 0; y < height; ++y) {
        for (ComponentRows& comp : comps)
            comp.selectRow(y);
        const uint32_t row = height - 1 - y;
        uint8_t* dst = image.GetBits(row);
        if (!color) {
            for (uint32_t x = 0; x < width; ++x)
                dst[x] = comps[0].at(x);
        } else if (ycc) {
            for (uint32_t x = 0; x < width; ++x)
                yccToBgr(comps[0].at(x), comps[1].at(x), comps[2].at(x), dst + 3 * x);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                dst[3 * x] = comps[2].at(x);
                dst[3 * x + 1] = comps[1].at(x);
                dst[3 * x + 2] = comps[0].at(x);
            }
        }
        if (alpha) {
            uint8_t* a = image.AlphaGetPointer(0, int32_t(row));
            for (uint32_t x = 0; x < width; ++x)
                a[x] = comps[n - 1].at(x);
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
    if (!workFits(image, codec.get(), img.get(), boxes.paletteColumns, file.Size() - target.start,
                  layout))
        return false;
    if (!opj_decode(codec.get(), stream.get(), img.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) {
        return jp2::fail(image, "cannot decode the picture", message);
    }
    // Palette boxes may have changed the components: check them again.
    if (!headerFits(image, img.get()) || !store(image, img.get()))
        return false;
    image.SetNumFrames(1);
    return true;
}
