// Implicit heat smoothing of a double plane, rows then columns per iteration.
#pragma once

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/aos/ThomasHeatOpImpl.h"

class RThomasHeatOp : public ThomasHeatOpImpl<AbsRImageFilter, RImage, double> {
  public:
    using ThomasHeatOpImpl::ThomasHeatOpImpl;
};
