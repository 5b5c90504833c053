// Central-difference derivatives and gradient magnitudes of a float plane.
#pragma once

#include "AbsFImageFilter.h"
#include "GradientOpImpl.h"

class FGradientOp : public GradientOpImpl<AbsFImageFilter, FImage, float> {
  public:
    using GradientOpImpl::GradientOpImpl;
};
