// The JPEG strips and tiles of a TIFF (Compression 7) weighed before libtiff decodes them: each
// is a JPEG stream of its own, which libjpeg decodes scan by scan, and libtiff stops a
// progressive one only at its 100th scan, however large the strip.
#include <algorithm>

#include "platform/kit/codecs/jpeg/KitJpegWork.h"
#include "platform/kit/codecs/tiff/KitTiffLayout.h"

std::string kitTiffJpegWorkRefusal(TIFF* tif, const KitTiffStream& stream) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t striles = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const size_t size = stream.bytes.size();
    for (uint32_t i = 0; i < striles; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (offset >= size)
            continue;  // libtiff refuses it when it comes to it
        const std::string refusal = kitJpegStreamWorkRefusal(
            stream.bytes.data() + offset, size_t(std::min<uint64_t>(count, size - offset)));
        if (!refusal.empty())
            return std::string("the JPEG data of ") + (tiled ? "tile " : "strip ") +
                   std::to_string(i + 1) + ": " + refusal;
    }
    return "";
}
