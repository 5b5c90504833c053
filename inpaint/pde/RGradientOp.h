// Central-difference derivatives and gradient magnitudes of a double plane.
#pragma once

#include "AbsRImageFilter.h"
#include "GradientOpImpl.h"

class RGradientOp : public GradientOpImpl<AbsRImageFilter, RImage, double> {
  public:
    using GradientOpImpl::GradientOpImpl;
};
