// Helpers of the image-operation tests: images made from top-down pixel arrays, the pixels
// back as arrays, and a Python runner that hands an image to numpy / PIL and reads the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"

namespace ops_test {

// A top-down array of width x height pixels, `channels` bytes each (1 grey / index, 3 R G B).
struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 3;
    std::vector<uint8_t> data;
    uint8_t at(uint32_t x, uint32_t y, uint32_t c = 0) const {
        return data[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

// Colours (channels 3), grey levels or palette indexes (channels 1) of the image, top row first.
Pixels colorsOf(const KitImage& image);
Pixels indexesOf(const KitImage& image);
Pixels greyOf(const KitImage& image);  // 8-bit images: the grey level of each palette colour

// A 24-bit image of smooth gradients with some detail, deterministic.
KitImage makeColorImage(uint32_t width, uint32_t height, unsigned seed = 1);
// An 8-bit grey image (grey ramp palette).
KitImage makeGreyImage(uint32_t width, uint32_t height, unsigned seed = 1);
// A 24-bit image from top-down R, G, B bytes.
KitImage imageFrom(const Pixels& pixels);

// Runs `body` under /usr/bin/python3 with numpy as np, PIL's Image and colorsys imported and
// `a` holding the input as a uint8 array (h, w[, 3]); the body leaves its answer in `out`
// (an array of (h, w[, c]), or an image). Fails the test when Python fails.
Pixels runPixels(const std::string& body, const Pixels& input);

// Largest difference over the pixels whose distance from every edge is at least `margin`.
int interiorDifference(const Pixels& a, const Pixels& b, uint32_t margin);
// Share of equal pixels.
double equalShare(const Pixels& a, const Pixels& b);

}  // namespace ops_test
