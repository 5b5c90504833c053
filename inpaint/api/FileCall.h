// The input of the file exports.
#pragma once

#include <memory>

#include "inpaint/model/images/AnImage.h"

namespace mendlib {

// The image of `path` as the library's reader reads it; throws CallFailure "cannot read
// <path>" when it yields none.
std::unique_ptr<AnImage> readInput(const char* path);

}  // namespace mendlib
