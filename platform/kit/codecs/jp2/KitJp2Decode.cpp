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
#include "platform/kit/codecs/jp2/KitJp2Private.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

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

// Decoded samples (of 1 or 2 bytes each) a file may ask for whatever its size, and per byte of
// the file beyond that: a codestream that promises a far larger picture than its bytes can code
// is refused before the library allocates its 32-bit planes for it. The library holds 4 bytes
// and the kit 1 per sample, so a file of 100 KB stays within about 512 MB; 1024 samples per
// byte is 0.023 bits per colour pixel, below the coarsest layers real photographs are coded at,
// and flat pages of up to 64 MB of samples (a grey page of 8.5 x 11 in at 600 dpi) open from
// a few bytes. The same bound holds for the kit's picture, which repeats subsampled components
// over every pixel: a component sampled every ninth column still fills all of them.
constexpr uint64_t kSampleBytesWithoutData = uint64_t{64} << 20;
constexpr uint64_t kSampleBytesPerFileByte = 1024;
// Each tile has at least one tile-part: a 12-byte SOT marker segment and a 2-byte SOD marker.
constexpr uint64_t kBytesPerTile = 14;

// The palette a JP2 header box maps its indices through (the library applies it after
// decoding, allocating one plane per column): columns and bytes per entry.
struct Palette {
    uint32_t columns = 0;
    uint32_t sampleBytes = 1;
};

// Walks the boxes of the JP2 file at `file`'s position: the palette (pclr) counts only with a
// component mapping (cmap) box beside it in the JP2 header box, as the library applies it only
// then. Leaves the position where it was.
Palette paletteOf(KitFile& file) {
    Palette palette;
    const int64_t start = file.Tell();
    const int64_t size = file.Size();
    if (start < 0 || size < start)
        return palette;
    bool mapped = false;
    Palette found;
    // Top-level boxes, then (inside jp2h) its sub-boxes.
    int64_t at = start, end = size;
    bool inside = false;
    while (at + 8 <= end) {
        uint8_t head[16] = {};
        if (!file.Seek(at, SEEK_SET) || !file.ReadExact(head, 8))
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
        if (!inside && type == "jp2h") {
            inside = true;
            end = at + int64_t(length);
            at += int64_t(headLength);
            continue;
        }
        if (!inside && type == "jp2c")
            break;  // the codestream follows the header box
        if (inside && type == "cmap")
            mapped = true;
        uint8_t entry[3 + 255] = {};
        if (inside && type == "pclr" && length >= headLength + 3 &&
            file.ReadExact(entry, size_t(std::min<uint64_t>(length - headLength, sizeof entry)))) {
            found.columns = entry[2];
            for (uint32_t c = 0; c < found.columns && 3 + c < sizeof entry; ++c) {
                const uint32_t bits = (entry[3 + c] & 0x7Fu) + 1;
                found.sampleBytes = std::max(found.sampleBytes, bits > 8 ? 2u : 1u);
            }
        }
        at += int64_t(length);
    }
    file.Seek(start, SEEK_SET);
    if (mapped)
        palette = found;
    return palette;
}

// Before anything is decoded: the components after the palette, the samples against the kit's
// limits and against what the file's bytes can code, and the tiles against the file's size.
bool workFits(KitImage& image, opj_codec_t* codec, const opj_image_t* header,
              const Palette& palette, int64_t fileBytes) {
    if (palette.columns > 4) {
        return jp2::fail(image,
                         "a palette of " + std::to_string(palette.columns) +
                             " components is not supported",
                         "");
    }
    const uint64_t pixels = uint64_t(header->x1 - header->x0) * (header->y1 - header->y0);
    uint64_t sampleBytes = palette.columns * pixels * palette.sampleBytes;
    uint64_t librarySamples = palette.columns * pixels;
    for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
        const opj_image_comp_t& comp = header->comps[c];
        const uint64_t samples = (uint64_t(header->x1 - header->x0) + comp.dx - 1) / comp.dx *
                                 ((uint64_t(header->y1 - header->y0) + comp.dy - 1) / comp.dy);
        sampleBytes += samples * (comp.prec > 8 ? 2 : 1);
        librarySamples += samples;
    }
    // The kit's picture: 8-bit grey or 24-bit colour, and an alpha plane, at full size.
    const uint32_t channels = palette.columns > 0 ? palette.columns : header->numcomps;
    const uint64_t pictureBytes =
        pixels * ((channels >= 3 ? 3 : 1) + (channels == 2 || channels == 4 ? 1 : 0));
    const uint64_t bytes = uint64_t(std::max<int64_t>(fileBytes, 0));
    if (librarySamples * sizeof(OPJ_INT32) > KitImage::kMaxBytes ||
        std::max(sampleBytes, pictureBytes) >
            std::max(kSampleBytesWithoutData, bytes * kSampleBytesPerFileByte)) {
        return jp2::fail(image,
                         "the file is too short for a picture of " +
                             std::to_string(header->x1 - header->x0) + " x " +
                             std::to_string(header->y1 - header->y0) + " pixels",
                         "");
    }
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    const uint64_t tiles = info != nullptr ? uint64_t(info->tw) * info->th : 0;
    opj_destroy_cstr_info(&info);
    if (tiles * kBytesPerTile > bytes) {
        return jp2::fail(image, "the file is too short for " + std::to_string(tiles) + " tiles",
                         "");
    }
    return true;
}

// Component `c` at image pixel (x, y) (top-down), as an unsigned 8-bit value.
uint8_t sample(const opj_image_t* img, OPJ_UINT32 c, uint32_t x, uint32_t y) {
    const opj_image_comp_t& comp = img->comps[c];
    const int64_t cx =
        std::clamp<int64_t>(int64_t((img->x0 + x) / comp.dx) - comp.x0, 0, comp.w - 1);
    const int64_t cy =
        std::clamp<int64_t>(int64_t((img->y0 + y) / comp.dy) - comp.y0, 0, comp.h - 1);
    int64_t v = comp.data[cy * comp.w + cx];
    const int64_t maxValue = (int64_t{1} << comp.prec) - 1;
    if (comp.sgnd)
        v += int64_t{1} << (comp.prec - 1);
    v = std::clamp<int64_t>(v, 0, maxValue);
    return static_cast<uint8_t>((v * 255 + maxValue / 2) / maxValue);
}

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
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t row = height - 1 - y;
        uint8_t* dst = image.GetBits(row);
        uint8_t* a = alpha ? image.AlphaGetPointer(0, int32_t(row)) : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            if (!color) {
                dst[x] = sample(img, 0, x, y);
            } else if (ycc) {
                yccToBgr(sample(img, 0, x, y), sample(img, 1, x, y), sample(img, 2, x, y),
                         dst + 3 * x);
            } else {
                dst[3 * x] = sample(img, 2, x, y);
                dst[3 * x + 1] = sample(img, 1, x, y);
                dst[3 * x + 2] = sample(img, 0, x, y);
            }
            if (a != nullptr)
                a[x] = sample(img, n - 1, x, y);
        }
    }
    return true;
}

}  // namespace

bool kitDecodeJP2(KitImage& image, KitFile& file) {
    OPJ_CODEC_FORMAT format = OPJ_CODEC_UNKNOWN;
    if (!codecOf(file, format))
        return jp2::fail(image, "not a JPEG-2000 file", "");
    const Palette palette = format == OPJ_CODEC_JP2 ? paletteOf(file) : Palette{};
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
    if (!opj_setup_decoder(codec.get(), &parameters) ||
        !opj_read_header(stream.get(), codec.get(), &raw)) {
        jp2::Image header(raw);
        return jp2::fail(image, "cannot read the header", message);
    }
    jp2::Image img(raw);
    if (!headerFits(image, img.get()) ||
        !workFits(image, codec.get(), img.get(), palette, file.Size() - target.start))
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
