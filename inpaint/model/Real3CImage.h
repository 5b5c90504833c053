// A colour image as three double planes (red, green, blue), the working object of the colour
// filters; written back into an image with AnImage::set(Real3CImage&).
#pragma once

#include "RImage.h"
#include "ThreeChannelImpl.h"

class Real3CImage : public ThreeChannelImpl<RImage, double, Real3CImage> {
  public:
    using ThreeChannelImpl::ThreeChannelImpl;
    Real3CImage(const Real3CImage& other) = default;
};
