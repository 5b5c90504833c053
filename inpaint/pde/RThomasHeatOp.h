// Implicit heat smoothing of a double plane, rows then columns per iteration.
#pragma once

#include "AbsRImageFilter.h"
#include "ThomasHeatOpImpl.h"

class RThomasHeatOp : public ThomasHeatOpImpl<AbsRImageFilter, RImage, double> {
  public:
    using ThomasHeatOpImpl::ThomasHeatOpImpl;
};
