// Placeholder until the codec is written.
#include "KitCodecs.h"

bool kitEncodeGIF(KitImage& image, KitFile& file) {
    (void)file;
    image.SetLastError("codec not built yet");
    return false;
}

bool kitEncodeGIFFrames(KitImage& image, KitFile& file, KitImage* const* frames, int32_t count,
                        bool localColorMaps) {
    (void)file;
    (void)frames;
    (void)count;
    (void)localColorMaps;
    image.SetLastError("codec not built yet");
    return false;
}
