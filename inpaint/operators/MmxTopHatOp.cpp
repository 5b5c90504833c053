/*
 * Top hat by absolute difference. The source's grey values are copied into a byte image, an inner
 * opening or closing runs on it, and each pixel's |result - grey| is written as grey or, in mask
 * mode, through writeMask's thresholds and flags. Iteration and element settings go straight to
 * the inner operator.
 */
#include "MmxTopHatOp.h"

#include "ByteImage.h"
#include "MmxClosingOp.h"
#include "MmxOpeningOp.h"

namespace {

// The inner operator is fixed at construction; useClosing picks closing over opening.
std::unique_ptr<MmxMorphologicalOp> makeInner(bool useClosing) {
    if (useClosing) {
        return std::make_unique<MmxClosingOp>(ORIENT_DIAGONAL, 1, 1);
    }
    return std::make_unique<MmxOpeningOp>(ORIENT_DIAGONAL, 1, 1);
}

}  // namespace

MmxTopHatOp::MmxTopHatOp(int iterations, bool useClosing)
    : useClosing(useClosing), innerOp(makeInner(useClosing)) {
    innerOp->setIterations(iterations);
}

MmxTopHatOp::MmxTopHatOp(OrientationType orientation, int iterations, bool useClosing)
    : MmxTopHatOp(iterations, useClosing) {
    innerOp->setStructuredElement(orientation);
}

MmxTopHatOp::~MmxTopHatOp() = default;

AnImage* MmxTopHatOp::filter(AnImage* src, AnImage* dst) {
    const int w = src->width;
    const int h = src->height;
    auto grey = std::make_unique<ByteImage>(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            grey->setGrey(x, y, src->getGrey(x, y));
        }
    }
    // With dst NULL the result is a new image the caller owns. In mask mode it is a copy of src,
    // so pixels writeMask skips keep their colour; otherwise it is a grey copy that the loop
    // overwrites entirely.
    std::unique_ptr<AnImage> made(dst == nullptr ? (maskMode ? src->copy() : grey->copy())
                                                 : nullptr);
    AnImage* out = dst == nullptr ? made.get() : dst;
    // The inner operator writes into the work copy and returns it; its border is grey's.
    std::unique_ptr<AnImage> work(grey->copy());
    AnImage* r = innerOp->filter(grey.get(), work.get());
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const int d = r->getGrey(x, y) - grey->getGrey(x, y);
            const int t = d < 0 ? -d : d;
            if (maskMode) {
                writeMask(out, x, y, t);
            } else {
                out->setGrey(x, y, t);
            }
        }
    }
    // Hands ownership to the caller; made is NULL when dst was given.
    made.release();
    return out;
}

void MmxTopHatOp::writeMask(AnImage* dst, int x, int y, int t) {
    // The bounds are strict: with thresholds 10 and 50, t = 30 is in band, while t = 10 and t = 50
    // are not.
    const bool inBand = lowThreshold < t && t < upperThreshold;
    if (!inBand) {
        // Out of band the pixel becomes 0, except with crackArea on and background off, where it
        // is left as it was.
        if (background || !crackArea) {
            dst->setGrey(x, y, 0);
        }
        return;
    }
    // In band, crackArea paints pure red; otherwise the pixel gets 255 unless background is on, in
    // which case it is left.
    if (crackArea) {
        dst->setRed(x, y, 255);
        dst->setGreen(x, y, 0);
        dst->setBlue(x, y, 0);
    } else if (!background) {
        dst->setGrey(x, y, 255);
    }
}

void MmxTopHatOp::setIterations(int count) {
    innerOp->setIterations(count);
}

void MmxTopHatOp::setStructuredElement(OrientationType element) {
    innerOp->setStructuredElement(element);
}

void MmxTopHatOp::setMask(bool on) {
    maskMode = on;
}

void MmxTopHatOp::setThreshold(int low, int upper) {
    lowThreshold = low;
    upperThreshold = upper;
}

int MmxTopHatOp::getLowThreshold() {
    return lowThreshold;
}

int MmxTopHatOp::getUpperThreshold() {
    return upperThreshold;
}

void MmxTopHatOp::setBackground(bool on) {
    background = on;
}

void MmxTopHatOp::setCrackArea(bool on) {
    crackArea = on;
}

void MmxTopHatOp::report(FILE* /*stream*/) {}
