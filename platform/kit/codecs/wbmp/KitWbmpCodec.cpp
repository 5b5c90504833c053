// WBMP (type 0) codec: a black-and-white picture, 1 = white, rows padded to whole bytes. The file
// has no signature, so the header is checked in full (type 0, fixed header 0, sizes of at most
// four bytes each) and the data must fill the rest of the file exactly.
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace {

constexpr const char* kFormat = "WBMP";
constexpr int kMaxIntegerBytes = 4;

// A multi-byte integer: 7 bits per byte, high bit set on every byte but the last.
bool readInteger(KitFile& file, uint32_t& value) {
    value = 0;
    for (int i = 0; i < kMaxIntegerBytes; ++i) {
        const int c = file.GetC();
        if (c == EOF)
            return false;
        value = (value << 7) | uint32_t(c & 0x7F);
        if ((c & 0x80) == 0)
            return true;
    }
    return false;
}

void putInteger(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

}  // namespace

bool kitDecodeWBMP(KitImage& image, KitFile& file) {
    uint32_t type = 0, width = 0, height = 0;
    const int fixed = (readInteger(file, type) && type == 0) ? file.GetC() : EOF;
    if (fixed != 0 || !readInteger(file, width) || !readInteger(file, height)) {
        return kitcodec::fail(image, kFormat, "not a WBMP file");
    }
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    const int64_t size = file.Size(), position = file.Tell();
    if (width == 0 || height == 0 || size < position || position < 0 ||
        uint64_t(size - position) != rowBytes * height) {
        return kitcodec::fail(image, kFormat, "not a WBMP file (the data size does not match)");
    }
    const KitRGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (!kitcodec::createIndexed(image, width, height, 1, bw, 2, KIT_FORMAT_WBMP)) {
        return false;
    }
    image.SetNumFrames(1);
    // Stored rows are top first, MSB first, like the bitmap's own 1-bit rows.
    for (uint32_t y = 0; y < height; ++y) {
        if (!file.ReadExact(image.GetBits(kitcodec::bitmapRow(image, y)), size_t(rowBytes))) {
            return kitcodec::fail(image, kFormat, "file is truncated");
        }
    }
    return true;
}

// Images above 1 bit, and 1-bit images of other colours, are written thresholded at grey 128.
bool kitEncodeWBMP(KitImage& image, KitFile& file) {
    std::vector<uint8_t> out = {0, 0};
    putInteger(out, image.GetWidth());
    putInteger(out, image.GetHeight());
    const uint32_t width = image.GetWidth();
    std::vector<uint8_t> row((width + 7) / 8);
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        std::fill(row.begin(), row.end(), 0);
        const auto bitmapY = int32_t(kitcodec::bitmapRow(image, y));
        for (uint32_t x = 0; x < width; ++x) {
            if (kitcodec::greyOf(image.GetPixelColor(int32_t(x), bitmapY, false)) >= 128) {
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return kitcodec::writeAll(image, file, out, kFormat);
}
