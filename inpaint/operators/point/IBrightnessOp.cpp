/*
 * Reduces a colour image to one grey value per pixel, by luma or by the root mean square. A
 * one-channel source goes through setData, and any other channel count returns dst unwritten.
 */
#include "inpaint/operators/point/IBrightnessOp.h"

#include <cmath>

#include "inpaint/model/images/ByteImage.h"

IBrightnessOp::IBrightnessOp(bool luma) : useLuma(luma) {}

AnImage* IBrightnessOp::filter(AnImage* src, AnImage* dst) {
    if (dst == nullptr) {
        dst = new ByteImage(src->width, src->height);
    }
    if (src->channels == 1) {
        dst->setData(src, nullptr);
        return dst;
    }
    if (src->channels != 3) {
        return dst;
    }
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            const int r = src->getRed(x, y);
            const int g = src->getGreen(x, y);
            const int b = src->getBlue(x, y);
            int v;
            if (useLuma) {
                v = static_cast<int>(0.299 * r + 0.587 * g + 0.114 * b);
            } else {
                // The integer division truncates before the root is taken. For example, r = 255
                // and g = b = 0 give q = 21675 and v = 147, where luma would give 76.
                const int q = (r * r + g * g + b * b) / 3;
                v = static_cast<int>(std::sqrt(static_cast<double>(q)));
            }
            dst->set(x, y, v);
        }
    }
    return dst;
}

void IBrightnessOp::report(FILE*) {}
