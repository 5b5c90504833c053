/*
 * Writes test TIFFs with libtiff, each as one strip holding every row. openForWriting sets the
 * size and the 8-bit, interleaved layout shared by both writers, which then add their own
 * photometric and compression tags before any pixel data. The CMYK file repeats one flat row
 * through the scanline calls; the JPEG file builds a smooth, grainy RGB picture and writes it in
 * one encoded strip. Both return false on failure, and the file is closed when the TiffPtr is
 * destroyed.
 */
#include "platform/kit/tests/support/KitOneStripTiff.h"

#include <tiffio.h>

#include <cmath>
#include <memory>
#include <vector>

namespace kittest {

namespace {

using TiffPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// Returns an empty TiffPtr when TIFFOpen fails, and then no tag is set; TIFFClose runs only as the
// deleter of an open file.
TiffPtr openForWriting(const std::string& path, uint32_t width, uint32_t height, uint16_t samples) {
    TiffPtr tif(TIFFOpen(path.c_str(), "w"), TIFFClose);
    if (tif) {
        TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, height);
    }
    return tif;
}

uint8_t clamped(double value) {
    // Rounds to the nearest value and clamps to 0..255: 254.7 gives 255 and -3 gives 0.
    return uint8_t(std::fmin(255.0, std::fmax(0.0, value + 0.5)));
}

}  // namespace

bool writeFlatCmykStripTiff(const std::string& path, uint32_t width, uint32_t height) {
    TiffPtr tif = openForWriting(path, width, height, 4);
    if (!tif) {
        return false;
    }
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tif.get(), TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Only cyan and black get ink (40 and 20); magenta and yellow stay 0 from the vector's zero
    // fill, so every row is the same.
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t x = 0; x < width; ++x) {
        row[4 * x] = 40;
        row[4 * x + 3] = 20;
    }
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFWriteScanline(tif.get(), row.data(), y, 0) < 0) {
            return false;
        }
    }
    return TIFFFlush(tif.get()) != 0;
}

bool writeJpegPhotoStripTiff(const std::string& path, uint32_t width, uint32_t height) {
    TiffPtr tif = openForWriting(path, width, height, 3);
    if (!tif) {
        return false;
    }
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif.get(), TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
    TIFFSetField(tif.get(), TIFFTAG_JPEGQUALITY, 90);
    // libtiff takes RGB rows and converts them to YCbCr for the JPEG codec.
    TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // The waves depend on x, on y, on x + y or on x - y alone: each is tabulated once.
    std::vector<double> waveX(width), detailX(width), waveY(height), detailY(height);
    std::vector<double> diagonal(size_t(width) + height), antidiagonal(size_t(width) + height);
    for (uint32_t x = 0; x < width; ++x) {
        waveX[x] = 90 * std::sin(x / 310.0);
        detailX[x] = 30 * std::sin(x / 37.0);
    }
    for (uint32_t y = 0; y < height; ++y) {
        waveY[y] = std::cos(y / 270.0);
        detailY[y] = std::sin(y / 53.0);
    }
    for (size_t d = 0; d < diagonal.size(); ++d) {
        diagonal[d] = 80 * std::sin(double(d) / 500.0);
        antidiagonal[d] = 70 * std::cos((double(d) - height) / 420.0);  // d = x - y + height
    }
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    uint32_t noise = 12345;
    // A linear congruential generator with a fixed seed, so every run writes the same picture; its
    // top four bits less 8 give grain from -8 to 7.
    const auto grain = [&noise] {
        noise = noise * 1103515245u + 12345u;
        return double(noise >> 28) - 8;
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (size_t(y) * width + x) * 3;
            // Each pixel draws grain() three times in the order red, green, blue, so the noise
            // pattern depends on this loop order.
            p[0] = clamped(128 + waveX[x] * waveY[y] + grain());
            p[1] = clamped(110 + diagonal[x + y] + detailX[x] * detailY[y] + grain());
            // x + height - y runs from 1 (x = 0, y = height - 1) to width + height - 1, inside the
            // width + height table.
            p[2] = clamped(140 + antidiagonal[size_t(x) + height - y] + grain());
        }
    }
    // The strip is the whole picture, width * height * 3 bytes in one call; TIFFWriteEncodedStrip
    // returns -1 on failure.
    return TIFFWriteEncodedStrip(tif.get(), 0, pixels.data(), tmsize_t(pixels.size())) >= 0 &&
           TIFFFlush(tif.get()) != 0;
}

}  // namespace kittest
