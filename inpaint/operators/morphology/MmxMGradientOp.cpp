/*
 * Morphological gradient, computed per pixel from the erosion and dilation images, which are freed
 * on return.
 */
#include "inpaint/operators/morphology/MmxMGradientOp.h"

#include <memory>

#include "inpaint/operators/core/MmxPixelCombine.h"

AnImage* MmxMGradientOp::filter(AnImage* src, AnImage* dst) {
    std::unique_ptr<AnImage> made(dst == nullptr ? src->copy() : nullptr);
    AnImage* out = dst == nullptr ? made.get() : dst;
    std::unique_ptr<AnImage> e(erosionOp.filter(src, nullptr));
    std::unique_ptr<AnImage> d(dilatationOp.filter(src, nullptr));
    mmxcombine::combine(src, e.get(), d.get(), out, [](int v, int ev, int dv) {
        (void)v;
        // Only E and D matter here. Example: D=150, E=90 gives 60; the absolute value keeps the
        // order of the arguments from mattering.
        return dv > ev ? dv - ev : ev - dv;
    });
    // When dst was NULL, ownership of the new image passes to the caller.
    made.release();
    return out;
}

void MmxMGradientOp::setIterations(int count) {
    erosionOp.setIterations(count);
    dilatationOp.setIterations(count);
}

void MmxMGradientOp::setStructuredElement(OrientationType element) {
    erosionOp.setStructuredElement(element);
    dilatationOp.setStructuredElement(element);
}

void MmxMGradientOp::report(FILE* /*stream*/) {}
