// The decoding work done in this process, as the compression libraries under libtiff count it:
// the bytes zlib and libdeflate inflated and the rows libjpeg decoded. A test that a picture is
// decoded once compares them with the picture's own bytes and rows, whatever the machine's speed.
#pragma once

#include <cstdint>

namespace kittest {

struct CodecWork {
    uint64_t inflatedBytes = 0;
    uint64_t jpegRows = 0;
};

// The work done since the last reset (by every thread of the process).
CodecWork codecWork();
void resetCodecWork();

}  // namespace kittest
