// A colour image as three float planes, the single-precision twin of Real3CImage; written back
// with AnImage::set(Float3CImage&).
#pragma once

#include "inpaint/model/images/FImage.h"
#include "inpaint/model/images/ThreeChannelImpl.h"

class Float3CImage : public ThreeChannelImpl<FImage, float, Float3CImage> {
  public:
    using ThreeChannelImpl::ThreeChannelImpl;
    Float3CImage(const Float3CImage& other) = default;
};
