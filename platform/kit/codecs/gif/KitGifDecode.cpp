// Placeholder until the codec is written.
#include "KitCodecs.h"

bool kitDecodeGIF(KitImage& image, KitFile& file) {
    (void)file;
    image.SetLastError("codec not built yet");
    return false;
}

