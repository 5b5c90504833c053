/*
 * Stores a colour image as one block of interleaved R, G, B bytes plus a table of row starts, and
 * builds the pixel accessors, fills, masked copies and a distinct-colour count on it. Every
 * constructor calls allocate() first, since data and rows exist only after it. All accessors go
 * through pixel(x, y), which indexes rows[y] with no bounds check, so coordinates must lie inside
 * the image.
 */
#include "inpaint/model/images/RGBImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

RGBImage::RGBImage(int width, int height) : AnImage(width, height, 3, 3) {
    allocate();
    // Only blockSize() bytes are cleared; the 32 spare bytes after the pixels are left as
    // allocated.
    std::memset(data, 0, blockSize());
}

RGBImage::RGBImage(int width, int height, unsigned char fill) : AnImage(width, height, 3, 3) {
    allocate();
    std::memset(data, fill, blockSize());
}

RGBImage::RGBImage(int width, int height, unsigned char r, unsigned char g, unsigned char b)
    : AnImage(width, height, 3, 3) {
    allocate();
    const std::size_t size = blockSize();
    for (std::size_t i = 0; i < size; i += 3) {
        data[i] = r;
        data[i + 1] = g;
        data[i + 2] = b;
    }
}

RGBImage::RGBImage(int width, int height, const unsigned char* buffer)
    : AnImage(width, height, 3, 3) {
    allocate();
    // buffer must hold at least blockSize() bytes in the same interleaved row-major order.
    std::memcpy(data, buffer, blockSize());
}

RGBImage::RGBImage(int width, int height, const unsigned char* red, const unsigned char* green,
                   const unsigned char* blue)
    : AnImage(width, height, 3, 3) {
    allocate();
    // Plane index p is pixel y * width + x, and it lands at bytes 3p .. 3p+2; for example, p = 5
    // fills bytes 15, 16 and 17.
    const std::size_t pixels = blockSize() / 3;
    for (std::size_t p = 0; p < pixels; p++) {
        data[3 * p] = red[p];
        data[3 * p + 1] = green[p];
        data[3 * p + 2] = blue[p];
    }
}

RGBImage::~RGBImage() {
    // Only the alias is cleared; the block itself belongs to raw, which releases it.
    data = nullptr;
}

// One block of the pixels and 32 spare bytes, on a large block (huge pages for a frame).
void RGBImage::allocate() {
    raw = allocateLargeArray<unsigned char>(blockSize() + 32);
    // A null block is turned into std::bad_alloc, so a constructed image always has its pixels.
    if (!raw)
        throw std::bad_alloc();
    data = raw.get();
    rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; y++)
        rows[static_cast<std::size_t>(y)] = data + 3 * static_cast<std::size_t>(width) * y;
}

unsigned char* RGBImage::getData() {
    return data;
}

void RGBImage::setRed(int x, int y, int value) {
    pixel(x, y)[0] = static_cast<unsigned char>(value);
}
void RGBImage::setGreen(int x, int y, int value) {
    pixel(x, y)[1] = static_cast<unsigned char>(value);
}
void RGBImage::setBlue(int x, int y, int value) {
    pixel(x, y)[2] = static_cast<unsigned char>(value);
}

void RGBImage::setGrey(int x, int y, int value) {
    unsigned char* p = pixel(x, y);
    p[0] = p[1] = p[2] = static_cast<unsigned char>(value);
}

void RGBImage::setRGB(int x, int y, int packed) {
    // Only the low 24 bits count: 0x12345678 stores R 0x34, G 0x56 and B 0x78, and the top byte is
    // dropped.
    setRed(x, y, (packed >> 16) & 0xFF);
    setGreen(x, y, (packed >> 8) & 0xFF);
    setBlue(x, y, packed & 0xFF);
}

void RGBImage::set(int x, int y, int value) {
    setRGB(x, y, value);
}

int RGBImage::getRed(int x, int y) const {
    return pixel(x, y)[0];
}
int RGBImage::getGreen(int x, int y) const {
    return pixel(x, y)[1];
}
int RGBImage::getBlue(int x, int y) const {
    return pixel(x, y)[2];
}

// Integer grey (3 R + 5 G + 2 B) / 10.
int RGBImage::getGrey(int x, int y) const {
    // Integer division truncates, so pure red 255 gives 765 / 10 = 76.
    return (3 * getRed(x, y) + 5 * getGreen(x, y) + 2 * getBlue(x, y)) / 10;
}

int RGBImage::get(int x, int y) const {
    return getGrey(x, y);
}

int RGBImage::getRGB(int x, int y) const {
    const unsigned char* p = pixel(x, y);
    // The top byte is always 0xFF; setRGB ignores it when the value is stored back.
    return static_cast<int>(0xFF000000u | unsigned{p[0]} << 16 | unsigned{p[1]} << 8 |
                            unsigned{p[2]});
}

void RGBImage::setValues(unsigned char value) {
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            setRed(x, y, value);
            setGreen(x, y, value);
            setBlue(x, y, value);
        }
}

void RGBImage::setChannel(const AnImage* source, int channel) {
    // Channels above 3 do nothing, while 0 and negative channels select red like 1. The source
    // must cover this image's whole size, because no overlap is computed here.
    if (channel > 3)
        return;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            if (channel <= 1)
                setRed(x, y, source->getRed(x, y));
            else if (channel == 2)
                setGreen(x, y, source->getGreen(x, y));
            else
                setBlue(x, y, source->getBlue(x, y));
        }
}

// Masked colour copy over the overlap; the mask is read first, the source only where selected.
void RGBImage::setData(const AnImage* source, const AnImage* mask) {
    // Limits the copy to the area shared by this image, the source and, when given, the mask.
    int w = std::min(width, source->width);
    int h = std::min(height, source->height);
    if (mask != nullptr) {
        w = std::min(w, mask->width);
        h = std::min(h, mask->height);
    }
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++)
            if (mask == nullptr || mask->getGrey(x, y) == maskValue) {
                setRed(x, y, source->getRed(x, y));
                setGreen(x, y, source->getGreen(x, y));
                setBlue(x, y, source->getBlue(x, y));
            }
}

void RGBImage::set(const AnImage* source) {
    setData(source, nullptr);
}

// Counts distinct colours; -1 as soon as a 257th distinct colour turns up.
int RGBImage::available8BitsColors() const {
    // At most 256 packed colours are kept, and each pixel is looked up linearly, so the cost grows
    // with pixels times distinct colours.
    int table[256];
    int count = 0;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            const int v = getRed(x, y) << 16 | getGreen(x, y) << 8 | getBlue(x, y);
            if (std::find(table, table + count, v) != table + count)
                continue;
            // The full-table check comes after the lookup, so an image with exactly 256 colours
            // still returns 256.
            if (count == 256)
                return -1;
            table[count++] = v;
        }
    return count;
}

void RGBImage::report(FILE* stream) const {
    std::fputs("RGB ", stream);
    AnImage::report(stream);
}

void RGBImage::output() const {
    std::fputs("RGB ", stdout);
    AnImage::output();
}
