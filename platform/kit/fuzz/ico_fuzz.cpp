// libFuzzer target: icons and cursors.
#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage image;
    // The last frame is decoded into a fresh image only when the first decode succeeded and
    // reported several frames.
    if (image.Decode(data, size, KIT_FORMAT_ICO) && image.GetNumFrames() > 1) {
        KitImage last;
        last.SetFrame(image.GetNumFrames() - 1);
        last.Decode(data, size, KIT_FORMAT_ICO);
    }
    return 0;
}
