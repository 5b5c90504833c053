#pragma once

#include <cstdio>

#include "inpaint/operators/morphology/MmxDilatationOp.h"
#include "inpaint/operators/morphology/MmxErosionOp.h"

// Morphological opening: erosion, then dilation of the eroded image.
// n iterations mean n passes of the first operator, then n of the second (not n repetitions of
// the pair). Both members always hold the same orientation, iteration count and MMX switch.
class MmxOpeningOp : public MmxMorphologicalOp {
  public:
    MmxOpeningOp(OrientationType orientation, int iterations, int useMmx)
        : erosionOp(orientation, iterations, useMmx),
          dilatationOp(orientation, iterations, useMmx) {}
    ~MmxOpeningOp() override = default;

    using MmxMorphologicalOp::filter;
    // Result in dst (allocated by the second stage when NULL); src is not changed.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(OrientationType element) override;

  protected:
    MmxErosionOp erosionOp;
    MmxDilatationOp dilatationOp;
};
