// Runs an AbsFImageFilter on each channel of a Float3CImage.
#pragma once

#include "inpaint/pde/bases/AbsFImageFilter.h"
#include "inpaint/model/images/Float3CImage.h"
#include "inpaint/pde/bases/SeparateChannelFilter.h"

class F3SepCImageFilter : public SeparateChannelFilter<Float3CImage, AbsFImageFilter> {
  public:
    using SeparateChannelFilter::SeparateChannelFilter;
};
