// libFuzzer target: the type-0 probe, which hands the bytes to every codec in turn.
#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KitImage image;
    if (image.Decode(data, size, KIT_FORMAT_UNKNOWN) && image.GetNumFrames() > 1) {
        KitImage second;
        second.SetFrame(image.GetNumFrames() - 1);
        second.Decode(data, size, image.GetType());
    }
    return 0;
}
