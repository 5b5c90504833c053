/*
 * Writes images to JPEG or BMP files, choosing first by pixel kind and then by a substring of the
 * path. writeImage and writesFile make the same decision, so writesFile predicts whether
 * writeImage will produce a file. JPEG output goes through OpenJpegInterface at quality 75. BMP
 * output is assembled from a BmpHeader, a palette and padded rows by the BmpOutput helpers.
 */
#include "inpaint/model/files/AnImageWriter.h"

#include <cstring>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/BmpFormat.h"
#include "inpaint/model/files/BmpOutput.h"
#include "inpaint/model/files/OpenJpegInterface.h"

namespace {

// A null path matches nothing, so no file is written for it.
bool contains(const char* path, const char* part) {
    return path != nullptr && std::strstr(path, part) != nullptr;
}

void saveJpeg(const char* path, AnImage* image) {
    OpenJpegInterface::save(path, image->getData(), image->width, image->height, image->auxValue,
                            image->channels, 75);
}

}  // namespace

void AnImageWriter::writeImage(const char* path, AnImage* image) {
    if (image == nullptr) {
        return;
    }
    // A grey image must use one byte per pixel; wider single-channel images and any other channel
    // count are skipped silently.
    if (image->channels == 1 && image->bytesPerPixel == 1) {
        writeByteImage(path, image);
    } else if (image->channels == 3) {
        writeRGBImage(path, image);
    }
}

bool AnImageWriter::writesFile(const char* path, const AnImage* image) {
    if (image == nullptr) {
        return false;
    }
    if (image->channels == 1 && image->bytesPerPixel == 1) {
        return isJpeg(path) || isBmp(path);
    }
    // A colour image always counts, because writeRGBImage falls back to a 24-bit BMP for any name
    // that is not a JPEG name.
    return image->channels == 3;
}

void AnImageWriter::writeByteImage(const char* path, AnImage* image) {
    if (isJpeg(path)) {
        saveJpeg(path, image);
    } else if (isBmp(path)) {
        writeBitmap8(path, image);
    }
}

void AnImageWriter::writeRGBImage(const char* path, AnImage* image) {
    if (isJpeg(path)) {
        saveJpeg(path, image);
    } else {
        // Any name without a JPEG extension gets a BMP, even one that lacks ".bmp".
        writeBitmap24(path, image);
    }
}

// Does nothing with its arguments.
void AnImageWriter::writeShortImage(const char* /*path*/, AnImage* /*image*/) {}

void AnImageWriter::writeUShortImage(const char* /*path*/, AnImage* /*image*/) {}

void AnImageWriter::writeIntegerImage(const char* /*path*/, AnImage* /*image*/) {}

void AnImageWriter::writeBitmap8(const char* path, AnImage* image) {
    if (image == nullptr) {
        return;
    }
    // Each grey value is cast to unsigned char, so a grey of 300 is stored as 44.
    writeBmp8(path, image, greyRampPalette(),
              [image](int x, int y) { return static_cast<unsigned char>(image->getGrey(x, y)); });
}

void AnImageWriter::writeBitmap24(const char* path, AnImage* image) {
    // BmpRows gives the padded row length and the data size at three bytes per pixel; when it
    // reports the image invalid, no file is written.
    BmpRows rows(image, 3);
    if (!rows.valid()) {
        return;
    }
    const int w = image->width;
    BmpHeader h;
    h.width = w;
    h.height = image->height;
    h.bitsPerPixel = 24;
    // No palette follows a 24-bit header, so the pixels start right after the headers and the file
    // size is the headers plus the rows.
    h.dataOffset = kBmpHeadersBytes;
    h.dataSize = rows.dataSize();
    h.fileSize = h.dataOffset + h.dataSize;
    writeBmpFile(path, h, {}, rows, [image, w](unsigned char* row, int y) {
        for (int x = 0; x < w; ++x) {
            // BMP stores each pixel in the order blue, green, red.
            row[3 * x] = static_cast<unsigned char>(image->getBlue(x, y));
            row[3 * x + 1] = static_cast<unsigned char>(image->getGreen(x, y));
            row[3 * x + 2] = static_cast<unsigned char>(image->getRed(x, y));
        }
    });
}

bool AnImageWriter::isJpeg(const char* path) {
    return contains(path, ".jpg") || contains(path, ".JPG");
}

bool AnImageWriter::isBmp(const char* path) {
    return contains(path, ".bmp") || contains(path, ".BMP");
}

void AnImageWriter::output() {}
