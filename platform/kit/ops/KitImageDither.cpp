// KitImage::Dither: black and white from the grey level by error diffusion or an ordered
// (Bayer) matrix, in display order.
#include <array>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

// One neighbour that receives a share of the quantisation error: dx columns to the right (negative
// is left), dy rows further down, and a weight that is taken over the kernel's divisor.
struct Tap {
    int dx, dy, weight;
};

// In each kernel here the taps' weights add up to the divisor (Floyd 7+3+5+1=16, Stevenson
// 32+12+26+30+16+12+26+12+5+12+12+5=200), so all of a pixel's error is passed on. No tap reaches
// more than 3 columns to either side or more than 3 rows down, and the buffers in Dither are sized
// for exactly that reach.
struct Diffusion {
    int divisor;
    std::vector<Tap> taps;
};

// Methods 0 and 2 to 6 map to error-diffusion kernels. Any other value returns nullptr, including
// 1 and 7, which Dither then treats as the ordered (Bayer) methods. The kernels are function-local
// statics, so they are built once, on the first call.
const Diffusion* diffusionOf(int32_t method) {
    static const Diffusion kFloyd{16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
    static const Diffusion kBurkes{
        32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
    static const Diffusion kStucki{42,
                                   {{1, 0, 8},
                                    {2, 0, 4},
                                    {-2, 1, 2},
                                    {-1, 1, 4},
                                    {0, 1, 8},
                                    {1, 1, 4},
                                    {2, 1, 2},
                                    {-2, 2, 1},
                                    {-1, 2, 2},
                                    {0, 2, 4},
                                    {1, 2, 2},
                                    {2, 2, 1}}};
    static const Diffusion kJarvis{48,
                                   {{1, 0, 7},
                                    {2, 0, 5},
                                    {-2, 1, 3},
                                    {-1, 1, 5},
                                    {0, 1, 7},
                                    {1, 1, 5},
                                    {2, 1, 3},
                                    {-2, 2, 1},
                                    {-1, 2, 3},
                                    {0, 2, 5},
                                    {1, 2, 3},
                                    {2, 2, 1}}};
    static const Diffusion kSierra{32,
                                   {{1, 0, 5},
                                    {2, 0, 3},
                                    {-2, 1, 2},
                                    {-1, 1, 4},
                                    {0, 1, 5},
                                    {1, 1, 4},
                                    {2, 1, 2},
                                    {-1, 2, 2},
                                    {0, 2, 3},
                                    {1, 2, 2}}};
    static const Diffusion kStevenson{200,
                                      {{2, 0, 32},
                                       {-3, 1, 12},
                                       {-1, 1, 26},
                                       {1, 1, 30},
                                       {3, 1, 16},
                                       {-2, 2, 12},
                                       {0, 2, 26},
                                       {2, 2, 12},
                                       {-3, 3, 5},
                                       {-1, 3, 12},
                                       {1, 3, 12},
                                       {3, 3, 5}}};
    switch (method) {
        case 0:
            return &kFloyd;
        case 2:
            return &kBurkes;
        case 3:
            return &kStucki;
        case 4:
            return &kJarvis;
        case 5:
            return &kSierra;
        case 6:
            return &kStevenson;
        default:
            return nullptr;
    }
}

// The 8x8 threshold ranks: each of 0 to 63 appears once.
constexpr std::array<std::array<int, 8>, 8> kBayer8{{{0, 32, 8, 40, 2, 34, 10, 42},
                                                     {48, 16, 56, 24, 50, 18, 58, 26},
                                                     {12, 44, 4, 36, 14, 46, 6, 38},
                                                     {60, 28, 52, 20, 62, 30, 54, 22},
                                                     {3, 35, 11, 43, 1, 33, 9, 41},
                                                     {51, 19, 59, 27, 49, 17, 57, 25},
                                                     {15, 47, 7, 39, 13, 45, 5, 37},
                                                     {63, 31, 55, 23, 61, 29, 53, 21}}};
// The 4x4 threshold ranks: each of 0 to 15 appears once.
constexpr std::array<std::array<int, 4>, 4> kBayer4{
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// Grey levels, top row first.
std::vector<uint8_t> greyRows(const KitImage& image) {
    std::vector<uint8_t> grey(static_cast<size_t>(image.GetWidth()) * image.GetHeight());
    size_t at = 0;
    // forEachColor walks bitmap rows bottom-up; turn them top-down.
    const uint32_t w = image.GetWidth();
    const uint32_t h = image.GetHeight();
    // `at` counts pixels in visit order, so `at / w` is the bitmap row counted from the bottom.
    // For example, with w=4 and h=3, at=5 gives y=1, x=1, stored at display row 1; at=0 lands in
    // display row 2, the bottom line.
    kitops::forEachColor(image, false, [&](uint8_t r, uint8_t g, uint8_t b) {
        const size_t y = at / w;
        const size_t x = at % w;
        grey[(h - 1 - y) * w + x] = kitops::greyLevel(r, g, b);
        ++at;
    });
    return grey;
}

}  // namespace

bool KitImage::Dither(int32_t method) {
    if (!kitops::requirePixels(*this, "Dither")) {
        return false;
    }
    const Diffusion* diffusion = diffusionOf(method);
    // A null kernel is only accepted for the ordered methods. Method 1 uses the 8x8 matrix and
    // method 7 the 4x4 one.
    if (diffusion == nullptr && method != 1 && method != 7) {
        return kitops::fail(*this, "Dither: unknown method " + std::to_string(method));
    }
    const uint32_t w = GetWidth();
    const uint32_t h = GetHeight();
    KitImage fresh;
    // Only white pixels are written (index 1) below. Every other pixel keeps the index the new
    // bitmap was created with.
    if (fresh.Create(w, h, 1) == nullptr) {
        return kitops::fail(*this, fresh.GetLastError());
    }
    const std::vector<uint8_t> grey = greyRows(*this);
    // Accumulated errors (times the divisor) of this row and the three below, 3 pixels of
    // margin on each side.
    const size_t span = w + 6;
    // A ring of four accumulator rows, selected by yd % 4, holds the current row and up to three
    // rows below. The 3-column margins take taps with dx from -3 to 3 at the image edges without
    // bounds checks; anything written into a margin is never read.
    std::vector<int32_t> acc(span * 4, 0);
    kitops::RowProgress progress(*this, h);
    for (uint32_t yd = 0; yd < h; ++yd) {
        if (!progress.step(yd)) {
            return false;
        }
        // Dithering runs in display order (yd from the top), but the bitmap rows count from the
        // bottom.
        const uint32_t row = h - 1 - yd;
        int32_t* here = &acc[(yd % 4) * span + 3];
        for (uint32_t x = 0; x < w; ++x) {
            const int g = grey[static_cast<size_t>(yd) * w + x];
            bool white;
            if (diffusion == nullptr) {
                const int n = method == 1 ? 8 : 4;
                const int m = method == 1 ? kBayer8[yd % 8][x % 8] : kBayer4[yd % 4][x % 4];
                // This means white when g/256 >= (m + 0.5)/n². With n=4: m=0 needs 16g >= 128, so
                // g >= 8; m=15 needs 16g >= 3968, so g >= 248. Grey 0 is therefore never white,
                // and 255 is white at every cell of both matrices.
                white = n * n * g >= 256 * m + 128;
            } else {
                // The accumulator holds errors scaled by the divisor. Integer division truncates
                // toward zero, so for example 700/16 adds 43 to the grey level.
                const int value = g + here[x] / diffusion->divisor;
                white = value >= 128;
                // A black result keeps its whole value as the error, for example value 100 gives
                // err=100. A white result gives err = value - 255, which is negative or zero.
                const int err = value - (white ? 255 : 0);
                for (const Tap& t : diffusion->taps) {
                    // The target is ring row (yd + dy) % 4, and column x + dx shifted by the
                    // 3-column margin. This stays inside the span for every x from 0 to w-1.
                    acc[((yd + static_cast<uint32_t>(t.dy)) % 4) * span + 3 + x + t.dx] +=
                        err * t.weight;
                }
            }
            if (white) {
                fresh.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(row), 1);
            }
        }
        // The row is cleared only after all its pixels are done, because taps with dy=0 write into
        // it while the row is processed. Once cleared, it can serve as row yd + 4 without stale
        // error.
        std::fill(here - 3, here - 3 + span, 0);
    }
    SetTransIndex(-1);
    adoptBitmap(fresh, true, true);
    return true;
}
