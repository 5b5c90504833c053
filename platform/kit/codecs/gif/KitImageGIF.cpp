/*
 * Entry points of the multi-frame GIF writer. The FILE* overload wraps the stream in a KitIOFile
 * and calls the KitFile one. That one copies this image's comment, loop count and disposal into
 * the settings and passes them to kitGifWriteFrames, with this image collecting any error.
 */
#include "platform/kit/codecs/gif/KitImageGIF.h"

#include "platform/kit/codecs/gif/KitGifPrivate.h"

bool KitImageGIF::Encode(KitFile* file, KitImage* const* frames, int32_t count, bool localColorMap,
                         bool localDispMeth) {
    if (!file) {
        SetLastError("GIF: no file");
        return false;
    }
    KitGifSettings settings;
    settings.comment = GetComment();
    settings.loops = GetLoops();
    settings.localColorMaps = localColorMap;
    // -1 lets every frame keep its own disposal method; otherwise this image's method is used for
    // all of them.
    settings.disposal = localDispMeth ? -1 : GetDisposalMethod();
    return kitGifWriteFrames(*this, *file, frames, count, settings);
}

bool KitImageGIF::Encode(FILE* stream, KitImage* const* frames, int32_t count, bool localColorMap,
                         bool localDispMeth) {
    if (!stream) {
        SetLastError("GIF: no file");
        return false;
    }
    KitIOFile file(stream);
    return Encode(&file, frames, count, localColorMap, localDispMeth);
}
