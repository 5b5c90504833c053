/*
 * Grey-level dilation: each pass takes the largest source value over the orientation's element,
 * and filter repeats passes through mmxline::repeatPasses.
 */
#include "inpaint/operators/morphology/MmxDilatationOp.h"

#include "inpaint/operators/morphology/MmxLinePass.h"

AnImage* MmxDilatationOp::filter(AnImage* src, AnImage* dst) {
    return mmxline::repeatPasses(src, dst, iterations,
                                 [this](AnImage* s, AnImage* d) { return singleFilter(s, d); });
}

AnImage* MmxDilatationOp::singleFilter(AnImage* src, AnImage* dst) {
    // The final true selects the maximum over the element.
    return mmxline::singlePass(src, dst, orientation, useMmx, true);
}

void MmxDilatationOp::report(FILE* /*stream*/) {}
