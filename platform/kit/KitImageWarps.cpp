// KitImage warps that keep the size: Skew and CircleTransform; and SampleColor, the sampler
// of single points.
#include <algorithm>
#include <cmath>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitWarp.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

template <class Map>
bool warpInPlace(KitImage& self, int32_t method, int32_t overflow, KitRGBQuad background,
                 const Map& map) {
    // The output has the input's size. `map` gives, for each destination pixel, the source
    // coordinates to sample. The image itself is touched only after the warp into `fresh` has
    // succeeded.
    const kitops::WarpPlan plan{self.GetWidth(), self.GetHeight(), method, overflow, background};
    KitImage fresh;
    if (!kitops::warp(self, fresh, plan, map)) {
        return false;
    }
    kitops::deliver(self, fresh, nullptr);
    return true;
}

// Source of destination (x, y) for the circle transforms, centre coordinates.
struct CircleMap {
    // One of 0 to 4, as checked by CircleTransform.
    int32_t type;
    double cx, cy, radius, amount, width;
    void operator()(uint32_t x, uint32_t y, double& sx, double& sy) const {
        // The source starts at the destination, so a pixel the chosen type leaves alone samples
        // itself.
        sx = x;
        sy = y;
        const double dx = x - cx;
        const double dy = y - cy;
        // Type 3 ignores the radius. turn lies in [-π/2, π/2], so cx + width·turn/π spans cx - w/2
        // to cx + w/2. With amount 100 that mapping is used fully; with 50, halfway.
        if (type == 3) {
            const double turn = std::asin(std::clamp(dx / (width / 2.0), -1.0, 1.0));
            sx = x + amount / 100.0 * (cx + width * turn / kPi - x);
            return;
        }
        if (type == 4) {
            // Repeats every 16 columns: x % 16 = 0 shifts by -8·amount and x % 16 = 15 by
            // +7·amount. Rows stay in place.
            sx = x + (static_cast<double>(x % 16) - 8.0) * amount;
            return;
        }
        const double r = std::hypot(dx, dy);
        // The centre itself is excluded because r is a divisor at the end.
        if (r >= radius || r == 0.0) {
            return;
        }
        if (type == 2) {
            // With amount 100 the rotation is π next to the centre. It falls linearly to 0 at the
            // radius.
            const double phi = std::atan2(dy, dx) + kPi * amount * (1.0 - r / radius) / 100.0;
            sx = cx + r * std::cos(phi);
            sy = cy + r * std::sin(phi);
            return;
        }
        // Type 0 with amount 100 gives exponent 2, so a destination at half the radius samples
        // from a quarter of it. Type 1 gives exponent 0.5, sampling from about 0.707 of it.
        const double exponent = type == 0 ? 1.0 + amount / 100.0 : 1.0 / (1.0 + amount / 100.0);
        const double rs = radius * std::pow(r / radius, exponent);
        sx = cx + dx * rs / r;
        sy = cy + dy * rs / r;
    }
};

}  // namespace

bool KitImage::Skew(double xgain, double ygain, int32_t xpivot, int32_t ypivot, bool interpolate) {
    if (!kitops::requirePixels(*this, "Skew")) {
        return false;
    }
    if (!kitops::allFinite({xgain, ygain})) {
        return kitops::fail(*this, "Skew: the slopes are not finite numbers");
    }
    // Each constant term is minus the slope times a pivot coordinate. So at x = xpivot and y =
    // ypivot the slopes add nothing.
    const kitops::Affine display{1.0, xgain, -xgain * ypivot, ygain, 1.0, -ygain * xpivot};
    const kitops::Affine map = kitops::displayToBitmap(display, GetHeight(), GetHeight());
    // Nearest or bilinear sampling. Destination pixels whose source falls outside take the image's
    // background colour.
    return warpInPlace(*this, interpolate ? kitops::kBilinear : kitops::kNearest,
                       kitops::kBackground, kitops::backgroundColor(*this, nullptr), map);
}

bool KitImage::CircleTransform(int32_t type, int32_t rmax, double amount) {
    if (!kitops::requirePixels(*this, "CircleTransform")) {
        return false;
    }
    if (type < 0 || type > 4) {
        return kitops::fail(*this, "CircleTransform: unknown type " + std::to_string(type));
    }
    // For type 1, amount -100 makes 1 + amount/100 zero, which would be divided by when the
    // exponent is computed.
    if (!std::isfinite(amount) || (type == 1 && 1.0 + amount / 100.0 == 0.0)) {
        return kitops::fail(*this, "CircleTransform: the amount is out of range");
    }
    const double w = GetWidth();
    const double h = GetHeight();
    // By default the radius is half the shorter side: 640x480 gives 240, around the centre (319.5,
    // 239.5).
    const double radius = rmax > 0 ? rmax : std::min(w, h) / 2.0;
    const CircleMap map{type, (w - 1.0) / 2.0, (h - 1.0) / 2.0, radius, amount, w};
    return warpInPlace(*this, kitops::kBilinear, kitops::kRepeat, KitRGBQuad{255, 255, 255, 0},
                       map);
}

KitRGBQuad KitImage::SampleColor(double x, double y, int32_t method, int32_t overflow,
                                 const KitRGBQuad* fill) {
    if (!kitops::requirePixels(*this, "SampleColor")) {
        // Every refusal returns the all-zero colour, with the text set on the image.
        return KitRGBQuad{};
    }
    if (!kitops::validMethod(method) || !kitops::validOverflow(overflow)) {
        kitops::fail(*this, "SampleColor: unknown interpolation or overflow method");
        return KitRGBQuad{};
    }
    kitops::Planes bounds;
    bounds.width = GetWidth();
    bounds.height = GetHeight();
    const KitRGBQuad background = kitops::backgroundColor(*this, fill);
    kitops::Sampler locator(bounds, bounds, method, overflow, background);
    // The sampler only decides whether the point is within reach. If not, the result is the
    // background, transparent only with kTransparent.
    if (!locator.locate(x, y)) {
        KitRGBQuad c = background;
        c.alpha = overflow == kitops::kTransparent ? 0 : 255;
        return c;
    }
    int64_t ix[6], iy[6];
    double wx[6], wy[6];
    // n taps per axis, at most 6. The same n serves both loops.
    const int n = kitops::tapWeights(method, x, GetWidth(), ix, wx);
    kitops::tapWeights(method, y, GetHeight(), iy, wy);
    double acc[4] = {0, 0, 0, 0};
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const auto px = static_cast<int32_t>(ix[i]);
            const auto py = static_cast<int32_t>(iy[j]);
            const KitRGBQuad c = GetPixelColor(px, py, false);
            const double wt = wx[i] * wy[j];
            acc[0] += wt * c.blue;
            acc[1] += wt * c.green;
            acc[2] += wt * c.red;
            // An image without alpha counts as fully opaque.
            acc[3] += wt * (AlphaIsValid() ? AlphaGet(px, py) : 255);
        }
    }
    // Weighted sums are rounded and clamped to 0-255.
    return KitRGBQuad{kitops::clampByte(acc[0]), kitops::clampByte(acc[1]),
                      kitops::clampByte(acc[2]), kitops::clampByte(acc[3])};
}
