// Sampling of an image at arbitrary points (interpolation kernels, overflow past the edges) and
// the warp that builds a new image by sampling the old one once per pixel.
//
// Coordinates are those of the kit's bitmap: pixel centres at whole numbers, rows bottom-up.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/kit/KitOps.h"
#include "platform/parallel/RowBands.h"

namespace kitops {

enum : int32_t {
    kNearest = 1,
    kBilinear = 2,
    kBSpline = 3,
    kBicubicHard = 4,
    kBicubicSoft = 5,
    kLanczos = 6,
    kHermite = 8
};
enum : int32_t { kBackground = 2, kTransparent = 3, kWrap = 4, kRepeat = 5, kMirror = 6 };

bool validMethod(int32_t method);
bool validOverflow(int32_t overflow);
// Half the width of the kernel in pixels (0.5 for nearest).
double kernelRadius(int32_t method);
// Weight of the kernel at distance t.
double kernelWeight(int32_t method, double t);
// The taps of `method` around coordinate `x` on an axis of `size` pixels: their indexes
// (clamped to the axis) and normalised weights. Returns the number of taps (at most 6).
int tapWeights(int32_t method, double x, int64_t size, int64_t* index, double* weight);
// Colour of uncovered points: the image's transparent colour, else `fill`, else white.
KitRGBQuad backgroundColor(const KitImage& image, const KitRGBQuad* fill);

// An affine map of destination to source coordinates: sx = a x + b y + c, sy = d x + e y + f.
struct Affine {
    double a, b, c, d, e, f;
    void operator()(uint32_t x, uint32_t y, double& sx, double& sy) const {
        sx = a * x + b * y + c;
        sy = d * x + e * y + f;
    }
};
// Reads planes at points with one interpolation method and one overflow rule.
class Sampler {
  public:
    Sampler(const Planes& src, const Planes& alpha, int32_t method, int32_t overflow,
            KitRGBQuad background);
    // Applies the overflow rule; false when the point shows the background.
    bool locate(double& x, double& y) const;
    // The channels at an inside point into `out`, the alpha into `alphaOut` when the source
    // has alpha (else 255).
    void sample(double x, double y, uint8_t* out, uint8_t* alphaOut) const;
    const uint8_t* background() const { return background_; }
    uint32_t channels() const { return src_.channels; }

    // Bilinear sampling in whole numbers for points whose four taps all lie inside a source
    // without alpha; false for every other point.
    bool interiorBilinear(double x, double y, uint8_t* out) const {
        if (!(x >= 0.0 && y >= 0.0 && x < lastX_ && y < lastY_) || alpha_.data != nullptr) {
            return false;
        }
        const auto ix = static_cast<uint32_t>(x);
        const auto iy = static_cast<uint32_t>(y);
        const auto fx = static_cast<uint32_t>((x - ix) * 2048.0 + 0.5);
        const auto fy = static_cast<uint32_t>((y - iy) * 2048.0 + 0.5);
        const uint32_t c = src_.channels;
        const uint8_t* p0 = src_.data + iy * src_.stride + ix * c;
        const uint8_t* p1 = p0 + src_.stride;
        if (c == 3) {
            for (uint32_t k = 0; k < 3; ++k) {
                const uint32_t top = p0[k] * (2048 - fx) + p0[k + 3] * fx;
                const uint32_t bottom = p1[k] * (2048 - fx) + p1[k + 3] * fx;
                out[k] = static_cast<uint8_t>((top * (2048 - fy) + bottom * fy + (1u << 21)) >> 22);
            }
            return true;
        }
        for (uint32_t k = 0; k < c; ++k) {
            const uint32_t top = p0[k] * (2048 - fx) + p0[k + c] * fx;
            const uint32_t bottom = p1[k] * (2048 - fx) + p1[k + c] * fx;
            out[k] = static_cast<uint8_t>((top * (2048 - fy) + bottom * fy + (1u << 21)) >> 22);
        }
        return true;
    }

    // Bilinear samples along a row of an affine map, source point (sx + x a, sy + x d) for
    // destination pixel x, from `x` on while the points stay inside (four taps, no alpha).
    // Returns the first pixel not done.
    uint32_t bilinearRun(double sx, double sy, double a, double d, uint32_t x, uint32_t end,
                         uint8_t* row) const;
    // Kernel samples (every method but nearest and bilinear) along row `y` of an affine map,
    // from `x` on while all taps of the points lie inside a source without alpha. The same
    // bytes as sample() at those points; returns the first pixel not done.
    uint32_t kernelRun(const Affine& map, uint32_t y, uint32_t x, uint32_t end,
                       uint8_t* row) const;

  private:
    template <int N>
    uint32_t kernelRunOf(const Affine& map, uint32_t y, uint32_t x, uint32_t end,
                         uint8_t* row) const;
    void bilinear(double x, double y, uint8_t* out, uint8_t* alphaOut) const;
    // Kernel sampling with tabulated weights when every tap lies inside; false otherwise.
    bool interiorKernel(double x, double y, uint8_t* out, uint8_t* alphaOut) const;
    template <int N>
    void kernelAt(const uint8_t* base, const int32_t* wx, const int32_t* wy, uint8_t* out) const;
    static constexpr int kPhases = 1024;
    template <int N>
    void kernelAtColour(const uint8_t* base, const int32_t* wx, const float* wy,
                        uint8_t* out) const;
    std::vector<int32_t> phaseWeights_;  // kPhases + 1 rows of taps_ weights adding up to 2^11
    std::vector<float> phaseWeightsF_;   // the same weights times 2^-22, for sums of 2^11 units
    int taps_ = 0;
    double lastX_ = 0;
    double lastY_ = 0;
    const Planes& src_;
    const Planes& alpha_;
    int32_t method_;
    int32_t overflow_;
    uint8_t background_[3];
};

// Where each pixel of a warp comes from: map(x, y, sx, sy) for destination pixel (x, y).
// Nearest neighbour keeps depth and palette; other methods give 8-bit grey or 24 bits.
// With overflow 3, or when the source has alpha, the result gets an alpha plane.
struct WarpPlan {
    uint32_t width;
    uint32_t height;
    int32_t method;
    int32_t overflow;
    KitRGBQuad background;
};

// Picks the palette index that shows the background in a nearest-neighbour result.
uint8_t backgroundIndex(const KitImage& image, KitRGBQuad background);
void copyPixel(const KitImage& src, uint32_t sx, uint32_t sy, KitImage& dst, uint32_t x,
               uint32_t y);
void setIndexOrColor(KitImage& dst, uint32_t x, uint32_t y, uint8_t index, KitRGBQuad color);

template <class Map>
bool warp(KitImage& self, KitImage& fresh, const WarpPlan& plan, const Map& map) {
    const bool wantAlpha = self.AlphaIsValid() || plan.overflow == kTransparent;
    const uint32_t w = plan.width;
    const uint32_t h = plan.height;
    RowProgress progress(self, h);
    if (plan.method == kNearest) {
        if (fresh.Create(w, h, self.GetBpp()) == nullptr) {
            return fail(self, fresh.GetLastError());
        }
        fresh.SetPalette(self.GetPalette(), self.GetNumColors());
        if (wantAlpha && !fresh.AlphaCreate()) {
            return fail(self, "not enough memory for the alpha plane");
        }
        const uint8_t bgIndex = backgroundIndex(self, plan.background);
        Planes none;
        Planes src;
        src.width = self.GetWidth();
        src.height = self.GetHeight();
        Sampler locator(src, none, kNearest, plan.overflow, plan.background);
        const auto maxX = static_cast<int64_t>(src.width) - 1;
        const auto maxY = static_cast<int64_t>(src.height) - 1;
        for (uint32_t y = 0; y < h; ++y) {
            if (!progress.step(y)) {
                return false;
            }
            uint8_t* alphaRow =
                wantAlpha ? fresh.AlphaGetPointer(0, static_cast<int32_t>(y)) : nullptr;
            for (uint32_t x = 0; x < w; ++x) {
                double sx;
                double sy;
                map(x, y, sx, sy);
                if (!locator.locate(sx, sy)) {
                    setIndexOrColor(fresh, x, y, bgIndex, plan.background);
                    if (alphaRow != nullptr) {
                        alphaRow[x] = plan.overflow == kTransparent ? 0 : 255;
                    }
                    continue;
                }
                auto ix = static_cast<uint32_t>(
                    std::clamp<int64_t>(static_cast<int64_t>(std::floor(sx + 0.5)), 0, maxX));
                auto iy = static_cast<uint32_t>(
                    std::clamp<int64_t>(static_cast<int64_t>(std::floor(sy + 0.5)), 0, maxY));
                copyPixel(self, ix, iy, fresh, x, y);
                if (alphaRow != nullptr) {
                    alphaRow[x] = self.AlphaIsValid() ? self.AlphaGet(static_cast<int32_t>(ix),
                                                                      static_cast<int32_t>(iy))
                                                      : 255;
                }
            }
        }
        return true;
    }
    Planes src = planesOf(self);
    Planes alpha = alphaPlaneOf(self);
    if (!createFor(self, fresh, w, h, src.channels, true)) {
        return false;
    }
    if (wantAlpha && !fresh.AlphaCreate()) {
        return fail(self, "not enough memory for the alpha plane");
    }
    const Sampler sampler(src, alpha, plan.method, plan.overflow, plan.background);
    const uint32_t c = src.channels;
    // Bands of rows over the worker threads; each writes only its own rows.
    BandProgress bands(self, h);
    forEachBand(h, kMinBandRows, [&](size_t firstRow, size_t endRow) {
    for (auto y = static_cast<uint32_t>(firstRow); y < endRow; ++y) {
        if (!bands.step()) {
            return;
        }
        uint8_t* row = fresh.GetBits(y);
        uint8_t* alphaRow = wantAlpha ? fresh.AlphaGetPointer(0, static_cast<int32_t>(y)) : nullptr;
        uint8_t a = 255;
        uint8_t* const rowStart = row;
        for (uint32_t x = 0; x < w; ++x, row += c) {
            if constexpr (std::is_same_v<Map, Affine>) {
                if (plan.overflow == kBackground || plan.overflow == kTransparent) {
                    // Points outside the picture: the background, without sampling.
                    const double ox = map.b * y + map.c, oy = map.e * y + map.f;
                    const double right = src.width - 0.5, top = src.height - 0.5;
                    uint32_t start = x;
                    for (; x < w; ++x, row += c) {
                        const double px = ox + map.a * x, py = oy + map.d * x;
                        if (px >= -0.5 && py >= -0.5 && px <= right && py <= top) {
                            break;
                        }
                        std::copy(sampler.background(), sampler.background() + c, row);
                    }
                    if (alphaRow != nullptr) {
                        std::fill(alphaRow + start, alphaRow + x,
                                  plan.overflow == kTransparent ? 0 : 255);
                    }
                    if (x == w) {
                        break;
                    }
                }
                if (plan.method != kNearest) {
                    const uint32_t done =
                        plan.method == kBilinear
                            ? sampler.bilinearRun(map.b * y + map.c, map.e * y + map.f, map.a,
                                                  map.d, x, w, rowStart)
                            : sampler.kernelRun(map, y, x, w, rowStart);
                    if (done > x) {
                        if (alphaRow != nullptr) {
                            std::fill(alphaRow + x, alphaRow + done, 255);
                        }
                        row += static_cast<size_t>(done - x) * c;
                        x = done;
                        if (x == w) {
                            break;
                        }
                    }
                }
            }
            double sx;
            double sy;
            map(x, y, sx, sy);
            if (plan.method == kBilinear && sampler.interiorBilinear(sx, sy, row)) {
                a = 255;
            } else if (!sampler.locate(sx, sy)) {
                for (uint32_t k = 0; k < c; ++k) {
                    row[k] = sampler.background()[k];
                }
                a = plan.overflow == kTransparent ? 0 : 255;
            } else {
                sampler.sample(sx, sy, row, &a);
            }
            if (alphaRow != nullptr) {
                alphaRow[x] = a;
            }
        }
    }
    });
    return bands.finish();
}

// The same map for display rows (top-down) turned into bitmap rows (bottom-up).
Affine displayToBitmap(const Affine& display, uint32_t srcHeight, uint32_t dstHeight);

// Finishes an operation whose result is in `fresh`: into `dst` (with this image's record) when
// given, else in place. Geometry drops the selection.
void deliver(KitImage& self, KitImage& fresh, KitImage* dst);

// Turns the image by 180 degrees in one exact move (unchanged when cancelled).
bool halfTurn(KitImage& self);

}  // namespace kitops
