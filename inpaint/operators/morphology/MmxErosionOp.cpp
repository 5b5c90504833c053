/*
 * Erosion uses the same line pass as dilation; only the final false given to singlePass makes it
 * take the minimum over the element instead of the maximum.
 */
#include "inpaint/operators/morphology/MmxErosionOp.h"

#include "inpaint/operators/morphology/MmxLinePass.h"

AnImage* MmxErosionOp::filter(AnImage* src, AnImage* dst) {
    return mmxline::repeatPasses(src, dst, iterations,
                                 [this](AnImage* s, AnImage* d) { return singleFilter(s, d); });
}

AnImage* MmxErosionOp::singleFilter(AnImage* src, AnImage* dst) {
    return mmxline::singlePass(src, dst, orientation, useMmx, false);
}

void MmxErosionOp::report(FILE* /*stream*/) {}
