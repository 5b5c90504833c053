// Central-difference derivatives and gradient magnitudes of a float plane.
#pragma once

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/pde/aos/GradientOpImpl.h"

class FGradientOp : public GradientOpImpl<AbsFImageFilter, FImage, float> {
  public:
    using GradientOpImpl::GradientOpImpl;
};
