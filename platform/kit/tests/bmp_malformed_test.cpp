// Damaged BMP files: each fails with a text (or decodes what is sound) and never reads or writes
// outside a buffer. Run under the sanitizer build as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/bmp/BmpCodec.h"
#include "platform/kit/tests/support/KitBmpBytes.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

using kittest::BmpLayout;
using kittest::putLe32At;

// Offsets in a file with a 40-byte info header.
constexpr size_t kPixelOffset = 10;
// Each offset is the 14-byte file header plus the field's place in the info header: the header's
// size field at 14, width at 14 + 4 = 18, height at 22, bit count at 28, colours used at 46.
constexpr size_t kHeaderSize = 14;
constexpr size_t kWidth = 18;
constexpr size_t kHeight = 22;
constexpr size_t kBitCount = 28;
constexpr size_t kColorsUsed = 46;

// A 16 x 8 pattern at depth `bpp`, encoded by the kit; every patched damage starts from these
// bytes.
std::vector<uint8_t> validBmp(uint32_t bpp) {
    KitImage image = kittest::makePatternImage(16, 8, bpp);
    std::vector<uint8_t> bytes;
    image.Encode(bytes, KIT_FORMAT_BMP);
    return bytes;
}

// The first `size` bytes of `bytes`.
std::vector<uint8_t> cut(const std::vector<uint8_t>& bytes, size_t size) {
    // The min turns a cut longer than the file into a whole copy instead of reading past the end.
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

// A 4 x 4 RLE8 picture (compression 1) with two colours, whose pixel data is `stream` byte for
// byte: pairs of count and index, or 0 followed by 0 (end of line), 1 (end of bitmap), 2 (delta)
// or a literal count.
std::vector<uint8_t> rle8(std::vector<uint8_t> stream) {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 4;
    layout.compression = 1;
    layout.colorsUsed = 2;
    layout.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    layout.pixels = std::move(stream);
    return kittest::bmpFile(layout);
}

// `make` rebuilds the bytes for each run, and `decodes` is the outcome expected from both the
// direct decode and the probe.
struct Damage {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    bool decodes;  // sound enough to decode (ignoring what lies outside the picture)
};

const Damage kDamages[] = {
    {"bmp_empty", [] { return std::vector<uint8_t>(); }, false},
    {"bmp_truncated_header", [] { return cut(validBmp(24), 30); }, false},
    {"bmp_truncated_palette", [] { return cut(validBmp(8), 300); }, false},
    {"bmp_truncated_pixels", [] { return cut(validBmp(24), validBmp(24).size() - 7); }, false},
    {"bmp_huge_width",
     [] {
         auto b = validBmp(24);
         putLe32At(b, kWidth, 0x7FFFFFFF);
         return b;
     },
     false},
    {"bmp_huge_height",
     [] {
         auto b = validBmp(24);
         // Read as a signed height, this is INT32_MIN, which has no positive counterpart.
         putLe32At(b, kHeight, 0x80000000u);
         return b;
     },
     false},
    {"bmp_huge_area",
     [] {
         auto b = validBmp(24);
         // 60000 x 60000 is 3.6e9 pixels, more than INT32_MAX, or 10.8 GB at three bytes each.
         putLe32At(b, kWidth, 60000);
         putLe32At(b, kHeight, 60000);
         return b;
     },
     false},
    {"bmp_header_promises_huge_picture",  // 160 M pixels of 24 bits, none in the file
     [] {
         BmpLayout layout;
         layout.width = 20000;
         layout.height = 8000;
         layout.bitCount = 24;
         return kittest::bmpFile(layout);
     },
     false},
    {"bmp_zero_width",
     [] {
         auto b = validBmp(8);
         putLe32At(b, kWidth, 0);
         return b;
     },
     false},
    {"bmp_negative_width",
     [] {
         auto b = validBmp(8);
         // As a signed width, this is -16.
         putLe32At(b, kWidth, 0xFFFFFFF0u);
         return b;
     },
     false},
    {"bmp_bad_palette_count",
     [] {
         auto b = validBmp(8);
         // This is more than the 256 colours an 8-bit depth can index.
         putLe32At(b, kColorsUsed, 1000);
         return b;
     },
     false},
    {"bmp_palette_count_above_depth",
     [] {
         auto b = validBmp(4);
         // This is one more than the 2^4 = 16 colours of a 4-bit depth.
         putLe32At(b, kColorsUsed, 17);
         return b;
     },
     false},
    {"bmp_bad_header_size",
     [] {
         auto b = validBmp(24);
         putLe32At(b, kHeaderSize, 0xFFFFFFF0u);
         return b;
     },
     false},
    {"bmp_sixteen_bits",  // 16-bit rows are shorter, so the 24-bit block holds them
     [] {
         auto b = validBmp(24);
         // A 16-bit row of 16 pixels takes 32 bytes, so 8 rows need 256 of the 384 bytes written.
         b[kBitCount] = 16;
         return b;
     },
     true},
    {"bmp_pixel_offset_beyond_file",
     [] {
         auto b = validBmp(24);
         putLe32At(b, kPixelOffset, 0xFFFFFFF0u);
         return b;
     },
     false},
    {"bmp_rle_runs_past_the_row",
     [] {
         return rle8({255, 1, 0, 0, 255, 1, 0, 1});
     },
     true},
    {"bmp_rle_delta_past_the_top",
     [] {
         // The delta moves 255 right and 255 up from the first pixel, then 3 pixels follow and the
         // bitmap ends.
         return rle8({0, 2, 255, 255, 3, 1, 0, 1});
     },
     true},
    {"bmp_rle_absolute_past_the_row",
     [] {
         std::vector<uint8_t> s(2 + 256, 1);  // 255 literal pixels in a 4-pixel row, padded
         s[0] = 0;
         s[1] = 255;
         s.push_back(0);
         s.push_back(1);
         return rle8(s);
     },
     true},
    {"bmp_rle_truncated",
     [] {
         // The literal run promises 5 indexes, but only one byte is left.
         return rle8({4, 1, 0, 0, 0, 5, 1});
     },
     false},
    {"bmp_rle_without_end",
     [] {
         return rle8({4, 1, 0, 0});
     },
     false},
    {"bmp_rle_top_down",
     [] {
         auto b = rle8({4, 1, 0, 1});
         // A height of -4 marks the RLE picture as top-down.
         putLe32At(b, kHeight, static_cast<uint32_t>(-4));
         return b;
     },
     false},
};

// Each damage is decoded twice: once as BMP, and once through the format probe, which counts as
// success only if it also names the file BMP. A failure must leave an error text and an invalid
// image.
TEST(BmpMalformed, EveryDamageEndsCleanly) {
    for (const Damage& damage : kDamages) {
        std::vector<uint8_t> bytes = damage.make();
        KitImage image;
        bool ok = image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_BMP);
        EXPECT_EQ(ok, damage.decodes) << damage.name << ": " << image.GetLastError();
        if (!ok) {
            EXPECT_NE(std::string(image.GetLastError()), "") << damage.name;
            EXPECT_FALSE(image.IsValid()) << damage.name;
        }
        KitImage probed;
        EXPECT_EQ(probed.Decode(bytes.data(), bytes.size(), KIT_FORMAT_UNKNOWN) &&
                      probed.GetType() == KIT_FORMAT_BMP,
                  damage.decodes)
            << damage.name << " through the probe";
    }
}

TEST(BmpMalformed, DibWithoutFileHeaderIsCheckedAlike) {
    std::vector<uint8_t> bytes = validBmp(8);
    // Dropping the 14-byte file header shifts every offset back by 14. The 300 colours then exceed
    // the 256 of an 8-bit depth, and 20 bytes cannot hold a 40-byte info header.
    std::vector<uint8_t> dib(bytes.begin() + 14, bytes.end());
    putLe32At(dib, kColorsUsed - 14, 300);
    KitImage image;
    EXPECT_FALSE(image.CreateFromHANDLE(dib.data(), dib.size()));
    EXPECT_NE(std::string(image.GetLastError()).find("palette"), std::string::npos);
    dib.resize(20);
    EXPECT_FALSE(image.CreateFromHANDLE(dib.data(), dib.size()));
}

}  // namespace
