// Small helpers shared by the kit's simpler codecs: byte order, a bounded cursor over bytes read
// into memory, error texts, and moving rows between the codecs and the bottom-up bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

namespace kitcodec {

inline uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
void putLe16(std::vector<uint8_t>& out, uint32_t value);
void putLe32(std::vector<uint8_t>& out, uint32_t value);
void putBe16(std::vector<uint8_t>& out, uint32_t value);
void putBe32(std::vector<uint8_t>& out, uint32_t value);

// Sets "<format>: <text>" as the last-error text; always false.
bool fail(KitImage& image, const char* format, const std::string& text);
// Sets "Cancelled" when the escape value asks the decoder to stop.
bool cancelled(KitImage& image);

// Largest file a codec reads into memory whole.
constexpr size_t kMaxFileBytes = size_t{1} << 31;

// Reads everything from the current position to the end of the file into `out`; false when the
// file cannot be read or is larger than kMaxFileBytes.
bool readRest(KitFile& file, std::vector<uint8_t>& out);

// A read position over bytes in memory; every read is checked against the end.
class Cursor {
  public:
    Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit Cursor(const std::vector<uint8_t>& bytes) : Cursor(bytes.data(), bytes.size()) {}
    size_t position() const { return pos_; }
    size_t left() const { return size_ - pos_; }
    bool atEnd() const { return pos_ >= size_; }
    bool seek(size_t position) {
        if (position > size_)
            return false;
        pos_ = position;
        return true;
    }
    bool skip(size_t count) { return count <= left() && seek(pos_ + count); }
    bool byte(uint8_t& value) {
        if (pos_ >= size_)
            return false;
        value = data_[pos_++];
        return true;
    }
    // Points `out` at the next `count` bytes and moves past them.
    bool take(size_t count, const uint8_t*& out) {
        if (count > left())
            return false;
        out = data_ + pos_;
        pos_ += count;
        return true;
    }
    const uint8_t* here() const { return data_ + pos_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A read position over a file that reads it a block at a time, as far as the reader goes: a
// reader takes the bytes its header announces and never the rest of the file. The same reads
// as Cursor; `take` holds the bytes it points at until the next read.
class FileCursor {
  public:
    // Reads from the file's current position.
    explicit FileCursor(KitFile& file);
    // Bytes read past since the start.
    uint64_t position() const { return dropped_ + pos_; }
    // Bytes from here to the end of the file (as its size says; very many when it cannot tell).
    uint64_t left() const { return total_ - position(); }
    bool atEnd() { return !fill(1); }
    bool skip(size_t count);
    bool byte(uint8_t& value) {
        if (!fill(1))
            return false;
        value = buffer_[pos_++];
        return true;
    }
    bool take(size_t count, const uint8_t*& out) {
        if (!fill(count))
            return false;
        out = buffer_.data() + pos_;
        pos_ += count;
        return true;
    }
    // Copies the next `count` bytes to `out`, reading past the buffer straight into it.
    bool read(uint8_t* out, size_t count);
    // The next byte; valid after atEnd() said false.
    const uint8_t* here() const { return buffer_.data() + pos_; }

  private:
    // At least `count` bytes after the position in the buffer; false at the end of the file.
    bool fill(size_t count) { return buffer_.size() - pos_ >= count || refill(count); }
    bool refill(size_t count);

    KitFile& file_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;         // in the buffer
    uint64_t dropped_ = 0;   // bytes read before the buffer's first
    uint64_t total_ = 0;     // bytes from the start to the end of the file
};

// Writes `bytes`; on failure sets "<format>: cannot write the file".
bool writeAll(KitImage& image, KitFile& file, const std::vector<uint8_t>& bytes,
              const char* format);

// Row `topRow` counted from the top, as a bottom-up bitmap row.
inline uint32_t bitmapRow(const KitImage& image, uint32_t topRow) {
    return image.GetHeight() - 1 - topRow;
}
// Stores one row of palette indexes (one byte each) into a 1, 4 or 8-bit image.
void putIndexRow(KitImage& image, uint32_t topRow, const uint8_t* indexes);
// Stores one row of B, G, R[, A] pixels into a 24-bit image (alpha into its alpha plane when
// `channels` is 4 and the plane exists).
void putColorRow(KitImage& image, uint32_t topRow, const uint8_t* pixels, uint32_t channels);
// Reads one row as palette indexes, one byte each (images of 8 bits or fewer).
void getIndexRow(const KitImage& image, uint32_t topRow, uint8_t* indexes);
// Reads one row as B, G, R[, A] (A 255 without an alpha plane); any depth.
void getColorRow(const KitImage& image, uint32_t topRow, uint8_t* pixels, uint32_t channels);

// Creates an image with a palette of `count` entries (the rest of the table black).
bool createIndexed(KitImage& image, uint32_t width, uint32_t height, uint32_t bpp,
                   const KitRGBQuad* palette, uint32_t count, uint32_t type);
// True for an 8-bit image whose 256 palette entries are the grey ramp 0..255.
bool isGreyRamp(const KitImage& image);
// True for a 1-bit image whose two entries are black and white (either order).
bool isBlackAndWhite(const KitImage& image);
// The grey level of a colour (ITU-R 601 weights).
uint8_t greyOf(KitRGBQuad color);
// Scales `value` of 0..maxValue to 0..255, rounding.
inline uint8_t scaleTo8(uint32_t value, uint32_t maxValue) {
    if (value >= maxValue)
        return 255;
    return static_cast<uint8_t>((uint64_t(value) * 255 + maxValue / 2) / maxValue);
}

}  // namespace kitcodec
