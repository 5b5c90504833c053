// Neighbourhood filters of KitImage: Filter (kernel correlation), Erode, Dilate, Edge, Median
// and Contour. Display rows, edge pixels repeated past the border.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "KitImage.h"
#include "KitNeighbourhood.h"
#include "KitOps.h"

namespace {

// A window of `size` pixels: offsets -size/2 .. size - 1 - size/2.
struct Window {
    // These are inclusive offsets from the centre pixel. A size of 3 gives -1..1, and a size of 4
    // gives -2..1.
    int32_t first;
    int32_t last;
};
Window windowOf(int32_t size) { return Window{-(size / 2), size - 1 - size / 2}; }

// Sizes wider than the image are clamped to its larger side.
int32_t clampedSize(const KitImage& image, int32_t size) {
    // The window is limited to the image's larger side, with a minimum of 1.
    const auto side = static_cast<int32_t>(std::max(image.GetWidth(), image.GetHeight()));
    return std::min(size, std::max(side, 1));
}

// Runs a windowed operation of a size x size window; its result goes to `adopt`.
template <class Adopt, class Fn>
bool runWindow(KitImage& self, int32_t size, Adopt&& adopt, Fn&& fn) {
    // For each output row, fn receives rows[j] for the j-th window row and n = width * channels
    // interleaved bytes. A horizontal step of dx pixels is dx * channels bytes.
    const kitops::Planes p = kitops::planesOf(self);
    const Window w = windowOf(size);
    KitImage fresh;
    if (!kitops::forEachWindowRow(self, p, w.first, w.last, w.first, w.last, fresh,
                                  [&](const uint8_t* const* rows, uint8_t* out) {
                                      fn(rows, out, p.width * p.channels, p.channels, w);
                                  })) {
        return false;
    }
    // adopt is called only when every row was produced, so a failure leaves this image untouched.
    adopt(fresh);
    return true;
}

// Round(sum / divisor) for every value, then the offset, clamped.
void storeDivided(const int32_t* acc, size_t n, int32_t divisor, int32_t offset, uint8_t* out) {
    // The divisor 1 path avoids floating point and simply adds the offset and clamps.
    if (divisor == 1) {
        for (size_t i = 0; i < n; ++i) {
            const int32_t v = acc[i] + offset;
            out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        return;
    }
    const double d = divisor;
    for (size_t i = 0; i < n; ++i) {
        // Rounding is half up. For example, sum 10 with divisor 4 gives floor(2.5 + 0.5) = 3, and
        // sum -10 gives floor(-2.0) = -2. The offset is added after rounding.
        const double v = std::floor(acc[i] / d + 0.5) + offset;
        out[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// Median of nine values per position, by a fixed network of exchanges.
void median9(const uint8_t* const* s, size_t n, uint8_t* out) {
    // This is a fixed network of 19 compare-exchanges that leaves the median of the nine taps in
    // p[4] without a full sort.
    for (size_t i = 0; i < n; ++i) {
        uint8_t p[9];
        for (int k = 0; k < 9; ++k) {
            p[k] = s[k][i];
        }
        auto sort2 = [&](int a, int b) {
            const uint8_t lo = std::min(p[a], p[b]);
            const uint8_t hi = std::max(p[a], p[b]);
            p[a] = lo;
            p[b] = hi;
        };
        sort2(1, 2); sort2(4, 5); sort2(7, 8);
        sort2(0, 1); sort2(3, 4); sort2(6, 7);
        sort2(1, 2); sort2(4, 5); sort2(7, 8);
        sort2(0, 3); sort2(5, 8); sort2(4, 7);
        sort2(3, 6); sort2(1, 4); sort2(2, 5);
        sort2(4, 7); sort2(4, 2); sort2(6, 4);
        sort2(4, 2);
        out[i] = p[4];
    }
}

// Range is the maximum minus the minimum over the window, and Edge uses it.
enum class Extreme { Min, Max, Range };

template <class Adopt>
bool extremeFilter(KitImage& self, int32_t size, Extreme kind, const char* name, Adopt&& adopt) {
    if (!kitops::requirePixels(self, name)) {
        return false;
    }
    // A non-positive size returns success without touching the image.
    if (size <= 0) {
        return true;  // nothing to do
    }
    size = clampedSize(self, size);
    std::vector<uint8_t> lo, hi;
    return runWindow(self, size, adopt, [&](const uint8_t* const* rows, uint8_t* out,
                                                     size_t n, uint32_t ch, Window w) {
        // The minimum starts at 255 and the maximum at 0, so the first tap always replaces both.
        lo.assign(n, 255);
        hi.assign(n, 0);
        for (int32_t j = 0; j < size; ++j) {
            for (int32_t dx = w.first; dx <= w.last; ++dx) {
                const uint8_t* s = rows[j] + static_cast<ptrdiff_t>(dx) * ch;
                for (size_t i = 0; i < n; ++i) {
                    lo[i] = std::min(lo[i], s[i]);
                    hi[i] = std::max(hi[i], s[i]);
                }
            }
        }
        for (size_t i = 0; i < n; ++i) {
            // Range cannot wrap, because hi[i] is never below lo[i].
            out[i] = kind == Extreme::Min   ? lo[i]
                     : kind == Extreme::Max ? hi[i]
                                            : static_cast<uint8_t>(hi[i] - lo[i]);
        }
    });
}

}  // namespace

// The kernel is size * size values in row-major order and is applied as a correlation, without
// flipping. A divisor of 0 is taken as 1.
bool KitImage::Filter(const int32_t* kernel, int32_t size, int32_t divisor, int32_t offset) {
    if (!kitops::requirePixels(*this, "Filter")) {
        return false;
    }
    if (kernel == nullptr || size <= 0) {
        return true;  // nothing to do
    }
    if (size > 255) {
        return kitops::fail(*this, "Filter: the kernel is too large");
    }
    const int32_t d = divisor == 0 ? 1 : divisor;
    std::vector<int32_t> acc;
    return runWindow(*this, size, [this](KitImage& fresh) { adoptBitmap(fresh, true, true); }, [&](const uint8_t* const* rows, uint8_t* out,
                                                      size_t n, uint32_t ch, Window w) {
        acc.assign(n, 0);
        for (int32_t j = 0; j < size; ++j) {
            for (int32_t kx = 0; kx < size; ++kx) {
                // The weight kernel[j * size + kx] applies to window row j at horizontal offset
                // w.first + kx. Zero weights are skipped entirely.
                const int32_t k = kernel[j * size + kx];
                if (k == 0) {
                    continue;
                }
                const uint8_t* s = rows[j] + static_cast<ptrdiff_t>(w.first + kx) * ch;
                int32_t* a = acc.data();
                for (size_t i = 0; i < n; ++i) {
                    a[i] += k * s[i];
                }
            }
        }
        storeDivided(acc.data(), n, d, offset, out);
    });
}

bool KitImage::Erode(int32_t size) {
    return extremeFilter(*this, size, Extreme::Min, "Erode",
                         [this](KitImage& fresh) { adoptBitmap(fresh, true, true); });
}

bool KitImage::Dilate(int32_t size) {
    return extremeFilter(*this, size, Extreme::Max, "Dilate",
                         [this](KitImage& fresh) { adoptBitmap(fresh, true, true); });
}

bool KitImage::Edge(int32_t size) {
    return extremeFilter(*this, size, Extreme::Range, "Edge",
                         [this](KitImage& fresh) { adoptBitmap(fresh, true, true); });
}

// Even sizes are refused. After clamping to the image's larger side, an even result drops by one.
// For example, size 5 on a 4 x 2 image becomes 3, and a window of 1 leaves the image unchanged.
bool KitImage::Median(int32_t size) {
    if (!kitops::requirePixels(*this, "Median")) {
        return false;
    }
    if (size <= 0) {
        return true;
    }
    if (size % 2 == 0) {
        return kitops::fail(*this, "Median: the window size must be odd");
    }
    size = clampedSize(*this, size);
    size -= size % 2 == 0 ? 1 : 0;
    if (size == 1) {
        return true;
    }
    // The tap pointers and the value buffer are allocated once and reused for every output row.
    std::vector<const uint8_t*> taps(static_cast<size_t>(size) * size);
    std::vector<uint8_t> values(taps.size());
    return runWindow(*this, size, [this](KitImage& fresh) { adoptBitmap(fresh, true, true); }, [&](const uint8_t* const* rows, uint8_t* out,
                                                      size_t n, uint32_t ch, Window w) {
        size_t t = 0;
        for (int32_t j = 0; j < size; ++j) {
            for (int32_t dx = w.first; dx <= w.last; ++dx) {
                taps[t++] = rows[j] + static_cast<ptrdiff_t>(dx) * ch;
            }
        }
        if (size == 3) {
            median9(taps.data(), n, out);
            return;
        }
        // middle is size * size / 2. For example, 25 taps gives index 12, the 13th smallest value.
        const size_t middle = values.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            for (size_t k = 0; k < taps.size(); ++k) {
                values[k] = taps[k][i];
            }
            std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle),
                             values.end());
            out[i] = values[middle];
        }
    });
}

// This applies Sobel gradients over a 3 x 3 window and writes 255 minus the saturated |gx| + |gy|.
// Flat areas become white and strong edges dark.
bool KitImage::Contour() {
    if (!kitops::requirePixels(*this, "Contour")) {
        return false;
    }
    return runWindow(*this, 3, [this](KitImage& fresh) { adoptBitmap(fresh, true, true); }, [&](const uint8_t* const* rows, uint8_t* out,
                                                   size_t n, uint32_t ch, Window) {
        const uint8_t* a = rows[0];  // the row above
        const uint8_t* b = rows[1];
        const uint8_t* c = rows[2];  // the row below
        // l and r step one pixel left and right in bytes, so each channel is compared only with
        // the same channel of its neighbours.
        const ptrdiff_t l = -static_cast<ptrdiff_t>(ch), r = ch;
        for (size_t i = 0; i < n; ++i) {
            const auto ii = static_cast<ptrdiff_t>(i);
            const int sx = (a[ii + r] - a[ii + l]) + 2 * (b[ii + r] - b[ii + l]) + (c[ii + r] - c[ii + l]);
            // The vertical gradient is the weighted row below minus the weighted row above.
            const int sy = (c[ii + l] + 2 * c[ii] + c[ii + r]) - (a[ii + l] + 2 * a[ii] + a[ii + r]);
            const int sum = std::abs(sx) + std::abs(sy);
            out[i] = static_cast<uint8_t>(255 - std::min(255, sum));
        }
    });
}
