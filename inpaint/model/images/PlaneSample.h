// Conversions between image pixels and plane samples.
#pragma once

#include <climits>
#include <cmath>

#include "inpaint/model/images/AnImage.h"

// The value a plane takes from channel `ch` of an image: 1 red, 2 green, 3 blue, any other
// the pixel's own value.
inline int planeChannelValue(const AnImage& image, int ch, int x, int y) {
    switch (ch) {
        case 1:
            return image.getRed(x, y);
        case 2:
            return image.getGreen(x, y);
        case 3:
            return image.getBlue(x, y);
        default:
            return image.get(x, y);
    }
}

// A plane sample as an integer pixel value: truncation toward zero. Samples outside the int
// range saturate and not-a-number gives 0, so no conversion is undefined.
inline int planeSampleToInt(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT_MAX;
    }
    if (v <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}
