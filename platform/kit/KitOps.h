// Helpers shared by the kit's image operations: the checks every operation makes, row progress
// with the escape test, grey levels, and the pixel planes that interpolating operations read.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"

namespace kitops {

// Grey level of a colour, as every operation of the kit computes it.
inline uint8_t greyLevel(uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint8_t>((19595 * red + 38470 * green + 7471 * blue + 32768) >> 16);
}
inline uint8_t greyLevel(KitRGBQuad c) {
    return greyLevel(c.red, c.green, c.blue);
}

// Rounded to the nearest whole number and clamped to 0-255.
inline uint8_t clampByte(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    return value >= 254.5 ? 255 : static_cast<uint8_t>(value + 0.5);
}
inline uint8_t clampInt(int64_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Sets the last-error text and returns false.
bool fail(KitImage& image, const std::string& text);
// False with a text when the image has no pixels.
bool requirePixels(KitImage& image, const char* operation);
bool allFinite(std::initializer_list<double> values);

// Progress over `rows` rows; `step` sets the progress and is false (with "Cancelled") when the
// escape value asks the operation to stop.
class RowProgress {
  public:
    RowProgress(KitImage& image, uint64_t rows) : image_(image), rows_(rows == 0 ? 1 : rows) {}
    bool step(uint64_t row);

  private:
    KitImage& image_;
    uint64_t rows_;
};

// Progress of work split in bands over the worker threads: rows are counted as they are
// done, in whatever order. `step` is false once the escape value asks the operation to stop
// (every band then stops at its next row); `finish`, on the calling thread after the bands,
// is false with "Cancelled" when that happened.
class BandProgress {
  public:
    BandProgress(KitImage& image, uint64_t rows) : image_(image), rows_(rows == 0 ? 1 : rows) {}
    bool step();
    bool finish();

  private:
    KitImage& image_;
    uint64_t rows_;
    std::atomic<uint64_t> done_{0};
    std::atomic<bool> cancelled_{false};
};

// Fewest rows of a band of a split operation: enough work to be worth a thread's start.
inline constexpr size_t kMinBandRows = 16;

// The image as planes of bytes for operations that mix pixels: 8-bit grey images as one plane
// of grey levels, every other depth as B, G, R. Rows bottom-up, `stride` bytes apart.
struct Planes {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;  // 1 or 3
    size_t stride = 0;
    const uint8_t* data = nullptr;
    std::vector<uint8_t> owned;  // holds the pixels when they are not the image's own

    const uint8_t* row(uint32_t y) const { return data + y * stride; }
};
Planes planesOf(const KitImage& image);
// The alpha plane as one channel; empty planes when the image has none.
Planes alphaPlaneOf(const KitImage& image);
// A fresh image for `channels` planes (8-bit grey or 24-bit), or false with the text in `owner`.
// `everyPixelWritten`: the caller writes every pixel next, so the pixels are left unset.
bool createFor(KitImage& owner, KitImage& fresh, uint64_t width, uint64_t height,
               uint32_t channels, bool everyPixelWritten = false);
// Refuses sizes outside the kit's limits with a text.
bool checkSize(KitImage& owner, int64_t width, int64_t height, const char* operation);

// Applies one table per channel to every pixel value (to the palette up to 8 bits).
void applyTables(KitImage& image, const uint8_t* red, const uint8_t* green, const uint8_t* blue);
inline void applyTable(KitImage& image, const uint8_t* table) {
    applyTables(image, table, table, table);
}

// Calls fn(r, g, b) for every pixel (palette colours below 24 bits); `selected` limits it to
// the selection when there is one.
template <class Fn>
void forEachColor(const KitImage& image, bool selected, Fn&& fn) {
    const uint32_t w = image.GetWidth();
    const uint32_t h = image.GetHeight();
    const uint8_t* mask = selected ? image.SelectionGetPointer() : nullptr;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = image.GetBits(y);
        const uint8_t* m = mask != nullptr ? mask + static_cast<size_t>(y) * w : nullptr;
        if (image.GetBpp() == 24) {
            for (uint32_t x = 0; x < w; ++x) {
                if (m == nullptr || m[x] != 0) {
                    fn(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                }
            }
            continue;
        }
        for (uint32_t x = 0; x < w; ++x) {
            if (m == nullptr || m[x] != 0) {
                KitRGBQuad c = image.GetPaletteColor(
                    image.GetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y)));
                fn(c.red, c.green, c.blue);
            }
        }
    }
}

}  // namespace kitops
