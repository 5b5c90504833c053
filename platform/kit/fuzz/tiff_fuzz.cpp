// libFuzzer target: TIFF files, the first page and (when there are several) the last.
#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage image;
    image.Decode(data, size, KIT_FORMAT_TIF);
    if (image.GetNumFrames() > 1) {
        KitImage last;
        last.SetFrame(image.GetNumFrames() - 1);
        last.Decode(data, size, KIT_FORMAT_TIF);
    }
    return 0;
}
