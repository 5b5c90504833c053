// The check of a packed bitmap (a DIB pattern brush's, or a picture's) before libwmf reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wmf {

// What is wrong with the packed bitmap of `length` bytes at `bytes` that libwmf is about to
// read, in the BMP reader's words; "" when it can be read.
std::string bitmapFault(const uint8_t* bytes, size_t length);

}  // namespace wmf
