// One-channel image of 16-bit signed pixels; writers keep the low 16 bits, readers sign-extend.
#pragma once

#include <cstdint>

#include "inpaint/model/images/WideImageImpl.h"

class ShortImage : public WideImageImpl<int16_t, ShortImage> {
  public:
    static constexpr const char* kPrefix = "Short ";
    using WideImageImpl::WideImageImpl;
};
