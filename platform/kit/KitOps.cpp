/*
 * Shared helpers behind the kit's image operations: error texts, input checks, progress with the
 * escape test, byte planes of any depth, fresh images, per-channel tables and swapping in a new
 * bitmap. Each failing check returns the result of fail, false with the text stored on the image,
 * so a caller can return it directly. planesOf reads a 24-bit image's rows in place and converts
 * every other depth through the palette into storage the planes own. adoptBitmap moves a fresh
 * image's bitmap into this one and empties the fresh image.
 */
#include "platform/kit/KitOps.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kitops {

bool fail(KitImage& image, const std::string& text) {
    image.SetLastError(text);
    return false;
}

bool requirePixels(KitImage& image, const char* operation) {
    if (image.IsValid()) {
        return true;
    }
    // The text names the operation, e.g. "Skew: the image is empty".
    return fail(image, std::string(operation) + ": the image is empty");
}

bool allFinite(std::initializer_list<double> values) {
    // NaN and both infinities fail. An empty list passes, as all_of is true on an empty range.
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool RowProgress::step(uint64_t row) {
    if (image_.GetEscape() == 1) {
        return fail(image_, "Cancelled");
    }
    // rows_ is at least 1, so this never divides by zero. Row 50 of 200 reports 25.
    image_.SetProgress(static_cast<int>(row * 100 / rows_));
    return true;
}

bool BandProgress::step() {
    // Once any band has seen the escape, the other bands stop at their next step without testing
    // it themselves.
    if (cancelled_.load(std::memory_order_relaxed)) {
        return false;
    }
    if (image_.GetEscape() == 1) {
        cancelled_.store(true);
        return false;
    }
    // fetch_add returns the count before this row, so the first row done reports 0.
    const uint64_t done = done_.fetch_add(1, std::memory_order_relaxed);
    image_.SetProgress(static_cast<int>(done * 100 / rows_));
    return true;
}

bool BandProgress::finish() {
    if (cancelled_.load()) {
        // The "Cancelled" text is set here on the calling thread, never from the worker threads.
        return fail(image_, "Cancelled");
    }
    return true;
}

Planes planesOf(const KitImage& image) {
    Planes p;
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    const uint32_t bpp = image.GetBpp();
    // 24-bit rows are read in place: nothing is copied, and stride is the padded row width.
    if (bpp == 24) {
        p.channels = 3;
        p.stride = image.GetEffWidth();
        p.data = image.GetBits(0);
        return p;
    }
    // Only 8-bit grey images keep one plane. Other 8-bit images and lower depths get three.
    const bool grey = bpp == 8 && image.IsGrayScale();
    p.channels = grey ? 1 : 3;
    p.stride = static_cast<size_t>(p.width) * p.channels;
    p.owned.resize(p.stride * p.height);
    // One palette lookup per index, in B, G, R order. The grey plane takes the blue byte.
    uint8_t lut[256][3];
    for (uint32_t i = 0; i < 256; ++i) {
        KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        lut[i][0] = c.blue;
        lut[i][1] = c.green;
        lut[i][2] = c.red;
    }
    for (uint32_t y = 0; y < p.height; ++y) {
        uint8_t* out = p.owned.data() + y * p.stride;
        const uint8_t* row = image.GetBits(y);
        for (uint32_t x = 0; x < p.width; ++x) {
            // 8-bit rows hold one index byte per pixel. Smaller depths are packed and read through
            // GetPixelIndex.
            uint8_t index =
                bpp == 8 ? row[x]
                         : image.GetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y));
            if (grey) {
                out[x] = lut[index][0];
            } else {
                std::memcpy(out + 3 * x, lut[index], 3);
            }
        }
    }
    // data points into owned. Moving a vector keeps its buffer, so the returned planes stay valid.
    p.data = p.owned.data();
    return p;
}

Planes alphaPlaneOf(const KitImage& image) {
    Planes p;
    if (!image.AlphaIsValid()) {
        return p;
    }
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.channels = 1;
    p.stride = p.width;
    // The alpha plane is not copied. It points at the image's own alpha, rows of width bytes.
    // const_cast is needed only because AlphaGetPointer is not const.
    p.data = const_cast<KitImage&>(image).AlphaGetPointer(0, 0);
    return p;
}

bool checkSize(KitImage& owner, int64_t width, int64_t height, const char* operation) {
    // Non-positive sizes are refused before the casts to unsigned. The limit is tested at 24 bits
    // whatever the final depth.
    if (width <= 0 || height <= 0 ||
        !KitImage::SizeIsSane(static_cast<uint64_t>(width), static_cast<uint64_t>(height), 24)) {
        return fail(owner, std::string(operation) + ": size " + std::to_string(width) + "x" +
                               std::to_string(height) + " is out of range");
    }
    return true;
}

bool createFor(KitImage& owner, KitImage& fresh, uint64_t width, uint64_t height,
               uint32_t channels, bool everyPixelWritten) {
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    const uint32_t bpp = channels == 1 ? 8 : 24;
    uint8_t* bits = everyPixelWritten ? fresh.CreateForOverwrite(w, h, bpp) : fresh.Create(w, h, bpp);
    if (bits == nullptr) {
        // The fresh image's error text is copied to `owner`, the image the caller reports through.
        return fail(owner, fresh.GetLastError());
    }
    return true;
}

void applyTables(KitImage& image, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
    // At 8 bits or fewer only palette entries change. Pixel indices stay as they are, and all
    // pixels sharing an entry change together.
    if (image.GetBpp() <= 8) {
        KitRGBQuad* pal = image.GetPalette();
        for (uint32_t i = 0; pal != nullptr && i < image.GetNumColors(); ++i) {
            pal[i].red = red[pal[i].red];
            pal[i].green = green[pal[i].green];
            pal[i].blue = blue[pal[i].blue];
        }
        return;
    }
    const uint32_t w = image.GetWidth();
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        uint8_t* row = image.GetBits(y);
        // Other depths are processed as three bytes per pixel in B, G, R order.
        for (uint32_t x = 0; x < w; ++x, row += 3) {
            row[0] = blue[row[0]];
            row[1] = green[row[1]];
            row[2] = red[row[2]];
        }
    }
}

}  // namespace kitops

// Replaces this bitmap with that of `fresh`, keeping the record.
void KitImage::adoptBitmap(KitImage& fresh, bool keepAlpha, bool keepSelection) {
    // Geometry, bits and palette are always taken from `fresh`. Every other field of this image
    // stays.
    width_ = fresh.width_;
    height_ = fresh.height_;
    bpp_ = fresh.bpp_;
    effWidth_ = fresh.effWidth_;
    bits_ = std::move(fresh.bits_);
    palette_ = std::move(fresh.palette_);
    // With keepAlpha this image's own alpha stays, whatever `fresh` holds. keepSelection works the
    // same way for the mask and its box.
    if (!keepAlpha) {
        alpha_ = std::move(fresh.alpha_);
    }
    if (!keepSelection) {
        selection_ = std::move(fresh.selection_);
        selectionBox_ = fresh.selectionBox_;
    }
    fresh.Destroy();
}
