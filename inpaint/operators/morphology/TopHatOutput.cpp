/*
 * Builds a ByteImage of the source's grey values, filters it through the inner operator into a
 * work copy, and writes t = |grey - R| per pixel into dst, either as a value or as a band marking.
 */
#include "inpaint/operators/morphology/TopHatOutput.h"

#include <memory>

#include "inpaint/model/images/ByteImage.h"

namespace {

void writeMask(AnImage* dst, int x, int y, int t, const TopHatBand& band) {
    // Both bounds are strict: with 96 and 164, a t of 96 is outside the band and a t of 97 is
    // inside.
    const bool inBand = band.lowThreshold < t && t < band.upperThreshold;
    if (!inBand) {
        // An out-of-band pixel is left alone only when crackArea is set and background is not.
        if (band.background || !band.crackArea) {
            dst->setGrey(x, y, 0);
        }
        return;
    }
    if (band.crackArea) {
        dst->setRed(x, y, 255);
        dst->setGreen(x, y, 0);
        dst->setBlue(x, y, 0);
    } else if (!band.background) {
        dst->setGrey(x, y, 255);
    }
}

}  // namespace

AnImage* topHatFilter(AnImage* src, AnImage* dst, const TopHatBand& band,
                      const std::function<AnImage*(AnImage*, AnImage*)>& inner) {
    const int w = src->width;
    const int h = src->height;
    auto grey = std::make_unique<ByteImage>(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            grey->setGrey(x, y, src->getGrey(x, y));
        }
    }
    if (dst == nullptr) {
        dst = band.maskMode ? src->copy() : grey->copy();
    }
    // Work starts as a copy of grey, so any pixel the inner operator leaves unwritten gives t = 0.
    std::unique_ptr<AnImage> work(grey->copy());
    AnImage* r = inner(grey.get(), work.get());
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const int d = grey->getGrey(x, y) - r->getGrey(x, y);
            const int t = d < 0 ? -d : d;
            if (band.maskMode) {
                writeMask(dst, x, y, t, band);
            } else {
                dst->setGrey(x, y, t);
            }
        }
    }
    // The result is freed only when it is neither of the two local images, which unique_ptr
    // already releases.
    if (r != work.get() && r != grey.get()) {
        delete r;  // an inner operator that allocated its own result
    }
    return dst;
}
