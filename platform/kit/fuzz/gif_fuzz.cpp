// libFuzzer target: GIF files, the first frame and (for animations) the last, which draws every
// frame before it.
#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage image;
    image.Decode(data, size, KIT_FORMAT_GIF);
    if (image.GetNumFrames() > 1) {
        KitImage last;
        last.SetFrame(image.GetNumFrames() - 1);
        last.Decode(data, size, KIT_FORMAT_GIF);
    }
    return 0;
}
