// A colour image as three double planes (red, green, blue), the working object of the colour
// filters; written back into an image with AnImage::set(Real3CImage&).
#pragma once

#include "inpaint/model/images/RImage.h"
#include "inpaint/model/images/ThreeChannelImpl.h"

class Real3CImage : public ThreeChannelImpl<RImage, double, Real3CImage> {
  public:
    using ThreeChannelImpl::ThreeChannelImpl;
    Real3CImage(const Real3CImage& other) = default;
};
