/*
 * Writes with libtiff an uncompressed RGB TIFF of 16 bits a sample, in strips of 16 rows. Each row
 * is filled with ramps and handed to libtiff in order, and any failure gives false.
 */
#include "platform/kit/tests/support/KitWideTiff.h"

#include <tiffio.h>

#include <memory>
#include <vector>

namespace kittest {

bool writeWideRgbTiff(const std::string& path, uint32_t width, uint32_t height) {
    // TIFFClose as the deleter closes the file on every return.
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (!tif) {
        return false;
    }
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, 16u);
    std::vector<uint16_t> row(size_t(width) * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * x] = uint16_t(x * 65535u / width);
            row[3 * x + 1] = uint16_t(y * 65535u / height);
            // The blue sample keeps (x + y) * 37 modulo 65536.
            row[3 * x + 2] = uint16_t((x + y) * 37u);
        }
        // Rows are handed over in order, one by one, as a strip layout needs.
        if (TIFFWriteScanline(tif.get(), row.data(), y, 0) < 0) {
            return false;
        }
    }
    // The flush writes the pending strips and the directory. Its result is the answer, since the
    // close in the deleter reports nothing.
    return TIFFFlush(tif.get()) != 0;
}

}  // namespace kittest
