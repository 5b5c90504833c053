/*
 * Threshold binarization into a one-channel image. filter picks the packed routine for flat
 * one-byte grey images when useMmx is set, and otherwise a plain accessor loop for grey or colour
 * sources. Sources with other channel counts leave dst unwritten.
 */
#include "inpaint/operators/point/BinarizationOp.h"

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/core/MmxBytePaths.h"

AnImage* BinarizationOp::filter(AnImage* src, AnImage* dst) {
    const int w = src->width;
    const int h = src->height;
    if (dst == nullptr) {
        dst = new ByteImage(w, h);
    }
    if (src->channels == 1) {
        // The packed path treats both blocks as flat byte runs of the same layout.
        const bool flat = src->bytesPerPixel == 1 && dst->bytesPerPixel == 1 &&
                          dst->channels == 1 && dst->width == w && dst->height == h;
        if (useMmx != 0 && flat) {
            // The packed routine receives the pixel count, computed in size_t so that w*h cannot
            // overflow int.
            mmxpaths::binarize(src->getData(), dst->getData(),
                               static_cast<std::size_t>(w) * static_cast<std::size_t>(h),
                               threshold);
        } else {
            greyPlain(src, dst);
        }
    } else if (src->channels == 3) {
        colourPlain(src, dst);
    }
    return dst;
}

void BinarizationOp::greyPlain(AnImage* src, AnImage* dst) const {
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            // The comparison is strict: with a threshold of 128, a value of 127 gives 0 and a
            // value of 128 gives 255.
            dst->set(x, y, src->getGrey(x, y) < threshold ? 0 : 255);
        }
    }
}

void BinarizationOp::colourPlain(AnImage* src, AnImage* dst) const {
    for (int x = 0; x < src->width; ++x) {
        for (int y = 0; y < src->height; ++y) {
            // A single channel below the threshold is enough for 0. For example, with a threshold
            // of 100, (200, 99, 250) becomes 0.
            if (src->getRed(x, y) < threshold || src->getGreen(x, y) < threshold ||
                src->getBlue(x, y) < threshold) {
                dst->set(x, y, 0);
            } else {
                dst->setGrey(x, y, 255);
            }
        }
    }
}

void BinarizationOp::report(FILE* /*stream*/) {}
