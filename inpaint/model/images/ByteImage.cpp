/*
 * Keeps a grey image as one byte per pixel in a single block that allocate() obtains, with a
 * row-pointer table so that at(x, y) reads rows[y][x]. Every constructor calls allocate() first
 * and then fills the whole block. All the colour and grey writers store the same low 8 bits into
 * the same byte, and all the readers return that byte, so red, green, blue and grey are one value.
 * copy() builds a new image from this block through the buffer constructor.
 */
#include "inpaint/model/images/ByteImage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

ByteImage::ByteImage(int width, int height) : AnImage(width, height, 1) {
    allocate();
    // data is only valid after allocate(); the fill covers blockSize() bytes and leaves the 32
    // spare bytes as allocated.
    std::memset(data, 0, blockSize());
}

ByteImage::ByteImage(int width, int height, unsigned char fill) : AnImage(width, height, 1) {
    allocate();
    std::memset(data, fill, blockSize());
}

ByteImage::ByteImage(int width, int height, const unsigned char* buffer)
    : AnImage(width, height, 1) {
    allocate();
    // buffer must hold at least width * height bytes; copy() passes its own block.
    std::memcpy(data, buffer, blockSize());
}

ByteImage::~ByteImage() {
    // The block belongs to raw, which releases it when destroyed; data only points into it.
    data = nullptr;
}

// One block of the pixels and 32 spare bytes, on a large block (huge pages for a frame).
void ByteImage::allocate() {
    // A 10 x 4 image asks for 40 + 32 = 72 bytes.
    raw = allocateLargeArray<unsigned char>(blockSize() + 32);
    if (!raw)
        throw std::bad_alloc();
    data = raw.get();
    // With width 10, rows[2] = data + 20; the table must be rebuilt if the block ever moves.
    rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; y++)
        rows[static_cast<std::size_t>(y)] = data + static_cast<std::size_t>(y) * width;
}

unsigned char* ByteImage::getData() {
    return data;
}

void ByteImage::setRed(int x, int y, int value) {
    at(x, y) = static_cast<unsigned char>(value);
}
void ByteImage::setGreen(int x, int y, int value) {
    at(x, y) = static_cast<unsigned char>(value);
}
void ByteImage::setBlue(int x, int y, int value) {
    at(x, y) = static_cast<unsigned char>(value);
}
void ByteImage::setGrey(int x, int y, int value) {
    at(x, y) = static_cast<unsigned char>(value);
}
void ByteImage::setRGB(int x, int y, int packed) {
    // Packed 0x123456 stores 0x56.
    at(x, y) = static_cast<unsigned char>(packed);
}
void ByteImage::set(int x, int y, int value) {
    at(x, y) = static_cast<unsigned char>(value);
}

int ByteImage::getRed(int x, int y) const {
    return at(x, y);
}
int ByteImage::getGreen(int x, int y) const {
    return at(x, y);
}
int ByteImage::getBlue(int x, int y) const {
    return at(x, y);
}
int ByteImage::getGrey(int x, int y) const {
    return at(x, y);
}
int ByteImage::get(int x, int y) const {
    return at(x, y);
}

int ByteImage::getRGB(int x, int y) const {
    const unsigned g = at(x, y);
    // Grey 0x80 gives the pattern 0xFF808080, which is negative as an int because of the 0xFF top
    // byte.
    return static_cast<int>(0xFF000000u | g << 16 | g << 8 | g);
}

AnImage* ByteImage::copy() const {
    return new ByteImage(width, height, data);
}

void ByteImage::setValues(unsigned char value) {
    std::memset(data, value, blockSize());
}

void ByteImage::setChannel(const AnImage* source, int channel) {
    // Channel 0 or a negative channel reads red; source must be at least as large as this image.
    if (channel > 3)
        return;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            const int v = channel <= 1   ? source->getRed(x, y)
                          : channel == 2 ? source->getGreen(x, y)
                                         : source->getBlue(x, y);
            setGrey(x, y, v);
        }
}

// Counts distinct grey values; -1 as soon as a 257th distinct value turns up.
int ByteImage::available8BitsColors() const {
    // One flag per byte value, so the order in which pixels are visited does not change the count.
    bool seen[256] = {};
    int count = 0;
    for (int x = 0; x < width; x++)
        for (int y = 0; y < height; y++) {
            const int v = getGrey(x, y);
            if (v < 0 || v > 255)
                return -1;
            if (!seen[v]) {
                seen[v] = true;
                count++;
            }
        }
    return count;
}

void ByteImage::report(FILE* stream) const {
    // The prefix makes the line read "Byte DiscreteImage(...)"; the base report then writes and
    // flushes.
    std::fputs("Byte ", stream);
    AnImage::report(stream);
}

void ByteImage::output() const {
    std::fputs("Byte ", stdout);
    AnImage::output();
}
