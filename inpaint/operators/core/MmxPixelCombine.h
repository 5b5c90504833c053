// Per-pixel combination of a source with its erosion E and dilation D, shared by the
// morphological gradient and contrast: every pixel (and, for colour, every channel in the
// order red, green, blue) of dst gets f(source value, erosion value, dilation value).
#pragma once

#include "inpaint/model/images/AnImage.h"

namespace mmxcombine {

template <class F>
void combine(AnImage* src, AnImage* e, AnImage* d, AnImage* dst, F f) {
    using Reader = int (AnImage::*)(int, int) const;
    using Writer = void (AnImage::*)(int, int, int);
    const auto channel = [&](int x, int y, Reader get, Writer put) {
        (dst->*put)(x, y, f((src->*get)(x, y), (e->*get)(x, y), (d->*get)(x, y)));
    };
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            if (src->channels == 1) {
                channel(x, y, &AnImage::getGrey, &AnImage::setGrey);
            } else if (src->channels == 3) {
                channel(x, y, &AnImage::getRed, &AnImage::setRed);
                channel(x, y, &AnImage::getGreen, &AnImage::setGreen);
                channel(x, y, &AnImage::getBlue, &AnImage::setBlue);
            }
        }
    }
}

}  // namespace mmxcombine
