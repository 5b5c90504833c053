// PNG reader over libpng. Palette files keep their palette (2-bit ones widened to 8 bits per
// pixel); grey files get a grey palette; 16-bit samples keep their high byte; colour comes out
// as B, G, R. A palette with one fully transparent entry gives the transparent index; other
// transparency (alpha channels, partial palette alpha, a transparent colour) gives the alpha
// plane.
#include <cmath>
#include <csetjmp>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/png/KitPngPrivate.h"

namespace {

constexpr size_t kSignatureBytes = 8;
// Ancillary chunks kept, and the largest chunk (or decompressed text or profile) accepted.
constexpr png_uint_32 kMaxAncillaryChunks = 256;
constexpr uint32_t kMaxChunkBytes = uint32_t{8} << 20;
// Deflate never expands a byte into more than 1032 (a 258-byte match in two bits).
constexpr uint64_t kMaxDeflateRatio = 1032;

struct Plan {
    uint32_t width, height, bpp;
    int colorType, bitDepth, passes;
    uint32_t fileBitsPerPixel;  // as stored, before the transformations
    int split;  // bytes per pixel to split into colour and alpha (2 GA, 4 BGRA), else 0
    bool interlaced;
    size_t rowBytes;
};

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    KitPngIO io{};
    bool cancelled = false;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

void chooseTransforms(Reader& r, Plan& p) {
    const bool trns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (p.bitDepth == 16) {
        png_set_strip_16(r.png);
    }
    switch (p.colorType) {
        case PNG_COLOR_TYPE_PALETTE:
        case PNG_COLOR_TYPE_GRAY:
            if (p.colorType == PNG_COLOR_TYPE_GRAY && trns && p.bitDepth == 16) {
                png_set_tRNS_to_alpha(r.png);  // a 16-bit transparent grey needs all 16 bits
                p.split = 2, p.bpp = 8;
            } else if (p.bitDepth == 2) {
                png_set_packing(r.png);
                p.bpp = 8;
            } else {
                p.bpp = p.bitDepth == 16 ? 8 : static_cast<uint32_t>(p.bitDepth);
            }
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            p.split = 2, p.bpp = 8;
            break;
        case PNG_COLOR_TYPE_RGB:
            png_set_bgr(r.png);
            if (trns) {
                png_set_tRNS_to_alpha(r.png);
                p.split = 4;
            }
            p.bpp = 24;
            break;
        default:
            png_set_bgr(r.png), p.split = 4, p.bpp = 24;
            break;
    }
}

// The chunks before the pixel data, read with the decoder's limits: libpng checks the header
// (sizes, bit depth for the colour type, methods, checksum). Called inside a guarded step.
void readInfo(Reader& r) {
    png_set_read_fn(r.png, &r.io, kitPngRead);
    png_set_sig_bytes(r.png, kSignatureBytes);
    png_set_user_limits(r.png, KitImage::kMaxDimension, KitImage::kMaxDimension);
    png_set_chunk_cache_max(r.png, kMaxAncillaryChunks);
    png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
    png_read_info(r.png, r.info);
}

// Guarded step: the header alone, as readInfo checks it. False after a libpng error.
bool readHeaderOnly(Reader& r) {
    if (setjmp(png_jmpbuf(r.png))) {
        return false;
    }
    readInfo(r);
    return true;
}

// Guarded step: signature, header and transformations. False after a libpng error.
bool prepare(Reader& r, Plan& p) {
    if (setjmp(png_jmpbuf(r.png))) {
        return false;
    }
    readInfo(r);
    p.width = png_get_image_width(r.png, r.info);
    p.height = png_get_image_height(r.png, r.info);
    p.colorType = png_get_color_type(r.png, r.info);
    p.bitDepth = png_get_bit_depth(r.png, r.info);
    p.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    p.fileBitsPerPixel = uint32_t(png_get_channels(r.png, r.info)) * uint32_t(p.bitDepth);
    chooseTransforms(r, p);
    p.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    p.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

void splitRow(const png_byte* in, KitImage& image, uint32_t row, int split) {
    uint8_t* out = image.GetBits(row);
    uint8_t* alpha = image.AlphaGetPointer(0, static_cast<int32_t>(row));
    const uint32_t width = image.GetWidth();
    for (uint32_t x = 0; x < width; ++x, in += split) {
        if (split == 2) {
            out[x] = in[0];
        } else {
            out[3 * x] = in[0], out[3 * x + 1] = in[1], out[3 * x + 2] = in[2];
        }
        alpha[x] = in[split - 1];
    }
}

// Guarded step: every pass over every row, top row first. False after an error or escape.
bool readRows(Reader& r, const Plan& p, KitImage& image, png_bytep buffer) {
    if (setjmp(png_jmpbuf(r.png))) {
        return false;
    }
    for (int pass = 0; pass < p.passes; ++pass) {
        for (uint32_t y = 0; y < p.height; ++y) {
            if (image.GetEscape() == 1) {
                r.cancelled = true;
                return false;
            }
            const uint32_t row = p.height - 1 - y;
            png_bytep target = !p.split       ? image.GetBits(row)
                               : p.interlaced ? buffer + size_t{y} * p.rowBytes
                                              : buffer;
            png_read_row(r.png, target, nullptr);
            if (p.split && pass == p.passes - 1) {
                splitRow(target, image, row, p.split);
            }
            image.SetProgress(static_cast<int>((100ull * (uint64_t(pass) * p.height + y + 1)) /
                                               (uint64_t(p.passes) * p.height)));
        }
    }
    return true;
}

// The file's palette with its tRNS alphas; returns the transparent alphas per index.
std::vector<uint8_t> setFilePalette(Reader& r, KitImage& image) {
    png_colorp colors = nullptr;
    int count = 0;
    png_get_PLTE(r.png, r.info, &colors, &count);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_get_tRNS(r.png, r.info, &alphas, &alphaCount, nullptr);
    count = std::min(std::max(count, 0), 256);
    alphaCount = alphas ? std::min(std::max(alphaCount, 0), count) : 0;
    std::vector<KitRGBQuad> palette(static_cast<size_t>(count));
    std::vector<uint8_t> trans(256, 255);
    for (int i = 0; i < count; ++i) {
        palette[i].red = colors[i].red, palette[i].green = colors[i].green;
        palette[i].blue = colors[i].blue;
        if (alphaCount > 0) {
            palette[i].alpha = i < alphaCount ? alphas[i] : 255;
            trans[i] = palette[i].alpha;
        }
    }
    image.SetPalette(palette.data(), static_cast<uint32_t>(count));
    return trans;
}

// One fully transparent entry and no partial ones: the transparent index; otherwise the
// palette alphas go into an alpha plane.
void applyPaletteAlpha(KitImage& image, const std::vector<uint8_t>& trans) {
    int transparent = -1;
    bool partial = false;
    for (int i = 0; i < 256; ++i) {
        if (trans[i] == 0 && transparent < 0) {
            transparent = i;
        } else if (trans[i] != 255) {
            partial = true;
        }
    }
    if (!partial) {
        image.SetTransIndex(transparent);
        return;
    }
    image.AlphaCreate();
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        for (uint32_t x = 0; x < image.GetWidth(); ++x) {
            const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
            image.AlphaSet(px, py, trans[image.GetPixelIndex(px, py)]);
        }
    }
}

// Grey palette for 1, 2, 4 or 8 bits; a transparent grey level becomes the transparent index.
void setGreyPalette(Reader& r, const Plan& p, KitImage& image) {
    const uint32_t levels = 1u << std::min(p.bitDepth, 8);
    std::vector<KitRGBQuad> palette(levels);
    for (uint32_t i = 0; i < levels; ++i) {
        const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
        palette[i].red = palette[i].green = palette[i].blue = v;
    }
    image.SetPalette(palette.data(), levels);
    png_color_16p transColor = nullptr;
    if (p.colorType == PNG_COLOR_TYPE_GRAY && !p.split &&
        png_get_tRNS(r.png, r.info, nullptr, nullptr, &transColor) && transColor &&
        transColor->gray < levels) {
        image.SetTransIndex(transColor->gray);
    }
}

void keepInfo(Reader& r, KitImage& image) {
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(r.png, r.info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        image.SetXDPI(static_cast<int32_t>(std::lround(xRes * 0.0254)));
        image.SetYDPI(static_cast<int32_t>(std::lround(yRes * 0.0254)));
    }
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(r.png, r.info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        if (std::string(texts[i].key) == "Comment" && texts[i].text) {
            image.SetComment(texts[i].text);  // NUL-terminated for tEXt, zTXt and iTXt
            break;
        }
    }
}

bool setupImage(Reader& r, const Plan& p, KitImage& image, std::vector<uint8_t>& trans) {
    if (!image.Create(p.width, p.height, p.bpp, KIT_FORMAT_PNG)) {
        return false;
    }
    const size_t pixelBytes = p.split ? size_t(p.split) : 0;
    if ((pixelBytes && p.rowBytes != size_t{p.width} * pixelBytes) ||
        (!pixelBytes && p.rowBytes > image.GetEffWidth())) {
        image.SetLastError("PNG: unexpected row layout");
        return false;
    }
    if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
        trans = setFilePalette(r, image);
    } else if (p.bpp <= 8) {
        setGreyPalette(r, p, image);
    }
    if (p.split && !image.AlphaCreate()) {
        image.SetLastError("PNG: cannot allocate the alpha plane");
        return false;
    }
    image.SetNumFrames(1);
    keepInfo(r, image);
    return true;
}

// The picture's samples cannot come from fewer compressed bytes than the rest of the file
// holds: a short file that promises a huge picture is refused before anything is allocated
// (unless the caller asked to keep partial decodes with escape -1).
bool pictureFitsFile(Reader& r, const Plan& p, KitImage& image) {
    const int64_t remaining = r.io.file->Remaining();
    if (remaining < 0 || image.GetEscape() == -1) {
        return true;
    }
    const uint64_t bits = uint64_t(p.width) * p.height * p.fileBitsPerPixel;
    if (bits / 8 <= uint64_t(remaining) * kMaxDeflateRatio) {
        return true;
    }
    image.SetLastError("PNG: the file is too short for a picture of " + std::to_string(p.width) +
                       " x " + std::to_string(p.height) + " pixels");
    return false;
}

bool decode(Reader& r, KitImage& image) {
    Plan plan{};
    if (!prepare(r, plan)) {
        image.SetLastError(kitPngErrorText(r.io));
        return false;
    }
    if (!pictureFitsFile(r, plan, image)) {
        return false;
    }
    std::vector<uint8_t> trans;
    if (!setupImage(r, plan, image, trans)) {
        return false;
    }
    std::vector<png_byte> buffer;
    if (plan.split) {
        buffer.resize(plan.rowBytes * (plan.interlaced ? plan.height : 1));
    }
    if (!readRows(r, plan, image, buffer.data())) {
        image.SetLastError(r.cancelled ? "Cancelled" : kitPngErrorText(r.io));
        return false;
    }
    if (!trans.empty()) {
        applyPaletteAlpha(image, trans);
    }
    image.SetProgress(100);
    return true;
}

// Starts `r` on `file`, whose signature has been read: false when libpng cannot start.
bool start(Reader& r, KitFile& file) {
    r.io.file = &file;
    r.io.chunkLimit = kMaxChunkBytes;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.io, kitPngError, kitPngWarning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    return r.info != nullptr;
}

bool isSignature(const png_byte* bytes) {
    return png_sig_cmp(bytes, 0, kSignatureBytes) == 0;
}

}  // namespace

bool kitDecodePNG(KitImage& image, KitFile& file) {
    png_byte signature[kSignatureBytes];
    if (!file.ReadExact(signature, kSignatureBytes) || !isSignature(signature)) {
        image.SetLastError("PNG: not a PNG file");
        return false;
    }
    if (image.GetFrame() != 0) {
        image.SetLastError("PNG: the file holds one image only");
        return false;
    }
    Reader r;
    if (!start(r, file)) {
        image.SetLastError("PNG: cannot create the decoder");
        return false;
    }
    return decode(r, image);
}

// The signature and the header chunk, followed by an empty pixel-data chunk (after a palette of
// one colour, which a palette picture needs first) so that libpng's header reader stops there:
// the rest of the file is not read.
bool kitStoredDepthPNG(KitFile& file, KitStoredDepth& depth) {
    constexpr size_t kHeaderChunk = 8 + 13 + 4;  // length and type, the fields, the checksum
    std::vector<uint8_t> head(kSignatureBytes + kHeaderChunk);
    if (!file.ReadExact(head.data(), head.size()) || !isSignature(head.data()))
        return false;
    if (head[kSignatureBytes + 8 + 9] == PNG_COLOR_TYPE_PALETTE)
        head.insert(head.end(), {0, 0, 0, 3, 'P', 'L', 'T', 'E', 0, 0, 0, 0xA7, 0x7A, 0x3D, 0xDA});
    head.insert(head.end(), {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E});
    KitMemFile header(head.data() + kSignatureBytes, head.size() - kSignatureBytes);
    Reader r;
    if (!start(r, header) || !readHeaderOnly(r))
        return false;
    // libpng has checked the colour type: its colour and alpha bits tell the samples.
    const int type = png_get_color_type(r.png, r.info);
    depth = {png_get_bit_depth(r.png, r.info), (type & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1,
             (type & PNG_COLOR_MASK_ALPHA) != 0};
    return true;
}
