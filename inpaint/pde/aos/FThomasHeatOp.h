// Implicit heat smoothing of a float plane, rows then columns per iteration; with one
// iteration and dt = sigma^2 / 2 the regularisation of the AOS operators.
#pragma once

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/pde/aos/ThomasHeatOpImpl.h"

class FThomasHeatOp : public ThomasHeatOpImpl<AbsFImageFilter, FImage, float> {
  public:
    using ThomasHeatOpImpl::ThomasHeatOpImpl;
};
