// Shared helpers of the simpler codecs.
#include "platform/kit/codecs/common/KitCodecBytes.h"

#include <algorithm>
#include <cstring>

namespace kitcodec {

void putLe16(std::vector<uint8_t>& out, uint32_t value) {
    // Only the low 16 bits are written, low byte first.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t value) {
    // 0x12345678 is written as 78 56 34 12.
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

void putBe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void putBe32(std::vector<uint8_t>& out, uint32_t value) {
    // 0x12345678 is written as 12 34 56 78.
    putBe16(out, value >> 16);
    putBe16(out, value & 0xFFFF);
}

bool fail(KitImage& image, const char* format, const std::string& text) {
    // Always false, so a caller can end with `return fail(...)`.
    image.SetLastError(std::string(format) + ": " + text);
    return false;
}

bool cancelled(KitImage& image) {
    if (image.GetEscape() == 1) {
        image.SetLastError("Cancelled");
        return true;
    }
    return false;
}

// With a known size, the whole rest is checked against kMaxFileBytes before allocating and then
// read in one call.
bool readRest(KitFile& file, std::vector<uint8_t>& out) {
    out.clear();
    const int64_t size = file.Size();
    const int64_t position = file.Tell();
    // A negative size or position, or a position past the end, falls through to reading in blocks.
    if (size >= 0 && position >= 0 && size >= position) {
        const auto count = static_cast<uint64_t>(size - position);
        if (count > kMaxFileBytes) {
            return false;
        }
        out.resize(static_cast<size_t>(count));
        return file.ReadExact(out.data(), out.size());
    }
    // A stream of unknown size: read in blocks up to the limit.
    uint8_t block[65536];
    size_t got = 0;
    // The loop ends when Read returns 0; going over the limit returns false with `out` partly
    // filled.
    while ((got = file.Read(block, 1, sizeof block)) > 0) {
        if (out.size() + got > kMaxFileBytes) {
            return false;
        }
        out.insert(out.end(), block, block + got);
    }
    return true;
}

namespace {
// What a file cursor reads at a time.
constexpr size_t kReadBlock = 64 * 1024;
}  // namespace

FileCursor::FileCursor(KitFile& file) : file_(file) {
    const int64_t remaining = file.Remaining();
    // The total counts from the current position, so position() starts at 0. An unknown size gives
    // UINT64_MAX, so checks against left() never fail.
    total_ = remaining >= 0 ? uint64_t(remaining) : UINT64_MAX;
}

// Called by fill when fewer than `count` bytes remain buffered. It checks left() first, so an
// impossible count allocates nothing.
bool FileCursor::refill(size_t count) {
    const size_t have = buffer_.size() - pos_;
    if (count > left()) {
        return false;  // more than the file holds: no buffer for it
    }
    // Drop what was read past, then read the missing bytes and a block more.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_));
    // Consumed bytes move into dropped_, so position() stays the same after the erase.
    dropped_ += pos_;
    pos_ = 0;
    // The read asks for at least one more block but never past the file's end. For example, 10
    // buffered and a count of 100 asks for 65536 bytes, or fewer if the file holds less.
    const uint64_t wanted = std::min<uint64_t>(
        std::max<uint64_t>(count - have, kReadBlock), left() - have);
    buffer_.resize(have + static_cast<size_t>(wanted));
    const size_t got = file_.Read(buffer_.data() + have, 1, static_cast<size_t>(wanted));
    buffer_.resize(have + got);
    // A short read shrinks the buffer, and the result says whether `count` bytes are now there.
    return buffer_.size() >= count;
}

bool FileCursor::skip(size_t count) {
    const size_t have = buffer_.size() - pos_;
    if (count <= have) {
        pos_ += count;
        return true;
    }
    if (count > left()) {
        return false;
    }
    // Past the buffer: seek over the rest rather than read it.
    const uint64_t beyond = count - have;
    dropped_ += buffer_.size() + beyond;
    buffer_.clear();
    pos_ = 0;
    return file_.Seek(static_cast<int64_t>(beyond), SEEK_CUR);
}

bool FileCursor::read(uint8_t* out, size_t count) {
    // When the buffer runs short, have is everything left in it, so pos_ reaches the buffer's end
    // before it is cleared.
    const size_t have = std::min(buffer_.size() - pos_, count);
    if (count > left()) {
        return false;
    }
    std::copy_n(buffer_.data() + pos_, have, out);
    pos_ += have;
    if (have == count) {
        return true;
    }
    dropped_ += buffer_.size();
    buffer_.clear();
    pos_ = 0;
    const size_t rest = count - have;
    // The rest goes straight into `out`, so large reads skip the buffer.
    const bool read = file_.ReadExact(out + have, rest);
    dropped_ += rest;  // a failed read ends the reading: the position no longer matters
    return read;
}

bool writeAll(KitImage& image, KitFile& file, const std::vector<uint8_t>& bytes,
              const char* format) {
    if (!file.WriteExact(bytes.data(), bytes.size())) {
        return fail(image, format, "cannot write the file");
    }
    return true;
}

void putIndexRow(KitImage& image, uint32_t topRow, const uint8_t* indexes) {
    // topRow counts from the top and is turned into a bottom-up row.
    uint8_t* row = image.GetBits(bitmapRow(image, topRow));
    const uint32_t bpp = image.GetBpp();
    const uint32_t width = image.GetWidth();
    if (bpp == 8) {
        std::memcpy(row, indexes, width);
        return;
    }
    const uint32_t perByte = 8 / bpp;
    const uint32_t mask = (1u << bpp) - 1;
    // The row's bytes are zeroed first because pixels are ORed in; padding past the width is left
    // alone.
    std::memset(row, 0, (size_t(width) * bpp + 7) / 8);
    for (uint32_t x = 0; x < width; ++x) {
        // Packs from the high bits down: at 4 bits x=0 shifts by 4 and x=1 by 0; at 1 bit x=0
        // shifts by 7.
        const uint32_t shift = 8 - bpp * (x % perByte + 1);
        row[x / perByte] |= static_cast<uint8_t>((indexes[x] & mask) << shift);
    }
}

void putColorRow(KitImage& image, uint32_t topRow, const uint8_t* pixels, uint32_t channels) {
    const uint32_t row = bitmapRow(image, topRow);
    uint8_t* dst = image.GetBits(row);
    // Alpha is stored only for 4 channels and an existing plane; the fourth byte is skipped
    // otherwise.
    uint8_t* alpha = channels == 4 ? image.AlphaGetPointer(0, int32_t(row)) : nullptr;
    for (uint32_t x = 0; x < image.GetWidth(); ++x, pixels += channels, dst += 3) {
        std::memcpy(dst, pixels, 3);
        if (alpha != nullptr) {
            alpha[x] = pixels[3];
        }
    }
}

void getIndexRow(const KitImage& image, uint32_t topRow, uint8_t* indexes) {
    const auto y = static_cast<int32_t>(bitmapRow(image, topRow));
    for (uint32_t x = 0; x < image.GetWidth(); ++x) {
        indexes[x] = image.GetPixelIndex(int32_t(x), y);
    }
}

void getColorRow(const KitImage& image, uint32_t topRow, uint8_t* pixels, uint32_t channels) {
    const auto y = static_cast<int32_t>(bitmapRow(image, topRow));
    const bool alpha = image.AlphaIsValid();
    for (uint32_t x = 0; x < image.GetWidth(); ++x, pixels += channels) {
        const KitRGBQuad c = image.GetPixelColor(int32_t(x), y, false);
        pixels[0] = c.blue;
        pixels[1] = c.green;
        pixels[2] = c.red;
        if (channels == 4) {
            // Without an alpha plane every pixel reads as opaque 255.
            pixels[3] = alpha ? image.AlphaGet(int32_t(x), y) : 255;
        }
    }
}

bool createIndexed(KitImage& image, uint32_t width, uint32_t height, uint32_t bpp,
                   const KitRGBQuad* palette, uint32_t count, uint32_t type) {
    if (image.Create(width, height, bpp, type) == nullptr) {
        return false;
    }
    // The table always has 1 << bpp entries: a longer palette is cut short, and a shorter one
    // leaves the rest value-initialised.
    std::vector<KitRGBQuad> table(size_t{1} << bpp);
    std::copy(palette, palette + std::min<size_t>(count, table.size()), table.begin());
    image.SetPalette(table.data(), static_cast<uint32_t>(table.size()));
    return true;
}

bool isGreyRamp(const KitImage& image) {
    if (image.GetBpp() != 8 || image.GetNumColors() != 256) {
        return false;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        const KitRGBQuad c = image.GetPaletteColor(uint8_t(i));
        // Only the exact identity ramp counts, where entry i is grey i.
        if (c.red != i || c.green != i || c.blue != i) {
            return false;
        }
    }
    return true;
}

bool isBlackAndWhite(const KitImage& image) {
    if (image.GetBpp() != 1 || image.GetNumColors() != 2) {
        return false;
    }
    auto level = [&](uint8_t i) {
        const KitRGBQuad c = image.GetPaletteColor(i);
        // A coloured entry yields -1, which matches neither order.
        return c.red == c.green && c.green == c.blue ? int(c.red) : -1;
    };
    const int a = level(0), b = level(1);
    return (a == 0 && b == 255) || (a == 255 && b == 0);
}

uint8_t greyOf(KitRGBQuad color) {
    // The weights sum to 1000, and adding 500 rounds: pure red 255 gives (76245 + 500) / 1000 =
    // 76, and white gives 255.
    return static_cast<uint8_t>((299 * color.red + 587 * color.green + 114 * color.blue + 500) /
                                1000);
}

}  // namespace kitcodec
