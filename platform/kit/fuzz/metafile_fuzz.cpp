// libFuzzer target: WMF and EMF files.
#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage image;
    image.Decode(data, size, KIT_FORMAT_WMF);
    return 0;
}
