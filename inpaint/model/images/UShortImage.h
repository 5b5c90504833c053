// One-channel image of 16-bit unsigned pixels; writers keep the low 16 bits, readers zero-extend.
#pragma once

#include <cstdint>

#include "inpaint/model/images/WideImageImpl.h"

class UShortImage : public WideImageImpl<uint16_t, UShortImage> {
  public:
    static constexpr const char* kPrefix = "UShort ";
    using WideImageImpl::WideImageImpl;
};
