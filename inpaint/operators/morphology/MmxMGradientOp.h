#pragma once

#include <cstdio>

#include "inpaint/operators/morphology/MmxDilatationOp.h"
#include "inpaint/operators/morphology/MmxErosionOp.h"

// Morphological gradient: |dilation - erosion| of the source.
// E and D are the members' results on src with a NULL destination, so every pixel is written,
// the border included.
class MmxMGradientOp : public MmxMorphologicalOp {
  public:
    MmxMGradientOp(OrientationType orientation, int iterations, int useMmx)
        : erosionOp(orientation, iterations, useMmx),
          dilatationOp(orientation, iterations, useMmx) {}
    ~MmxMGradientOp() override = default;

    using MmxMorphologicalOp::filter;
    // Result in dst (a copy of src when NULL); src is not changed.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setIterations(int count) override;
    void setStructuredElement(OrientationType element) override;

  protected:
    MmxErosionOp erosionOp;
    MmxDilatationOp dilatationOp;
};
