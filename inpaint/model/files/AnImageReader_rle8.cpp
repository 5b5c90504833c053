// RLE8 (BMP compression 1) reading of AnImageReader.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/BmpFormat.h"

namespace {

// Length of the encoded data: the header's file size minus the data offset, unless that
// field is 0, not past the data offset or past the real end of the file; then the real size.
std::size_t encodedLength(const BmpHeader& h, off_t realSize) {
    const off_t declared = h.fileSize;
    if (declared != 0 && declared > h.dataOffset && declared <= realSize) {
        return static_cast<std::size_t>(declared - h.dataOffset);
    }
    return static_cast<std::size_t>(realSize - h.dataOffset);
}

// Decodes the items into the image, bottom row first; stops at end of bitmap, after the last
// row, or when an item needs bytes beyond the data.
void decodeRle8(const std::vector<unsigned char>& data, const BmpPalette& palette, AnImage* image) {
    const std::size_t length = data.size();
    const std::int64_t w = image->width;
    const std::int64_t h = image->height;
    std::int64_t x = 0;
    std::int64_t r = 0;
    std::size_t pos = 0;
    const auto paint = [&](unsigned char index) {
        if (x < w) {
            paintPaletteEntry(image, palette, palette.grey, static_cast<int>(x),
                              static_cast<int>(h - 1 - r), index);
        }
        ++x;
    };
    while (pos + 1 < length && r < h) {
        const unsigned char b = data[pos];
        const unsigned char next = data[pos + 1];
        pos += 2;
        if (b > 0) {
            for (int i = 0; i < b; ++i) {
                paint(next);
            }
        } else if (next == 0) {
            ++r;
            x = 0;
        } else if (next == 1) {
            return;
        } else if (next == 2) {
            if (pos + 1 >= length) {
                return;
            }
            x += data[pos];
            r += data[pos + 1];
            pos += 2;
        } else {
            const std::size_t padded = next + (next & 1u);
            if (length - pos < next) {
                return;
            }
            for (std::size_t i = 0; i < next; ++i) {
                paint(data[pos + i]);
            }
            pos += padded < length - pos ? padded : length - pos;
        }
    }
}

// Pixels any picture may have, whatever its data hold: a small picture costs nothing to hold
// even when its items are missing.
constexpr std::uint64_t kPixelsWithoutData = 65536;

// The items can paint at most 255 pixels per 2 bytes; a picture larger than its data can paint
// (and than the small allowance) is refused before it is allocated.
bool pictureFitsData(const BmpHeader& h, std::size_t length) {
    const auto width = static_cast<std::uint64_t>(h.width);
    const auto rows = static_cast<std::uint64_t>(h.height < 0 ? -std::int64_t{h.height} : h.height);
    const std::uint64_t pixels = width * rows;
    return pixels <= kPixelsWithoutData || pixels <= std::uint64_t{length} / 2 * 255;
}

}  // namespace

AnImage* AnImageReader::readBitmapPaletteRLE8(const char* path) {
    BmpInput in(path);
    BmpHeader h;
    BmpPalette palette;
    if (!in.ok() || !in.readHeader(h) || h.compression != 1 || h.bitsPerPixel != 8 ||
        !bmpGeometryValid(h) || !readBmpPalette(in, h, palette) || h.dataOffset > in.size()) {
        return nullptr;
    }
    const std::size_t length = encodedLength(h, in.size());
    if (!pictureFitsData(h, length)) {
        return nullptr;
    }
    // Rows are taken bottom row first whatever the sign of the height.
    std::unique_ptr<AnImage> image(makePaletteImage(h, palette));
    if (!image) {
        return nullptr;
    }
    std::vector<unsigned char> data;
    try {
        data.resize(length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!in.seek(h.dataOffset) || !in.readExact(data.data(), data.size())) {
        return nullptr;
    }
    decodeRle8(data, palette, image.get());
    return image.release();
}
