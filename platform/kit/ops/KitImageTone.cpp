// Tone operations of KitImage that map each channel value through a table: Negative, Light,
// Gamma, ShiftRGB, HistogramLog, HistogramRoot. Up to 8 bits they change the palette only.
#include <array>
#include <cmath>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

using Table = std::array<uint8_t, 256>;

// Calls fn once for each of the 256 byte values and stores each result through kitops::clampByte,
// so an operation costs one table build however large the image is.
template <class Fn>
Table tableOf(Fn&& fn) {
    Table t{};
    for (int v = 0; v < 256; ++v) {
        t[static_cast<size_t>(v)] = kitops::clampByte(fn(static_cast<double>(v)));
    }
    return t;
}

template <class Fn>
bool mapValues(KitImage& image, const char* name, Fn&& fn) {
    // The image is checked before the table is built; name is the label requirePixels receives.
    if (!kitops::requirePixels(image, name)) {
        return false;
    }
    const Table t = tableOf(fn);
    kitops::applyTable(image, t.data());
    return true;
}

}  // namespace

bool KitImage::Negative() {
    return mapValues(*this, "Negative", [](double v) { return 255.0 - v; });
}

bool KitImage::Light(int32_t brightness, int32_t contrast) {
    // contrast is a percentage around mid-grey: 0 keeps a gain of 1, -100 gives gain 0 so every
    // value becomes 128 + brightness, and +100 doubles each value's distance from 128. For
    // example, contrast 50 and brightness 10 map 200 to 128 + 72 * 1.5 + 10 = 246.
    const double gain = (100.0 + contrast) / 100.0;
    return mapValues(*this, "Light",
                     [&](double v) { return 128.0 + (v - 128.0) * gain + brightness; });
}

bool KitImage::Gamma(double gamma) {
    // NaN, infinities, zero and negative exponents are refused, because 1 / gamma must be a finite
    // positive power.
    if (!std::isfinite(gamma) || gamma <= 0.0) {
        return kitops::fail(*this, "Gamma: the exponent must be a positive number");
    }
    // The power is 1 / gamma, so gamma 2 maps 64 to 255 * sqrt(64 / 255), about 127.7, before
    // clampByte.
    return mapValues(*this, "Gamma",
                     [&](double v) { return 255.0 * std::pow(v / 255.0, 1.0 / gamma); });
}

bool KitImage::ShiftRGB(int32_t red, int32_t green, int32_t blue) {
    if (!kitops::requirePixels(*this, "ShiftRGB")) {
        return false;
    }
    // Each channel gets its own table of v + shift, applied together by applyTables.
    auto shifted = [](int32_t shift) { return tableOf([shift](double v) { return v + shift; }); };
    const Table r = shifted(red), g = shifted(green), b = shifted(blue);
    kitops::applyTables(*this, r.data(), g.data(), b.data());
    return true;
}

bool KitImage::HistogramLog() {
    // 0 stays 0 and 255 stays 255, since log(256) / log(256) is 1; dark values rise most, e.g. 15
    // maps to 255 * log 16 / log 256 = 127.5.
    return mapValues(*this, "HistogramLog",
                     [](double v) { return 255.0 * std::log(1.0 + v) / std::log(256.0); });
}

bool KitImage::HistogramRoot() {
    return mapValues(*this, "HistogramRoot", [](double v) { return 255.0 * std::sqrt(v / 255.0); });
}
