#include <algorithm>
#include <array>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/images/ColourConversions.h"

// Colour-space writers used by the colour restorations to store their results. The weights
// and coefficients are single-precision constants widened to double.

namespace {

struct Colour {
    double r, g, b;
};

constexpr double kRedWeight = static_cast<double>(0.299f);
constexpr double kGreenWeight = static_cast<double>(0.587f);
constexpr double kBlueWeight = static_cast<double>(0.114f);

// The YIQ writer's matrix: rgb = M (y, i, q).
constexpr double kYiqToRgb[3][3] = {
    {1, static_cast<double>(0.956f), static_cast<double>(0.621f)},
    {1, -static_cast<double>(0.273f), -static_cast<double>(0.647f)},
    {1, -static_cast<double>(1.104f), static_cast<double>(1.701f)},
};

// Base colour of hue h (radians) and saturation s before luminance scaling.
Colour hueColour(double pi, double h, double s) {
    const double t = (pi + pi) * (1.0 / 3.0);
    const double t2 = t + t;
    const double twoPi = pi + pi;
    const double inv = 1.0 / t;
    const double grey = 85 * (1 - s);
    if (h <= t)
        return {85 + s * (255 * (t - h) * inv - 85), 85 + s * (255 * h * inv - 85), grey};
    if (h <= t2)
        return {grey, 85 + s * (255 * (t2 - h) * inv - 85), 85 + s * (255 * (h - t) * inv - 85)};
    return {85 + s * (255 * (h - t2) * inv - 85), grey, 85 + s * (255 * (twoPi - h) * inv - 85)};
}

// Scales c0 to luminance l, keeps it non-negative and pulls values above 255 toward l.
int lhsChannel(double c0, double l, double lum) {
    double c = c0 * l * (1 / lum);
    if (c < 0)
        c = 0;
    if (c > 255) {
        const double t = std::min(1.0, (255 - l) / (c - l));
        c = c * t + (1 - t) * l;
    }
    return static_cast<int>(c);
}

int clampByte(double v) {
    return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

void AnImage::setRgbFromLhs(int x, int y, double l, double h, double s) {
    const Colour c0 = hueColour(pi, h, s);
    double lum = kRedWeight * c0.r + kGreenWeight * c0.g + kBlueWeight * c0.b;
    if (lum == 0)
        lum = static_cast<double>(1e-5f);
    setRed(x, y, lhsChannel(c0.r, l, lum));
    setGreen(x, y, lhsChannel(c0.g, l, lum));
    setBlue(x, y, lhsChannel(c0.b, l, lum));
}

void AnImage::setRgbFromYiq(int x, int y, double yv, double i, double q) {
    const double r = yv + kYiqToRgb[0][1] * i + kYiqToRgb[0][2] * q;
    const double g = yv + kYiqToRgb[1][1] * i + kYiqToRgb[1][2] * q;
    const double b = yv + kYiqToRgb[2][1] * i + kYiqToRgb[2][2] * q;
    setRed(x, y, clampByte(r));
    setGreen(x, y, clampByte(g));
    setBlue(x, y, clampByte(b));
}

ColourComponents rgbToLhs(double pi, double r, double g, double b) {
    const double l = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
    const double sum = r + g + b;
    const double low = std::min({r, g, b});
    const double s = sum > 0 ? 1 - 3 * low / sum : 0.0;
    if (!(s > 0)) {
        return {l, 0.0, 0.0};
    }
    // Within its sector the hue is linear in the base colour (sum 255) of the rising channel.
    const double t = (pi + pi) * (1.0 / 3.0);
    const double scale = 255 / sum;
    auto fraction = [s](double c0) { return ((c0 - 85) / s + 85) / 255; };
    double h;
    if (b <= r && b <= g) {
        h = t * fraction(g * scale);
    } else if (r <= g) {
        h = t + t * fraction(b * scale);
    } else {
        h = (t + t) + t * fraction(r * scale);
    }
    return {l, h, s};
}

ColourComponents rgbToYiq(double r, double g, double b) {
    // The inverse of the writer's matrix by cofactors, computed once.
    static const auto inverse = [] {
        const auto& m = kYiqToRgb;
        std::array<std::array<double, 3>, 3> inv{};
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                inv[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
            }
        }
        return inv;
    }();
    const double rgb[3] = {r, g, b};
    double out[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = inverse[i][0] * rgb[0] + inverse[i][1] * rgb[1] + inverse[i][2] * rgb[2];
    }
    return {out[0], out[1], out[2]};
}
