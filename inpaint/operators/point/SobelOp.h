// Edge strength as the sum of four compass differences of 3-pixel sums (vertical, diagonal,
// horizontal, anti-diagonal) on interior pixels, divided by 4 when `scaled`. The output image
// is chosen as LaplacianOp's; a destination passed in is not written.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

class SobelOp : public AnImageOp {
  public:
    explicit SobelOp(bool scaled);

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setScaled(bool on) { scaled = on; }

  protected:
    bool scaled;
};
