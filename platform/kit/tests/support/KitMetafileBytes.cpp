/*
 * Builds metafile and DIB bytes in little-endian order. EmfBytes and WmfBytes each start with a
 * header whose size and count fields stay zero until finish() appends the end record and patches
 * them, so finish() is the last call and its result is the whole file. Records go in through
 * record(), which packs parameters, or raw(), which pads a body; font() and text() build WMF
 * bodies and pass them to raw(). The two DIB helpers stand alone.
 */
#include "platform/kit/tests/support/KitMetafileBytes.h"

#include <algorithm>

namespace kittest {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// bytes.at throws std::out_of_range when the value would reach past the end, instead of writing
// beyond it.
void set16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 2; ++i)
        bytes.at(at + i) = uint8_t(value >> (8 * i));
}

void set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(at + i) = uint8_t(value >> (8 * i));
}

EmfBytes::EmfBytes(int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t handles) {
    put32(bytes_, 1);
    put32(bytes_, 88);
    for (int32_t v : {left, top, right, bottom})
        put32(bytes_, uint32_t(v));
    // Frame in 0.01 mm at 96 dpi.
    for (int32_t v : {left, top, right, bottom})
        put32(bytes_, uint32_t(int64_t(v) * 2540 / 96));
    put32(bytes_, 0x464D4520);
    put32(bytes_, 0x10000);
    // These two fields land at offsets 48 and 52 (8 bytes of record head, 16 of box, 16 of frame,
    // then two 4-byte fields), where finish() writes them.
    put32(bytes_, 0);  // bytes, fixed by finish()
    put32(bytes_, 0);  // records, fixed by finish()
    put16(bytes_, handles);
    put16(bytes_, 0);
    put32(bytes_, 0);
    put32(bytes_, 0);
    put32(bytes_, 0);
    for (int32_t v : {1920, 1080, 508, 286})
        put32(bytes_, uint32_t(v));  // about 96 dpi
}

EmfBytes& EmfBytes::record(uint32_t type, std::initializer_list<int32_t> values) {
    put32(bytes_, type);
    // The size counts the 8-byte type and size head plus 4 bytes per value: three values give 20.
    put32(bytes_, uint32_t(8 + 4 * values.size()));
    for (int32_t v : values)
        put32(bytes_, uint32_t(v));
    // records_ began at 1 to count the header record, so the count finish() writes covers the
    // header, every appended record and the end record.
    ++records_;
    return *this;
}

EmfBytes& EmfBytes::raw(uint32_t type, const std::vector<uint8_t>& body) {
    // A 5-byte body is padded with 3 zeros and its record size is 8 + 8 = 16.
    const size_t padded = (body.size() + 3) / 4 * 4;
    put32(bytes_, type);
    put32(bytes_, uint32_t(8 + padded));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    bytes_.resize(bytes_.size() + padded - body.size(), 0);
    ++records_;
    return *this;
}

std::vector<uint8_t> EmfBytes::finish() {
    // The end record is appended before the patching, so both the byte total and the record count
    // include it.
    record(14, {0, 0, 20});  // end of file: no palette
    set32(bytes_, 48, uint32_t(bytes_.size()));
    set32(bytes_, 52, records_);
    return bytes_;
}

WmfBytes::WmfBytes(bool placeable, int16_t right, int16_t bottom, uint16_t unitsPerInch,
                   uint16_t objects) {
    if (placeable) {
        put32(bytes_, 0x9AC6CDD7);
        put16(bytes_, 0);
        for (int16_t v : {int16_t(0), int16_t(0), right, bottom})
            put16(bytes_, uint16_t(v));
        put16(bytes_, unitsPerInch);
        put32(bytes_, 0);
        // XOR of the first ten 16-bit words, everything written so far; the sum is the eleventh
        // word, which makes the placeable header 22 bytes.
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2)
            sum ^= uint16_t(bytes_[i] | (bytes_[i + 1] << 8));
        put16(bytes_, sum);
    }
    // Header offsets are taken from here, 22 when placeable and 0 otherwise, so finish() leaves
    // the placeable header out of the size.
    start_ = bytes_.size();
    put16(bytes_, 1);
    put16(bytes_, 9);
    put16(bytes_, 0x0300);
    // This field sits at start_ + 6 and the largest-record field at start_ + 12, the offsets
    // finish() patches.
    put32(bytes_, 0);  // size in words, fixed by finish()
    put16(bytes_, objects);
    put32(bytes_, 0);  // largest record, fixed by finish()
    put16(bytes_, 0);
}

WmfBytes& WmfBytes::record(uint16_t function, std::initializer_list<int16_t> words) {
    std::vector<uint8_t> body;
    for (int16_t w : words)
        put16(body, uint16_t(w));
    return raw(function, body);
}

WmfBytes& WmfBytes::raw(uint16_t function, const std::vector<uint8_t>& body) {
    // Words: 3 for the 4-byte size and 2-byte function, plus the body rounded up to whole words; a
    // 5-byte body gives 3 + 3 = 6 words and one zero pad byte.
    const uint32_t words = uint32_t(3 + (body.size() + 1) / 2);
    put32(bytes_, words);
    put16(bytes_, function);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    if (body.size() % 2)
        bytes_.push_back(0);
    // largest_ starts at 3, the size of a record with an empty body, such as the end record.
    largest_ = std::max(largest_, words);
    return *this;
}

WmfBytes& WmfBytes::font(int16_t height, int16_t object) {
    std::vector<uint8_t> body;
    for (int v : {int(height), 0, 0, 0, 400, 0, 0, 0})  // height, width, angles, weight, flags
        put16(body, uint32_t(v));
    body.insert(body.end(), {'A', 'r', 'i', 'a', 'l', 0});
    return raw(0x02FB, body).record(0x012D, {object});
}

WmfBytes& WmfBytes::text(int16_t x, int16_t y, const std::string& text) {
    // The count, the characters padded to a word, then y and x.
    const size_t padded = (text.size() + 1) / 2 * 2;
    // Three characters pad to 4 bytes, so the body is 2 + 4 + 4 = 10 bytes, with y at offset 6 and
    // x at 8.
    std::vector<uint8_t> body(2 + padded + 4, 0);
    set16(body, 0, uint32_t(text.size()));
    std::copy(text.begin(), text.end(), body.begin() + 2);
    set16(body, 2 + padded, uint16_t(y));
    set16(body, 4 + padded, uint16_t(x));
    return raw(0x0521, body);
}

std::vector<uint8_t> WmfBytes::finish() {
    record(0, {});
    // Every record is padded to whole words and the header is 18 bytes, so this difference is
    // even.
    set32(bytes_, start_ + 6, uint32_t((bytes_.size() - start_) / 2));
    set32(bytes_, start_ + 12, largest_);
    return bytes_;
}

std::vector<uint8_t> packedDib24(int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> out;
    // Rows are padded to 4 bytes: a width of 5 gives 15 bytes of pixels padded to 16.
    const uint32_t stride = uint32_t((width * 3 + 3) / 4 * 4);
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)})
        put32(out, v);
    put16(out, 1);
    put16(out, 24);
    for (uint32_t v : {0u, stride * uint32_t(height), 0u, 0u, 0u, 0u})
        put32(out, v);
    // `rgb` is read as width * height * 3 bytes; each pixel is written as B, G, R.
    for (int32_t row = height - 1; row >= 0; --row) {  // bottom row first
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[size_t(row * width + x) * 3];
            out.insert(out.end(), {p[2], p[1], p[0]});
        }
        out.resize(out.size() + stride - size_t(width) * 3, 0);
    }
    return out;
}

std::vector<uint8_t> runLengthDib8(int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t v : {40u, uint32_t(width), uint32_t(height)})
        put32(out, v);
    put16(out, 1);
    put16(out, 8);
    for (uint32_t v : {1u, 2u, 0u, 0u, 256u, 0u})  // RLE8, two bytes of data, 256 colours
        put32(out, v);
    for (uint32_t i = 0; i < 256; ++i)
        put32(out, i * 0x010101u);  // greys
    out.insert(out.end(), {0, 1});  // end of bitmap
    return out;
}

}  // namespace kittest
