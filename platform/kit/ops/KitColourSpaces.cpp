/*
 * Converts colours between RGB and the stored channel values of HSL, YUV, YIQ and XYZ, all as
 * unrounded reals on the 0-255 scale. toSpace maps RGB into a space and fromSpace maps back, each
 * by a switch on the space number, and any other number (RGB, CMYK) passes the triple through
 * unchanged. HSL goes through a colorsys-style HLS kept in 0-1, XYZ through the sRGB transfer and
 * a fixed matrix whose inverse is built once, and YUV and YIQ through linear formulas with their
 * chroma centred.
 */
#include "platform/kit/ops/KitColourSpaces.h"

#include <algorithm>
#include <cmath>

namespace kitcolour {

namespace {

// HLS as Python's colorsys computes it, all parts 0-1.
Triple rgbToHls(double r, double g, double b) {
    const double maxc = std::max({r, g, b});
    const double minc = std::min({r, g, b});
    const double l = (maxc + minc) / 2.0;
    // A grey has no range to divide by, so hue and saturation are 0 and only lightness remains.
    if (maxc == minc) {
        return {0.0, l, 0.0};
    }
    const double range = maxc - minc;
    const double s = l <= 0.5 ? range / (maxc + minc) : range / (2.0 - maxc - minc);
    const double rc = (maxc - r) / range, gc = (maxc - g) / range, bc = (maxc - b) / range;
    // The sector follows the largest channel: pure green (0,1,0) gives rc=1, bc=1, h=2+1-1=2, then
    // 1/3 after the division.
    double h = r == maxc ? bc - gc : g == maxc ? 2.0 + rc - bc : 4.0 + gc - rc;
    h /= 6.0;
    // Wraps hue into 0-1: magenta (1,0,1) gives bc-gc=-1, then -1/6, then 5/6.
    h -= std::floor(h);
    return {h, l, s};
}

double hlsChannel(double m1, double m2, double hue) {
    hue -= std::floor(hue);
    if (hue < 1.0 / 6.0) {
        return m1 + (m2 - m1) * hue * 6.0;
    }
    if (hue < 0.5) {
        return m2;
    }
    if (hue < 2.0 / 3.0) {
        return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    }
    return m1;
}

Triple hlsToRgb(double h, double l, double s) {
    if (s == 0.0) {
        return {l, l, l};
    }
    // m2 and m1 are the highest and lowest channel values; each channel ramps between them by its
    // hue, red offset by +1/3 and blue by -1/3.
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    return {hlsChannel(m1, m2, h + 1.0 / 3.0), hlsChannel(m1, m2, h),
            hlsChannel(m1, m2, h - 1.0 / 3.0)};
}

constexpr double kXyz[3][3] = {
    {0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
// These are the sums of the X and Z rows, the X and Z of white, so white (255,255,255) comes out
// as 255 in every part.
constexpr double kXScale = 0.9505;
constexpr double kZScale = 1.089;

struct Inverse3 {
    double m[3][3];
};

// Cofactors over the determinant; reading cofactor (j,i) transposes it, and the cyclic indices
// give each cofactor its sign.
Inverse3 invert(const double a[3][3]) {
    Inverse3 r{};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r.m[i][j] = (a[i1][j1] * a[i2][j2] - a[i1][j2] * a[i2][j1]) / det;
        }
    }
    return r;
}

// YIQ: I and Q scaled to their ranges.
constexpr double kIRange = 0.599;
constexpr double kQRange = 0.5251;

}  // namespace

double srgbToLinear(double value255) {
    const double c = value255 / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double linear) {
    const double c = linear <= 0.0031308 ? 12.92 * linear
                                         : 1.055 * std::pow(std::max(linear, 0.0), 1.0 / 2.4) - 0.055;
    return 255.0 * c;
}

Triple toSpace(int32_t space, const Triple& rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    switch (space) {
        case kHSL: {
            const Triple hls = rgbToHls(r / 255.0, g / 255.0, b / 255.0);
            // Stored order is hue, saturation, lightness, while the HLS triple holds hue,
            // lightness, saturation.
            return {255.0 * hls[0], 255.0 * hls[2], 255.0 * hls[1]};
        }
        case kYUV:
            // U and V are offset by 128, so a grey (r=g=b) gives 128 in both.
            return {0.299 * r + 0.587 * g + 0.114 * b,
                    128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                    128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b};
        case kYIQ: {
            const double R = r / 255.0, G = g / 255.0, B = b / 255.0;
            const double y = 0.30 * R + 0.59 * G + 0.11 * B;
            const double i = 0.74 * (R - y) - 0.27 * (B - y);
            const double q = 0.48 * (R - y) + 0.41 * (B - y);
            return {255.0 * y, 127.5 * (1.0 + i / kIRange), 127.5 * (1.0 + q / kQRange)};
        }
        case kXYZ: {
            const double lr = srgbToLinear(r), lg = srgbToLinear(g), lb = srgbToLinear(b);
            Triple xyz{};
            for (int k = 0; k < 3; ++k) {
                xyz[k] = kXyz[k][0] * lr + kXyz[k][1] * lg + kXyz[k][2] * lb;
            }
            return {255.0 * xyz[0] / kXScale, 255.0 * xyz[1], 255.0 * xyz[2] / kZScale};
        }
        default:
            // RGB, CMYK and any unknown number leave the triple as it is.
            return rgb;
    }
}

Triple fromSpace(int32_t space, const Triple& v) {
    switch (space) {
        case kHSL: {
            const Triple rgb = hlsToRgb(v[0] / 255.0, v[2] / 255.0, v[1] / 255.0);
            return {255.0 * rgb[0], 255.0 * rgb[1], 255.0 * rgb[2]};
        }
        case kYUV:
            return {v[0] + 1.402 * (v[2] - 128.0),
                    v[0] - 0.344136 * (v[1] - 128.0) - 0.714136 * (v[2] - 128.0),
                    v[0] + 1.772 * (v[1] - 128.0)};
        case kYIQ: {
            const double y = v[0] / 255.0;
            const double i = (v[1] / 127.5 - 1.0) * kIRange;
            const double q = (v[2] / 127.5 - 1.0) * kQRange;
            // Solves I = .74 dr - .27 db, Q = .48 dr + .41 db for dr = R - Y, db = B - Y.
            const double det = 0.74 * 0.41 + 0.27 * 0.48;
            const double dr = (0.41 * i + 0.27 * q) / det;
            const double db = (-0.48 * i + 0.74 * q) / det;
            const double R = y + dr, B = y + db;
            // Green is solved from Y = .30R + .59G + .11B once R and B are known.
            const double G = (y - 0.30 * R - 0.11 * B) / 0.59;
            return {255.0 * R, 255.0 * G, 255.0 * B};
        }
        case kXYZ: {
            // Built once on first use and shared by every later call.
            static const Inverse3 inv = invert(kXyz);
            const double xyz[3] = {v[0] * kXScale / 255.0, v[1] / 255.0, v[2] * kZScale / 255.0};
            Triple rgb{};
            for (int k = 0; k < 3; ++k) {
                // Each channel goes back through the sRGB transfer; nothing is clamped, so
                // out-of-gamut colours can leave 0-255.
                rgb[k] = linearToSrgb(inv.m[k][0] * xyz[0] + inv.m[k][1] * xyz[1] +
                                      inv.m[k][2] * xyz[2]);
            }
            return rgb;
        }
        default:
            return v;
    }
}

}  // namespace kitcolour
