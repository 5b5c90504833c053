/*
 * Builds palettes as KitRGBQuad values stored blue, green, red, reserved, through rgb(). greyRamp
 * spreads 2^bits grey levels evenly from 0 to 255. standardPalette returns black and white for 1
 * bit and sixteen fixed colours for 4 bits. Every other depth gets a 216-colour cube followed by
 * 40 greys.
 */
#include "platform/kit/ops/KitStandardPalettes.h"

#include <cmath>

namespace kitops {

namespace {

KitRGBQuad rgb(int r, int g, int b) {
    return KitRGBQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

}  // namespace

std::vector<KitRGBQuad> greyRamp(uint32_t bits) {
    const uint32_t count = 1u << bits;
    std::vector<KitRGBQuad> pal(count);
    for (uint32_t i = 0; i < count; ++i) {
        // For bits 2, count is 4 and the levels are 0, 85, 170 and 255.
        const auto v = static_cast<int>(i * 255 / (count - 1));
        pal[i] = rgb(v, v, v);
    }
    return pal;
}

std::vector<KitRGBQuad> standardPalette(uint32_t bits) {
    if (bits == 1) {
        return {rgb(0, 0, 0), rgb(255, 255, 255)};
    }
    if (bits == 4) {
        return {rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
                rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
                rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
                rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255)};
    }
    std::vector<KitRGBQuad> pal;
    pal.reserve(256);
    // Steps of 51 reach 255 at 5, so each axis has six levels.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                pal.push_back(rgb(51 * r, 51 * g, 51 * b));
            }
        }
    }
    // k runs from 1 to 40, skipping the black and white the cube already holds: k 1 gives
    // round(6.22) = 6 and k 40 gives round(248.78) = 249.
    for (int k = 1; k <= 40; ++k) {
        const auto v = static_cast<int>(std::lround(255.0 * k / 41.0));
        pal.push_back(rgb(v, v, v));
    }
    return pal;
}

}  // namespace kitops
