// PNG writer over libpng. Images below 24 bits are written as grey when their palette is the
// plain grey ramp of their depth, else as palette files (the transparent index as tRNS);
// 24-bit images as RGB; an alpha plane makes grey+alpha or RGBA. Codec option 1 interlaces.
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/png/KitPngPrivate.h"

namespace {

// Only an option value of exactly 1 gives Adam7 interlacing; any other value writes rows in plain
// order.
constexpr uint32_t kOptionInterlaced = 1;

enum class Kind { Palette, Grey, GreyAlpha, Rgb, Rgba };

// Chosen once by choosePlan before anything is written; rowBytes sizes the row buffer and is the
// count copied straight from the image for the three direct kinds.
struct Plan {
    Kind kind;
    int bitDepth;
    int colorType;
    size_t rowBytes;
};

// The Writer lives in kitEncodePNG's frame, above the setjmp in writeImage, so its destructor
// still frees both structures after libpng jumps back on an error.
struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    KitPngIO io{};
    // Set only when the escape check stops the write, so the caller reports "Cancelled" rather
    // than libpng's text.
    bool cancelled = false;
    ~Writer() { png_destroy_write_struct(&png, &info); }
};

bool isGreyRamp(const KitImage& image) {
    const uint32_t levels = 1u << image.GetBpp();
    if (image.GetNumColors() != levels) {
        return false;
    }
    for (uint32_t i = 0; i < levels; ++i) {
        KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        // Entry i must be the evenly spaced level of its depth: at 4 bits there are 16 levels, so
        // entry 3 must be 3*255/15 = 51 in all three channels.
        const auto v = static_cast<uint8_t>(i * 255 / (levels - 1));
        if (c.red != v || c.green != v || c.blue != v) {
            return false;
        }
    }
    return true;
}

Plan choosePlan(const KitImage& image) {
    const bool alpha = image.AlphaIsValid();
    const size_t width = image.GetWidth();
    if (image.GetBpp() == 24) {
        return alpha ? Plan{Kind::Rgba, 8, PNG_COLOR_TYPE_RGB_ALPHA, width * 4}
                     : Plan{Kind::Rgb, 8, PNG_COLOR_TYPE_RGB, width * 3};
    }
    const bool grey = isGreyRamp(image);
    // With an alpha plane, depths below 24 are widened to 8-bit samples: grey+alpha for a grey
    // ramp, otherwise full RGBA.
    if (alpha) {
        return grey ? Plan{Kind::GreyAlpha, 8, PNG_COLOR_TYPE_GRAY_ALPHA, width * 2}
                    : Plan{Kind::Rgba, 8, PNG_COLOR_TYPE_RGB_ALPHA, width * 4};
    }
    const int depth = static_cast<int>(image.GetBpp());
    // Packed rows round up to whole bytes: 10 pixels at 4 bits give (40+7)/8 = 5 bytes.
    const size_t rowBytes = (width * size_t(depth) + 7) / 8;
    return grey ? Plan{Kind::Grey, depth, PNG_COLOR_TYPE_GRAY, rowBytes}
                : Plan{Kind::Palette, depth, PNG_COLOR_TYPE_PALETTE, rowBytes};
}

// One row (bottom-up index) in the layout of the plan; colour as B, G, R (png_set_bgr).
void fillRow(const KitImage& image, const Plan& p, uint32_t row, png_bytep out) {
    const uint8_t* bits = image.GetBits(row);
    // Grey and palette rows are already packed at the PNG depth, and RGB rows are B, G, R, which
    // png_set_bgr turns around.
    if (p.kind == Kind::Palette || p.kind == Kind::Grey || p.kind == Kind::Rgb) {
        std::memcpy(out, bits, p.rowBytes);
        return;
    }
    const auto y = static_cast<int32_t>(row);
    for (int32_t x = 0; x < static_cast<int32_t>(image.GetWidth()); ++x) {
        KitRGBQuad c = image.GetPixelColor(x, y, false);
        // A grey ramp has equal channels, so red alone gives the grey sample.
        if (p.kind == Kind::GreyAlpha) {
            *out++ = c.red;
        } else {
            *out++ = c.blue, *out++ = c.green, *out++ = c.red;
        }
        *out++ = image.AlphaGet(x, y);
    }
}

void setPalette(Writer& w, const KitImage& image) {
    png_color colors[256] = {};
    png_byte alphas[256];
    // PLTE must hold at least one entry, so an image with no colours still writes one.
    const uint32_t count = std::max(1u, image.GetNumColors());
    for (uint32_t i = 0; i < count; ++i) {
        KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        colors[i] = png_color{c.red, c.green, c.blue};
        alphas[i] = 255;
    }
    png_set_PLTE(w.png, w.info, colors, static_cast<int>(count));
    const int32_t trans = image.GetTransIndex();
    // tRNS gets trans+1 alphas, all 255 but the transparent one: index 3 gives 255, 255, 255, 0.
    // An index outside the palette writes no tRNS.
    if (trans >= 0 && static_cast<uint32_t>(trans) < count) {
        alphas[trans] = 0;
        png_set_tRNS(w.png, w.info, alphas, trans + 1, nullptr);
    }
}

void setInfo(Writer& w, const Plan& p, KitImage& image) {
    const bool interlaced = image.GetCodecOption(KIT_FORMAT_PNG) == kOptionInterlaced;
    png_set_IHDR(w.png, w.info, image.GetWidth(), image.GetHeight(), p.bitDepth, p.colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (p.kind == Kind::Palette) {
        setPalette(w, image);
    }
    const int32_t trans = image.GetTransIndex();
    // For grey the transparent index is also the grey sample value, so it must fit the depth:
    // below 16 at 4 bits.
    if (p.kind == Kind::Grey && trans >= 0 && trans < (1 << p.bitDepth)) {
        png_color_16 grey{};
        grey.gray = static_cast<png_uint_16>(trans);
        png_set_tRNS(w.png, w.info, nullptr, 0, &grey);
    }
    if (image.GetXDPI() > 0 && image.GetYDPI() > 0) {
        // Dots per inch become pixels per metre: 72 / 0.0254 = 2834.6, rounded to 2835.
        png_set_pHYs(w.png, w.info, static_cast<png_uint_32>(std::lround(image.GetXDPI() / 0.0254)),
                     static_cast<png_uint_32>(std::lround(image.GetYDPI() / 0.0254)),
                     PNG_RESOLUTION_METER);
    }
    if (!image.GetComment().empty()) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Comment");
        text.text = const_cast<char*>(image.GetComment().c_str());
        text.text_length = image.GetComment().size();
        png_set_text(w.png, w.info, &text, 1);
    }
}

// Guarded step: the whole file, every pass over every row. False after an error or escape.
bool writeImage(Writer& w, const Plan& p, KitImage& image, png_bytep row) {
    // kitPngError longjmps back here, making this call return false; it must be armed before the
    // first libpng call of the step.
    if (setjmp(png_jmpbuf(w.png))) {
        return false;
    }
    png_set_write_fn(w.png, &w.io, kitPngWrite, kitPngFlush);
    setInfo(w, p, image);
    png_write_info(w.png, w.info);
    if (p.kind == Kind::Rgb || p.kind == Kind::Rgba) {
        // Set after png_write_info, only for the kinds whose rows carry three colour bytes a
        // pixel.
        png_set_bgr(w.png);
    }
    // Adam7 gives 7 passes, otherwise 1; each pass is given every whole row and libpng keeps the
    // pixels of that pass.
    const int passes = png_set_interlace_handling(w.png);
    const uint32_t height = image.GetHeight();
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) {
            if (image.GetEscape() == 1) {
                w.cancelled = true;
                return false;
            }
            // The image stores rows bottom-up, so the first PNG row is stored row height-1.
            fillRow(image, p, height - 1 - y, row);
            png_write_row(w.png, row);
        }
        // Progress advances per pass: after the first of 7 passes it is 100*1/7 = 14.
        image.SetProgress(100 * (pass + 1) / passes);
    }
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool kitEncodePNG(KitImage& image, KitFile& file) {
    if (!image.IsValid()) {
        image.SetLastError("PNG: there is no image to write");
        return false;
    }
    Writer w;
    w.io.file = &file;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.io, kitPngError, kitPngWarning);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    // A failed png struct leaves info null too, so this one test covers both.
    if (!w.info) {
        image.SetLastError("PNG: cannot create the encoder");
        return false;
    }
    const Plan plan = choosePlan(image);
    std::vector<png_byte> row(plan.rowBytes + 8);
    if (!writeImage(w, plan, image, row.data())) {
        image.SetLastError(w.cancelled ? "Cancelled" : kitPngErrorText(w.io));
        return false;
    }
    return true;
}
