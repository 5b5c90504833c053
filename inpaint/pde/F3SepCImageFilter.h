// Runs an AbsFImageFilter on each channel of a Float3CImage.
#pragma once

#include "AbsFImageFilter.h"
#include "Float3CImage.h"
#include "SeparateChannelFilter.h"

class F3SepCImageFilter : public SeparateChannelFilter<Float3CImage, AbsFImageFilter> {
  public:
    using SeparateChannelFilter::SeparateChannelFilter;
};
