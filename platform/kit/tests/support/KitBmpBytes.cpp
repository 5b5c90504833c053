/*
 * Lays out a BMP file in little-endian order. The DIB header, any masks and the palette are built
 * first, so their size gives the offset of the pixels; the 14-byte file header is then put in
 * front of them.
 */
#include "platform/kit/tests/support/KitBmpBytes.h"

namespace kittest {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // The low half goes first, so put32(0x12345678) writes 78 56 34 12.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> bmpFile(const BmpLayout& layout) {
    std::vector<uint8_t> dib;
    put32(dib, layout.headerSize);
    put32(dib, static_cast<uint32_t>(layout.width));
    put32(dib, static_cast<uint32_t>(layout.height));
    put16(dib, 1);
    put16(dib, layout.bitCount);
    put32(dib, layout.compression);
    put32(dib, static_cast<uint32_t>(layout.pixels.size()));
    put32(dib, 3780);  // 96 dpi
    put32(dib, 3780);
    put32(dib, layout.colorsUsed);
    put32(dib, 0);
    // A header longer than 40 bytes is filled out with the four masks and then zero words up to
    // headerSize: for 108, the four masks bring it to 56 bytes, then 13 zero words follow. For 40
    // the loop does not run.
    for (uint32_t i = 0; dib.size() < layout.headerSize; ++i) {
        put32(dib, i < 4 ? layout.masks[i] : 0);
    }
    // A 40-byte header with compression 3 has its three masks right after it instead.
    if (layout.headerSize == 40 && layout.compression == 3) {
        for (int i = 0; i < 3; ++i) {
            put32(dib, layout.masks[i]);
        }
    }
    for (const auto& entry : layout.palette) {
        dib.insert(dib.end(), entry.begin(), entry.end());
    }
    std::vector<uint8_t> file = {'B', 'M'};
    // The file size counts the file header, DIB header, palette and pixels.
    put32(file, static_cast<uint32_t>(14 + dib.size() + layout.pixels.size()));
    put32(file, 0);
    put32(file, static_cast<uint32_t>(14 + dib.size()));
    file.insert(file.end(), dib.begin(), dib.end());
    file.insert(file.end(), layout.pixels.begin(), layout.pixels.end());
    return file;
}

void putLe32At(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // at() throws out_of_range when the four bytes would pass the end.
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace kittest
