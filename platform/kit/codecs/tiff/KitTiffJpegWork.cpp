// The JPEG strips and tiles of a TIFF (Compression 7) weighed before libtiff decodes them: each
// is a JPEG stream of its own, which libjpeg decodes scan by scan, and libtiff stops a
// progressive one only at its 100th scan, however large the strip.
#include <algorithm>

#include "platform/kit/codecs/jpeg/KitJpegWork.h"
#include "platform/kit/codecs/tiff/KitTiffLayout.h"

namespace {

// Strips that do not overlap are walked over at most the file's bytes. Strips may share their
// data (a writer that stores a blank strip once); past this much walking beyond the file's
// size, the rest are left to libtiff's own limit on scans, so that many strips naming one long
// stretch of the file are not each walked over it before libtiff decodes (and perhaps refuses)
// the first.
constexpr uint64_t kSharedWalkBytes = uint64_t{64} << 20;

}  // namespace

std::string kitTiffJpegWorkRefusal(TIFF* tif, const KitTiffStream& stream) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const uint32_t striles = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const size_t size = stream.bytes.size();
    uint64_t budget = uint64_t(size) + kSharedWalkBytes;
    KitJpegWork work;  // of every strile: they share the picture's limit
    uint32_t width = 0, rows = 0;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
    } else {
        uint32_t height = 0;
        rows = UINT32_MAX;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::min(rows, height);
    }
    work.frameWidthCap = width;
    work.frameHeightCap = rows;
    for (uint32_t i = 0; i < striles && budget > 0; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i);
        const uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (offset >= size)
            continue;  // libtiff refuses it when it comes to it
        size_t walked = 0;
        const std::string refusal = kitJpegStreamWorkRefusal(
            stream.bytes.data() + offset, size_t(std::min({count, size - offset, budget})), work,
            &walked);
        if (!refusal.empty())
            return std::string("the JPEG data of ") + (tiled ? "tile " : "strip ") +
                   std::to_string(i + 1) + ": " + refusal;
        budget -= std::min<uint64_t>(walked, budget);
    }
    return "";
}
