// KitImage::Rotate2: turning by any angle about the centre.
#include <algorithm>
#include <cmath>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitWarp.h"

namespace {

using kitops::Affine;

constexpr double kPi = 3.14159265358979323846;

double round15(double v) {
    return std::round(v * 1e15) / 1e15;
}

// Quarter turns counter-clockwise (0-3) when `angle` is a multiple of 90 degrees, else -1.
int quarterTurns(double angle) {
    // fmod keeps the sign of the angle. So -90 becomes 270 (3 turns) and 450 becomes 90 (1 turn).
    double a = std::fmod(angle, 360.0);
    if (a < 0) {
        a += 360.0;
    }
    for (int q = 0; q < 4; ++q) {
        // Only exact multiples match; 90.0000001 returns -1 and goes through the warp.
        if (a == 90.0 * q) {
            return q;
        }
    }
    return -1;
}

bool turnExactly(KitImage& self, int quarters, KitImage* dst) {
    KitImage* target = &self;
    // With dst given, dst is assigned from self first and the turn then runs on dst instead of
    // self.
    if (dst != nullptr) {
        *dst = self;
        target = dst;
    }
    switch (quarters) {
        case 1:
            return target->RotateLeft();
        case 2:
            // one move: a cancel between a flip and a mirror would leave half a turn
            return kitops::halfTurn(*target);
        case 3:
            return target->RotateRight();
        // No turn: only the selection is dropped, as the exact moves also do.
        default:
            target->SelectionDelete();
            return true;
    }
}

}  // namespace

bool KitImage::Rotate2(double angle, KitImage* dst, int32_t method, int32_t overflow,
                       const KitRGBQuad* fill, bool optimise, bool keepSize) {
    if (!kitops::requirePixels(*this, "Rotate2")) {
        return false;
    }
    if (!std::isfinite(angle)) {
        return kitops::fail(*this, "Rotate2: the angle is not a finite number");
    }
    if (!kitops::validMethod(method) || !kitops::validOverflow(overflow)) {
        return kitops::fail(*this, "Rotate2: unknown interpolation or overflow method");
    }
    const uint32_t w = GetWidth();
    const uint32_t h = GetHeight();
    const int quarters = quarterTurns(angle);
    // An odd turn of a non-square image cannot keep its size, so keepSize sends it to the warp.
    if (optimise && quarters >= 0 && (!keepSize || quarters % 2 == 0 || w == h)) {
        return turnExactly(*this, quarters, dst);
    }
    // Display coordinates, pixel edges at whole numbers: the source point of destination
    // point p is M p + t, M the inverse turn with sine and cosine rounded to 15 decimals.
    const double rad = -angle * kPi / 180.0;
    // Rounding makes cos of 90 degrees exactly 0. For w 4, h 2 and 90 degrees, m becomes {0, -1,
    // 3, 1, 0, -1} and the corner box gives nw 2 and nh 4. The new offsets give c 4 and f 0, and
    // the centre shift maps destination centre (0, 0) to source (3, 0).
    const double ca = round15(std::cos(rad));
    const double sa = round15(std::sin(rad));
    Affine m{ca, sa, 0.0, -sa, ca, 0.0};
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    // t = centre - M·centre, so the image centre maps onto itself.
    m.c = m.a * -cx + m.b * -cy + cx;
    m.f = m.d * -cx + m.e * -cy + cy;
    int64_t nw = w;
    int64_t nh = h;
    if (!keepSize) {
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        const double corners[4][2] = {
            {0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
        for (const auto& p : corners) {
            const double x = m.a * p[0] + m.b * p[1] + m.c;
            const double y = m.d * p[0] + m.e * p[1] + m.f;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        nw = static_cast<int64_t>(std::ceil(maxX) - std::floor(minX));
        nh = static_cast<int64_t>(std::ceil(maxY) - std::floor(minY));
        if (!kitops::checkSize(*this, nw, nh, "Rotate2")) {
            return false;
        }
        // The new image is centred on the old one, so the source point of destination (0, 0) is
        // the one at (ox, oy).
        const double ox = -(nw - static_cast<double>(w)) / 2.0;
        const double oy = -(nh - static_cast<double>(h)) / 2.0;
        const double c = m.a * ox + m.b * oy + m.c;
        const double f = m.d * ox + m.e * oy + m.f;
        m.c = c;
        m.f = f;
    }
    // Pixel centres instead of pixel edges on both sides.
    Affine centres{m.a, m.b, m.c + 0.5 * (m.a + m.b) - 0.5,
                   m.d, m.e, m.f + 0.5 * (m.d + m.e) - 0.5};
    const Affine map = kitops::displayToBitmap(centres, h, static_cast<uint32_t>(nh));
    const kitops::WarpPlan plan{static_cast<uint32_t>(nw), static_cast<uint32_t>(nh), method,
                                overflow, kitops::backgroundColor(*this, fill)};
    KitImage fresh;
    if (!kitops::warp(*this, fresh, plan, map)) {
        return false;
    }
    kitops::deliver(*this, fresh, dst);
    return true;
}
