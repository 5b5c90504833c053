// Runs an AbsRImageFilter on each channel of a Real3CImage.
#pragma once

#include "AbsRImageFilter.h"
#include "Real3CImage.h"
#include "SeparateChannelFilter.h"

class R3SepCImageFilter : public SeparateChannelFilter<Real3CImage, AbsRImageFilter> {
  public:
    using SeparateChannelFilter::SeparateChannelFilter;
};
