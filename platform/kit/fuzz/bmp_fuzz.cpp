// libFuzzer target: BMP files and packed DIBs.
#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage file;
    file.Decode(data, size, KIT_FORMAT_BMP);
    KitImage dib;
    dib.CreateFromHANDLE(data, size);
    return 0;
}
