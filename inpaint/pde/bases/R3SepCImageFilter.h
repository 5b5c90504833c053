// Runs an AbsRImageFilter on each channel of a Real3CImage.
#pragma once

#include "inpaint/pde/bases/AbsRImageFilter.h"
#include "inpaint/model/images/Real3CImage.h"
#include "inpaint/pde/bases/SeparateChannelFilter.h"

class R3SepCImageFilter : public SeparateChannelFilter<Real3CImage, AbsRImageFilter> {
  public:
    using SeparateChannelFilter::SeparateChannelFilter;
};
