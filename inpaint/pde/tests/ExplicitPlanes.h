// Small planes made by code for the explicit filter tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RImage.h"

inline std::unique_ptr<RImage> planeOf(int w, int h, const std::function<double(int, int)>& f) {
    auto p = std::make_unique<RImage>(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p->columns[x][y] = f(x, y);
    return p;
}

// Deterministic pseudo-random values in [lo, hi) (not integers unless `integers`).
inline std::unique_ptr<RImage> noisePlane(int w, int h, double lo, double hi, uint32_t seed,
                                          bool integers = false) {
    uint32_t s = seed;
    return planeOf(w, h, [&](int, int) {
        s = s * 1664525u + 1013904223u;
        const double u = (s >> 8) / double(1u << 24);
        const double v = lo + (hi - lo) * u;
        return integers ? double(int(v)) : v;
    });
}

// The plane mirrored in x (flipX) or in y.
inline std::unique_ptr<RImage> mirrored(const RImage& p, bool flipX) {
    return planeOf(p.width, p.height, [&](int x, int y) {
        return flipX ? p.columns[p.width - 1 - x][y] : p.columns[x][p.height - 1 - y];
    });
}

// A 0/1 mask with the given interior pixels set.
inline std::unique_ptr<ByteImage> maskWith(int w, int h,
                                           const std::vector<std::pair<int, int>>& on) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            m->setGrey(x, y, 0);
    for (auto [x, y] : on)
        m->setGrey(x, y, 1);
    return m;
}
