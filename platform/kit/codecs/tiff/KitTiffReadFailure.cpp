// Why the pixels could not be read, in words: a strip or tile that lies or runs past the end of
// the file is named, so that a damaged file's box says what is wrong instead of passing on
// libtiff's count of the bytes it got, which is negative there and printed unsigned.
#include <algorithm>
#include <string>

#include "platform/kit/codecs/tiff/KitTiffLayout.h"

namespace {

// The words for strip or tile `index` when its data do not lie within `fileBytes`, else "".
std::string outsideWords(TIFF* tif, bool tiled, uint32_t index, uint64_t fileBytes) {
    const uint64_t offset = TIFFGetStrileOffset(tif, index);
    const uint64_t bytes = TIFFGetStrileByteCount(tif, index);
    const std::string name = (tiled ? "tile " : "strip ") + std::to_string(index);
    if (offset >= fileBytes) {
        return name + " lies past the end of the file";
    }
    if (bytes > fileBytes - offset) {
        return name + " runs past the end of the file";
    }
    return "";
}

// The first strip or tile, in the order of the rows, that holds rows before `rowsEnd` and
// whose data do not lie within the file; "" when every one does.
std::string firstOutside(TIFF* tif, uint64_t fileBytes, uint32_t rowsEnd) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint32_t width = 0, height = 0, across = 1, down = 0;
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &across);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &down);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &down);
    }
    if (across == 0 || down == 0) {
        return "";
    }
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const uint64_t end = std::min(rowsEnd, height);
    for (uint64_t top = 0; top < end; top += down) {
        for (uint16_t plane = 0; plane < planes; ++plane) {
            for (uint64_t left = 0; left < (tiled ? width : 1); left += across) {
                const uint32_t index =
                    tiled ? TIFFComputeTile(tif, uint32_t(left), uint32_t(top), 0, plane)
                          : TIFFComputeStrip(tif, uint32_t(top), plane);
                const std::string words =
                    index < count ? outsideWords(tif, tiled, index, fileBytes) : "";
                if (!words.empty()) {
                    return words;
                }
            }
        }
    }
    return "";
}

}  // namespace

std::string kitTiffReadFailure(TIFF* tif, const KitTiffStream& stream, uint32_t rowsEnd) {
    const std::string outside = firstOutside(tif, stream.bytes.size(), rowsEnd);
    if (!outside.empty()) {
        return "TIFF: cannot read the pixels: " + outside;
    }
    return kitTiffErrorText(stream, "cannot read the pixels");
}
