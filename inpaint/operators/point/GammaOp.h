// Gamma correction of grey or colour images: v -> 255 (v / 255)^(1 / gamma), truncated.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"

class GammaOp : public AnImageOp {
  public:
    explicit GammaOp(double gamma);

    using AnImageOp::filter;
    using AnImageOp::selectedFilter;
    // dst NULL: a copy of src. A gamma of 0 or below corrects nothing.
    AnImage* filter(AnImage* src, AnImage* dst) override;
    // No masked correction: dst untouched, or a plain copy of src when NULL.
    AnImage* selectedFilter(AnImage* mask, AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;
    void setGamma(double value) { gamma = value; }

  protected:
    double gamma;
};
