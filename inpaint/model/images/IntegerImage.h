// One-channel image of 32-bit signed pixels; values pass through unchanged.
#pragma once

#include <cstdint>

#include "inpaint/model/images/WideImageImpl.h"

class IntegerImage : public WideImageImpl<int32_t, IntegerImage> {
  public:
    static constexpr const char* kPrefix = "Integer ";
    using WideImageImpl::WideImageImpl;
};
