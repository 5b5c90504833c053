/*
 * Morphological contrast: each pixel moves to whichever of its erosion or dilation lies nearer.
 * The result is written into dst, or into a new copy of src that the caller then owns.
 */
#include "inpaint/operators/morphology/MmxMContrastOp.h"

#include <memory>

#include "inpaint/operators/core/MmxPixelCombine.h"

AnImage* MmxMContrastOp::filter(AnImage* src, AnImage* dst) {
    std::unique_ptr<AnImage> made(dst == nullptr ? src->copy() : nullptr);
    AnImage* out = dst == nullptr ? made.get() : dst;
    std::unique_ptr<AnImage> e(erosionOp.filter(src, nullptr));
    std::unique_ptr<AnImage> d(dilatationOp.filter(src, nullptr));
    mmxcombine::combine(src, e.get(), d.get(), out, [](int v, int ev, int dv) {
        // Example: v=100, E=90, D=130 gives 90. A tie such as E=80, D=120 keeps 100.
        if (v - ev < dv - v) {
            return ev;
        }
        return v - ev > dv - v ? dv : v;
    });
    // The allocated copy is handed to the caller.
    made.release();
    return out;
}

void MmxMContrastOp::setIterations(int count) {
    erosionOp.setIterations(count);
    dilatationOp.setIterations(count);
}

void MmxMContrastOp::setStructuredElement(OrientationType element) {
    erosionOp.setStructuredElement(element);
    dilatationOp.setStructuredElement(element);
}

void MmxMContrastOp::report(FILE* /*stream*/) {}
