/*
 * Applies gamma correction with exponent 1 / gamma to each pixel of a one- or three-channel
 * source, channel by channel. Any other channel count leaves dst as it was passed in, or as the
 * fresh copy of src.
 */
#include "inpaint/operators/point/GammaOp.h"

#include <cmath>

GammaOp::GammaOp(double g) : gamma(g) {}

AnImage* GammaOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = src->copy();
    }
    if (!(gamma > 0.0)) {  // the exponent would be infinite or negative
        return dst;
    }
    const double e = 1.0 / gamma;
    // Results are truncated toward zero. With gamma 2, v = 64 gives 255 · sqrt(0.251) ≈ 127.75,
    // which is stored as 127; 0 and 255 map to themselves.
    auto f = [e](int v) { return static_cast<int>(255.0 * std::pow(v / 255.0, e)); };
    if (src->channels == 1) {
        for (int x = 0; x < src->width; ++x) {
            for (int y = 0; y < src->height; ++y) {
                dst->set(x, y, f(src->getGrey(x, y)));
            }
        }
    } else if (src->channels == 3) {
        for (int x = 0; x < src->width; ++x) {
            for (int y = 0; y < src->height; ++y) {
                dst->setRed(x, y, f(src->getRed(x, y)));
                dst->setGreen(x, y, f(src->getGreen(x, y)));
                dst->setBlue(x, y, f(src->getBlue(x, y)));
            }
        }
    }
    return dst;
}

AnImage* GammaOp::selectedFilter(AnImage*, AnImage* src, AnImage* dst) {
    return dst == nullptr ? src->copy() : dst;
}

void GammaOp::report(FILE*) {}
