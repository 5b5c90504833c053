/*
 * Turns image files into newly allocated images, choosing the decoder from a substring of the
 * path. readImage first reads only the header through readParams to learn the channel count, then
 * opens the file again through readByteImage or readRGBImage. JPEG samples come from
 * OpenJpegInterface and are handed to imageFromSamples. Uncompressed 8-bit BMP files go through
 * BmpInput, the header and palette helpers of BmpFormat, and readPalette8Rows. Allocation failures
 * while building an image give NULL rather than an exception.
 */
#include "inpaint/model/files/AnImageReader.h"

#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "inpaint/model/files/BmpFormat.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/files/OpenJpegInterface.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// A null path matches nothing, so readImage, readByteImage and readRGBImage return NULL for it.
bool contains(const char* path, const char* part) {
    return path != nullptr && std::strstr(path, part) != nullptr;
}

// Builds the image from decoded samples; NULL when the image cannot be made.
template <class Image>
AnImage* imageFromSamples(int width, int height, const unsigned char* samples) {
    // Only bad_alloc and length_error from constructing the image become NULL; any other exception
    // passes through to the caller.
    try {
        return new Image(width, height, samples);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
}

// The outputs are filled only after the signature, header and geometry checks pass; on failure
// they keep whatever the caller put there. Channels is 1 for 8 bits per pixel and 3 for every
// other depth, whatever the compression.
int readBmpParams(const char* path, int* width, int* height, int* channels, int* xRes, int* yRes) {
    BmpInput in(path);
    BmpHeader h;
    if (!in.ok() || !in.readHeader(h) || !bmpGeometryValid(h)) {
        return 0;
    }
    *width = h.width;
    *height = h.height;
    *channels = h.bitsPerPixel == 8 ? 1 : 3;
    *xRes = h.xPelsPerMeter;
    *yRes = h.yPelsPerMeter;
    return 1;
}

// The rows the header promises lie between the data offset and the end of the file; checked
// before the image is allocated, so that a short file cannot ask for a huge one.
bool palette8RowsFitFile(BmpInput& in, const BmpHeader& h) {
    // The row count is taken in off_t so that negating a negative height cannot overflow int. For
    // example, a width of 5 gives 8-byte rows, so a height of -3 needs 24 bytes after the data
    // offset.
    const off_t rows = h.height < 0 ? -off_t{h.height} : off_t{h.height};
    const off_t needed = static_cast<off_t>(bmpRowLength(h.width, 1)) * rows;
    // The offset is compared first so that the subtraction can never go below zero.
    return h.dataOffset <= in.size() && in.size() - h.dataOffset >= needed;
}

// Rows of L bytes from the data offset, bottom row first unless the height is negative.
bool readPalette8Rows(BmpInput& in, const BmpHeader& h, const BmpPalette& palette, AnImage* image) {
    // image->height is already the absolute row count, because makePaletteImage built the image
    // from the magnitude of the header's height.
    const int rows = image->height;
    const std::size_t rowLength = bmpRowLength(h.width, 1);
    if (!palette8RowsFitFile(in, h) || !in.seek(h.dataOffset)) {
        return false;
    }
    // One padded row buffer is reused for every row; only the first width bytes are painted, and
    // the padding is read and dropped.
    std::vector<unsigned char> row(rowLength);
    for (int r = 0; r < rows; ++r) {
        if (!in.readExact(row.data(), rowLength)) {
            return false;
        }
        // With a positive height the bottom row is stored first, so with 4 rows file row 0 goes to
        // y = 3. A negative height maps file row r to y = r.
        const int y = h.height < 0 ? r : rows - 1 - r;
        for (int x = 0; x < h.width; ++x) {
            paintPaletteEntry(image, palette, palette.grey, x, y, row[x]);
        }
    }
    return true;
}

}  // namespace

// The header is read here for the channel count, and the chosen reader then reads it again with
// its own checks.
AnImage* AnImageReader::readImage(const char* path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    if (readParams(path, &width, &height, &channels) == 0) {
        return nullptr;
    }
    // One channel goes to readByteImage, which yields an RGBImage for an 8-bit BMP that has a
    // colour palette.
    if (channels == 1) {
        return readByteImage(path);
    }
    return channels == 3 ? readRGBImage(path) : nullptr;
}

// The int argument is ignored; this behaves exactly like the one-argument form.
AnImage* AnImageReader::readImage(const char* path, int /*unused*/) {
    return readImage(path);
}

AnImage* AnImageReader::readByteImage(const char* path) {
    if (isJpeg(path)) {
        int width = 0;
        int height = 0;
        int components = 0;
        J_COLOR_SPACE space = JCS_UNKNOWN;
        // The sample buffer is released when this scope ends, on every path, including after the
        // image has been built.
        std::unique_ptr<unsigned char[]> samples(
            OpenJpegInterface::readGrey(path, &width, &height, &components, &space));
        // A grey read that reports anything other than one component is refused rather than
        // reinterpreted.
        if (!samples || components != 1) {
            return nullptr;
        }
        return imageFromSamples<ByteImage>(width, height, samples.get());
    }
    // A name that is neither JPEG nor BMP gives NULL.
    return isBmp(path) ? readBitmapPalette8(path) : nullptr;
}

// The int argument is ignored.
AnImage* AnImageReader::readByteImage(const char* path, int /*unused*/) {
    return readByteImage(path);
}

AnImage* AnImageReader::readRGBImage(const char* path) {
    if (!isJpeg(path)) {
        return nullptr;
    }
    int width = 0;
    int height = 0;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    std::unique_ptr<unsigned char[]> samples(
        OpenJpegInterface::read(path, &width, &height, &components, &space));
    // Only a three-component result is accepted.
    if (!samples || components != 3) {
        return nullptr;
    }
    return imageFromSamples<RGBImage>(width, height, samples.get());
}

// The int argument is ignored.
AnImage* AnImageReader::readRGBImage(const char* path, int /*unused*/) {
    return readRGBImage(path);
}

int AnImageReader::readParams(const char* path, int* width, int* height) {
    int channels = 0;
    return readParams(path, width, height, &channels);
}

int AnImageReader::readParams(const char* path, int* width, int* height, int* channels) {
    int xRes = 0;
    int yRes = 0;
    return readParams(path, width, height, channels, &xRes, &yRes);
}

int AnImageReader::readParams(const char* path, int* width, int* height, int* channels,
                              int* xResolution, int* yResolution) {
    if (isJpeg(path)) {
        int zero = 0;
        int hundred = 0;
        J_COLOR_SPACE space = JCS_UNKNOWN;
        // Only width, height and channels are kept; the other outputs of readImageParams are
        // discarded.
        const int read = OpenJpegInterface::readImageParams(path, width, &zero, height, channels,
                                                            &space, &hundred);
        // The resolution outputs are written only on success; on failure they stay as the caller
        // set them.
        if (read != 0) {
            *xResolution = 2176;
            *yResolution = 1632;
        }
        return read;
    }
    if (isBmp(path)) {
        return readBmpParams(path, width, height, channels, xResolution, yResolution);
    }
    return 0;
}

AnImage* AnImageReader::readBitmapPalette8(const char* path) {
    BmpInput in(path);
    BmpHeader h;
    BmpPalette palette;
    // The order matters: palette8RowsFitFile runs before makePaletteImage, so a truncated file is
    // refused before any pixel memory is allocated.
    if (!in.ok() || !in.readHeader(h) || h.compression != 0 || h.bitsPerPixel != 8 ||
        !bmpGeometryValid(h) || !readBmpPalette(in, h, palette) || !palette8RowsFitFile(in, h)) {
        return nullptr;
    }
    // If reading the rows fails, unique_ptr destroys the partly painted image; release hands the
    // image to the caller only after every row has been read.
    std::unique_ptr<AnImage> image(makePaletteImage(h, palette));
    if (!image || !readPalette8Rows(in, h, palette, image.get())) {
        return nullptr;
    }
    return image.release();
}

// These are case-sensitive substring tests, so "a.Jpg" matches neither extension while "x.jpg.bak"
// counts as JPEG.
bool AnImageReader::isJpeg(const char* path) {
    return contains(path, ".jpg") || contains(path, ".JPG");
}

bool AnImageReader::isBmp(const char* path) {
    return contains(path, ".bmp") || contains(path, ".BMP");
}

// Does nothing.
void AnImageReader::output() {}
