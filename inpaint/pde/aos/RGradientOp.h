// Central-difference derivatives and gradient magnitudes of a double plane.
#pragma once

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/pde/aos/GradientOpImpl.h"

class RGradientOp : public GradientOpImpl<AbsRImageFilter, RImage, double> {
  public:
    using GradientOpImpl::GradientOpImpl;
};
