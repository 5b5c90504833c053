#include "platform/kit/KitStoredDepth.h"

#include <tiffio.h>

#include <memory>
#include <vector>

#include "platform/files/RegularFile.h"
#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitFile.h"
#include "platform/kit/codecs/tiff/KitTiffLayout.h"

namespace {

constexpr tmsize_t kMaxTagBytes = tmsize_t{4} << 20;

int silentTiffMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// libtiff reads the header and the first directory only, as the decoder reads them (without
// their strip arrays); the depth is told only of a directory the decoder reads, and only where
// it has a colour sample besides alpha (the decoder reads a lone alpha sample as grey).
bool readTiff(const std::string& path, KitStoredDepth& depth) {
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), silentTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), silentTiffMessage, nullptr);
    // libtiff copies the value of every tag of the directory; a tag larger than this (a text of
    // megabytes, which may be named by many tags at once) is dropped instead. The tags the depth
    // depends on are far smaller (a colour map of 16 bits: 384 KB).
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxTagBytes);
    // "O": the strip or tile offsets and byte counts are read only when a strip is asked for,
    // which this never does; a file of millions of strips would otherwise have both arrays
    // read whole, at a few seconds and hundreds of megabytes.
    KitTiffPtr tif(TIFFOpenExt(path.c_str(), "rO", options.get()));
    if (!tif)
        return false;
    const KitTiffLayout layout = kitTiffReadLayout(tif.get());
    if (!kitTiffRefusal(tif.get(), layout).empty())
        return false;
    const bool alpha =
        layout.extraSamples > 0 && (layout.firstExtraType == EXTRASAMPLE_ASSOCALPHA ||
                                    layout.firstExtraType == EXTRASAMPLE_UNASSALPHA);
    const int colourSamples =
        layout.photometric == PHOTOMETRIC_PALETTE ? 3 : layout.samplesPerPixel - (alpha ? 1 : 0);
    if (colourSamples < 1)
        return false;
    depth = {layout.bitsPerSample, colourSamples, alpha};
    return true;
}

}  // namespace

bool kitReadStoredDepth(const std::string& path, KitStoredDepth& depth) {
    std::vector<uint8_t> head;
    if (readRegularFilePrefix(path, 4096, head) != 0 || head.size() < 4)
        return false;
    const std::string magic(head.begin(), head.begin() + 4);
    using namespace std::string_literals;
    if (magic == "II*\0"s || magic == "MM\0*"s || magic == "II+\0"s || magic == "MM\0+"s)
        return readTiff(path, depth);
    KitIOFile file;
    if (!file.Open(path.c_str(), "rb"))
        return false;
    if (head.size() >= 8 && std::string(head.begin(), head.begin() + 8) == "\x89PNG\r\n\x1a\n")
        return kitStoredDepthPNG(file, depth);
    if (head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
        return kitStoredDepthPNM(file, depth);
    if (head[0] == 'P' && head[1] == 'G')
        return kitStoredDepthPGX(file, depth);
    if (magic == "\0\0\0\x0c"s || magic == "\xff\x4f\xff\x51"s)
        return kitStoredDepthJP2(file, depth);
    // An icon, or a cursor (a TGA of the same first bytes has no colour map to count).
    if (magic == "\0\0\1\0"s ||
        (magic == "\0\0\2\0"s && head.size() >= 6 && (head[4] != 0 || head[5] != 0)))
        return false;
    return kitStoredDepthTGA(file, depth);
}

KitStoredDepth kitWrittenDepth(const KitImage& image, uint32_t imageType) {
    const bool alphaKept =
        image.AlphaIsValid() &&
        (imageType == KIT_FORMAT_PNG || imageType == KIT_FORMAT_TIF ||
         imageType == KIT_FORMAT_ICO || imageType == KIT_FORMAT_JP2 ||
         imageType == KIT_FORMAT_JPC || (imageType == KIT_FORMAT_TGA && image.GetBpp() == 24));
    const bool wholeBytes = image.GetBpp() >= 8 || alphaKept || imageType == KIT_FORMAT_JPG;
    return {wholeBytes ? 8 : int(image.GetBpp()), image.IsGrayScale() ? 1 : 3, alphaKept};
}
