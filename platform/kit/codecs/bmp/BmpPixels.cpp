// BMP codec: uncompressed, bit-field and run-length pixel blocks.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/kit/codecs/bmp/BmpFormat.h"

namespace bmp {

namespace {

bool truncated(KitImage& image) {
    image.SetLastError("BMP: file is truncated");
    return false;
}

// One colour field of a bit-field pixel, widened to 8 bits by repeating its high bits (so that
// a 5-bit 31 becomes 255 and 16 becomes 132).
uint8_t extractField(uint32_t value, uint32_t mask) {
    // A zero mask yields 0, which also covers files that give no alpha.
    if (mask == 0) {
        return 0;
    }
    // The field is shifted down to bit 0, and its width counts from the mask's lowest set bit to
    // its highest.
    int shift = std::countr_zero(mask);
    uint32_t field = (value & mask) >> shift;
    int width = std::bit_width(mask >> shift);
    // A field of 8 bits or more keeps its top 8 bits: a 10-bit 1023 becomes 1023 >> 2 = 255.
    if (width >= 8) {
        return static_cast<uint8_t>(field >> (width - 8));
    }
    uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += width) {
        wide = (wide << width) | field;
    }
    // The copies fill width times the copies needed for 8 bits: a 6-bit 32 repeats to 2080 in 12
    // bits, and 2080 >> 4 = 130.
    int bits = ((8 + width - 1) / width) * width;
    return static_cast<uint8_t>(wide >> (bits - 8));
}

// 16-bit files without bit fields are 5-5-5; the masks of a larger header then do not count.
constexpr uint32_t kMasks555[4] = {0x7C00, 0x03E0, 0x001F, 0};

// Writes blue, green and red into the 24-bit row: byte 0 comes from masks[2] and byte 2 from
// masks[0].
void convertFieldRow(KitImage& image, const uint8_t* src, uint32_t row, const DibHeader& header) {
    uint8_t* dst = image.GetBits(row);
    uint8_t* alpha = image.AlphaGetPointer(0, static_cast<int32_t>(row));
    const bool fields = header.compression == kBitFields;
    const uint32_t* masks = fields ? header.masks : kMasks555;
    const bool wide = header.bitCount == 32;
    for (uint32_t x = 0; x < image.GetWidth(); ++x, src += wide ? 4 : 2, dst += 3) {
        // Only 32-bit data without bit fields takes the other branch; it copies the first three
        // bytes and drops the fourth.
        if (fields || !wide) {
            uint32_t v = wide ? readLe32(src) : readLe16(src);
            dst[0] = extractField(v, masks[2]);
            dst[1] = extractField(v, masks[1]);
            dst[2] = extractField(v, masks[0]);
            // The alpha plane exists only when readPixels created it for a non-zero alpha mask.
            if (alpha != nullptr) {
                alpha[x] = extractField(v, masks[3]);
            }
        } else {
            std::memcpy(dst, src, 3);
        }
    }
}

// A bit-field alpha mask of all-zero values means the writer did not use alpha.
void dropUnusedAlpha(KitImage& image) {
    const uint8_t* alpha = image.AlphaGetPointer();
    if (alpha == nullptr) {
        return;
    }
    size_t count = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    // One non-zero value keeps the whole plane.
    for (size_t i = 0; i < count; ++i) {
        if (alpha[i] != 0) {
            return;
        }
    }
    image.AlphaDelete();
}

}  // namespace

// Runs after readColorTable has created the image. Each file row is read whole, padding included,
// into one buffer that is reused for every row.
bool readPixels(KitImage& image, KitFile& file, const DibHeader& header) {
    uint32_t height = image.GetHeight();
    size_t stride = ((static_cast<size_t>(header.width) * header.bitCount + 31) / 32) * 4;
    bool topDown = header.height < 0;
    // The alpha plane is made only for deep bit-field data whose alpha mask is not zero.
    if (header.bitCount > 8 && header.compression == kBitFields && header.masks[3] != 0) {
        image.AlphaCreate();
    }
    std::vector<uint8_t> src(stride);
    for (uint32_t i = 0; i < height; ++i) {
        if (cancelled(image)) {
            return false;
        }
        if (!file.ReadExact(src.data(), stride)) {
            return truncated(image);
        }
        // File rows go to the bitmap in the same order for bottom-up files, and reversed for
        // top-down ones.
        uint32_t row = topDown ? height - 1 - i : i;
        if (header.bitCount == 32 || header.bitCount == 16) {
            convertFieldRow(image, src.data(), row, header);
        } else {
            // Depths of 8 bits or fewer and 24 bits copy raw bytes, at most the bitmap's effective
            // row width.
            std::memcpy(image.GetBits(row), src.data(),
                        std::min<size_t>(stride, image.GetEffWidth()));
        }
        // The product is taken in 64 bits so large heights do not overflow.
        image.SetProgress(static_cast<int>(static_cast<uint64_t>(i) * 100 / height));
    }
    // Runs only after every row has been read, so a cancelled or short file keeps its plane.
    dropUnusedAlpha(image);
    return true;
}

namespace {

// Reads the next byte of a run-length block; false at the end of the file.
bool next(KitFile& file, uint8_t& value) {
    int c = file.GetC();
    if (c == EOF) {
        return false;
    }
    value = static_cast<uint8_t>(c);
    return true;
}

uint8_t runIndex(bool rle4, uint8_t value, uint32_t k) {
    if (!rle4) {
        return value;
    }
    // In RLE4 an even step takes the high nibble and an odd step the low one, so a run of 5 of
    // 0x3A gives 3, A, 3, A, 3.
    return (k % 2 == 0) ? value >> 4 : value & 0x0F;
}

// Absolute mode: `count` pixels stored literally, the block padded to a 16-bit boundary.
bool readAbsolute(KitImage& image, KitFile& file, bool rle4, uint32_t count, int64_t& x,
                  int64_t y) {
    // Two 4-bit pixels share one byte, and an odd byte count adds one pad byte: 5 RLE4 pixels read
    // 3 + 1 = 4 bytes. At most 255 + 1 bytes fits the literal buffer.
    uint32_t bytes = rle4 ? (count + 1) / 2 : count;
    uint8_t literal[256];
    if (!file.ReadExact(literal, bytes + (bytes & 1))) {
        return false;
    }
    for (uint32_t k = 0; k < count; ++k, ++x) {
        uint8_t index = rle4 ? runIndex(true, literal[k / 2], k) : literal[k];
        // Pixels outside the image are dropped, but x still advances.
        if (image.IsInside(x, y)) {
            image.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y), index);
        }
    }
    return true;
}

}  // namespace

// Each pair is a count and a value. A count of zero starts an escape: end of line, end of bitmap,
// a move, or a literal run.
bool readRlePixels(KitImage& image, KitFile& file, const DibHeader& header) {
    const bool rle4 = header.compression == kRle4;
    const int64_t height = image.GetHeight();
    int64_t x = 0;
    int64_t y = 0;
    // Decoding stops when y reaches the height, at the end-of-bitmap code, or on a failure.
    while (y < height) {
        uint8_t count = 0;
        uint8_t value = 0;
        if (!next(file, count) || !next(file, value)) {
            return truncated(image);
        }
        if (count > 0) {
            // An encoded run repeats the value (or alternates its nibbles in RLE4) and is clipped
            // like literal runs.
            for (uint32_t k = 0; k < count; ++k, ++x) {
                if (image.IsInside(x, y)) {
                    image.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                        runIndex(rle4, value, k));
                }
            }
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
            if (cancelled(image)) {
                return false;
            }
            image.SetProgress(static_cast<int>(y * 100 / height));
        } else if (value == 1) {  // end of bitmap
            // Pixels not reached keep whatever Create left in them.
            return true;
        } else if (value == 2) {  // move right and up
            uint8_t dx = 0;
            uint8_t dy = 0;
            if (!next(file, dx) || !next(file, dy)) {
                return truncated(image);
            }
            // Both offsets are unsigned bytes, so a move only goes forward; landing outside the
            // image just clips later pixels.
            x += dx;
            y += dy;
        } else if (!readAbsolute(image, file, rle4, value, x, y)) {
            return truncated(image);
        }
    }
    return true;
}

}  // namespace bmp
