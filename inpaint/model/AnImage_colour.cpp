#include <algorithm>

#include "AnImage.h"

// Colour-space writers used by the colour restorations to store their results. The weights
// and coefficients are single-precision constants widened to double.

namespace {

struct Colour {
    double r, g, b;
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
    double lum = static_cast<double>(0.299f) * c0.r + static_cast<double>(0.587f) * c0.g +
                 static_cast<double>(0.114f) * c0.b;
    if (lum == 0)
        lum = static_cast<double>(1e-5f);
    setRed(x, y, lhsChannel(c0.r, l, lum));
    setGreen(x, y, lhsChannel(c0.g, l, lum));
    setBlue(x, y, lhsChannel(c0.b, l, lum));
}

void AnImage::setRgbFromYiq(int x, int y, double yv, double i, double q) {
    const double r = yv + static_cast<double>(0.956f) * i + static_cast<double>(0.621f) * q;
    const double g = yv - static_cast<double>(0.273f) * i - static_cast<double>(0.647f) * q;
    const double b = yv - static_cast<double>(1.104f) * i + static_cast<double>(1.701f) * q;
    setRed(x, y, clampByte(r));
    setGreen(x, y, clampByte(g));
    setBlue(x, y, clampByte(b));
}
