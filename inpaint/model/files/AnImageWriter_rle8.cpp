// RLE8 (BMP compression 1) writing of AnImageWriter.
#include <climits>
#include <functional>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/files/BmpFormat.h"
#include "inpaint/model/files/BmpOutput.h"
#include "inpaint/model/files/ColorPaletteEvaluator.h"

namespace {

// Encodes every row, bottom row first, into a buffer the size of the uncompressed pixel data;
// false when the encoding does not fit (the caller then writes the uncompressed file).
bool encodeImage(AnImageWriter& writer, AnImage* image,
                 const std::function<unsigned char(int, int)>& indexOf,
                 const std::function<int(unsigned char*, int, int, unsigned char*, int)>& encode,
                 std::vector<unsigned char>& out) {
    // Rows are built at one byte per pixel. The capacity is the padded uncompressed size, so any
    // encoding that fits is never larger than the uncompressed pixel data.
    BmpRows rows(image, 1);
    // Capping at INT_MAX / 2 keeps the int positions from overflowing, since after a failed item
    // position is at most capacity plus capacity + 1.
    if (!rows.valid() || rows.dataSize() > INT_MAX / 2) {
        return false;
    }
    const int capacity = static_cast<int>(rows.dataSize());
    // The buffer is zero-filled because rle8Type2 counts the pad byte of an odd run but does not
    // write it.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(capacity), 0);
    // The row buffer has the padded length; only its first width entries are filled and encoded.
    std::vector<unsigned char> row(rows.rowLength(), 0);
    int position = 0;
    for (int r = 0; r < image->height && position <= capacity; ++r) {
        // Rows are encoded bottom row first, as BMP stores an image with a positive height.
        const int y = image->height - 1 - r;
        for (int x = 0; x < image->width; ++x) {
            row[x] = indexOf(x, y);
        }
        position = encode(buffer.data(), capacity, position, row.data(), image->width);
    }
    // The end-of-bitmap item is appended only if every row fitted.
    if (position <= capacity) {
        position += writer.rle8Type2EOBmp(buffer.data(), capacity, position);
    }
    if (position > capacity) {
        return false;
    }
    // The buffer is trimmed to the bytes actually written before it is handed out.
    buffer.resize(static_cast<std::size_t>(position));
    out.swap(buffer);
    return true;
}

}  // namespace

void AnImageWriter::writeBitmapGreyRLE8(const char* path, AnImage* image) {
    if (image == nullptr) {
        return;
    }
    std::vector<unsigned char> encoded;
    const auto grey = [image](int x, int y) {
        return static_cast<unsigned char>(image->getGrey(x, y));
    };
    const auto encode = [this](unsigned char* b, int cap, int pos, unsigned char* row, int w) {
        return encodeRle8Row(b, cap, pos, row, w);
    };
    // An encoding that does not fit within the uncompressed size sends the image to writeBitmap8
    // instead.
    if (!encodeImage(*this, image, grey, encode, encoded)) {
        writeBitmap8(path, image);
        return;
    }
    writeBmpRle8(path, image, greyRampPalette(), encoded.data(), encoded.size());
}

void AnImageWriter::writeBitmap8ColorRLE8(const char* path, AnImage* image) {
    if (image == nullptr) {
        return;
    }
    ColorPaletteEvaluator evaluator(256);
    // With too many colours no file is written at all, neither compressed nor uncompressed.
    if (!evaluator.evaluate(image)) {
        return;
    }
    std::vector<unsigned char> encoded;
    const auto index = [&evaluator, image](int x, int y) {
        return static_cast<unsigned char>(evaluator.getPaletteIndex(
            image->getRed(x, y), image->getGreen(x, y), image->getBlue(x, y)));
    };
    const auto encode = [this](unsigned char* b, int cap, int pos, unsigned char* row, int w) {
        return encodeRle8Row(b, cap, pos, row, w);
    };
    // The fallback builds its palette again with a new evaluator.
    if (!encodeImage(*this, image, index, encode, encoded)) {
        writeBitmap8Color(path, image);
        return;
    }
    writeBmpRle8(path, image, evaluatorPalette(evaluator), encoded.data(), encoded.size());
}
