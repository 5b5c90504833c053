// The BMP codec: round trips, hand-built files of every stored layout, and PIL on both sides.
#include <gtest/gtest.h>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitBmpBytes.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

using kittest::BmpLayout;

// Decodes from memory as BMP and checks success against expectOk, printing the kit's last error on
// a mismatch. The image is returned either way so the caller can inspect it.
KitImage decodeBytes(const std::vector<uint8_t>& bytes, bool expectOk = true) {
    KitImage image;
    bool ok = image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_BMP);
    EXPECT_EQ(ok, expectOk) << image.GetLastError();
    return image;
}

// Collects the palette index of every column of row y; rows count from the bottom, as
// ReadsTopDownRows shows.
std::vector<uint8_t> rowIndices(const KitImage& image, int32_t y) {
    std::vector<uint8_t> out;
    for (int32_t x = 0; x < static_cast<int32_t>(image.GetWidth()); ++x) {
        out.push_back(image.GetPixelIndex(x, y));
    }
    return out;
}

// Grey entries spaced 16 apart, so index 3 is grey 48; the same value fills the three colour
// bytes.
std::vector<std::array<uint8_t, 4>> greyEntries(int count) {
    std::vector<std::array<uint8_t, 4>> out;
    for (int i = 0; i < count; ++i) {
        auto v = static_cast<uint8_t>(i * 16);
        out.push_back({v, v, v, 0});
    }
    return out;
}

// Besides the pixels, DPI, colour count, format type and frame count must survive the round trip.
TEST(BmpCodec, RoundTripsEveryWritableDepth) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        KitImage source = kittest::makePatternImage(37, 11, bpp);
        source.SetXDPI(300);
        source.SetYDPI(150);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(source.Encode(bytes, KIT_FORMAT_BMP)) << source.GetLastError();
        KitImage back = decodeBytes(bytes);
        EXPECT_TRUE(kittest::samePixels(source, back)) << "bpp " << bpp;
        EXPECT_EQ(back.GetNumColors(), source.GetNumColors());
        EXPECT_EQ(back.GetXDPI(), 300);
        EXPECT_EQ(back.GetYDPI(), 150);
        EXPECT_EQ(back.GetType(), KIT_FORMAT_BMP);
        EXPECT_EQ(back.GetNumFrames(), 1);
    }
}

// SetPalette(nullptr, 0) leaves an 8-bit image without a table; the written file must still read
// back index 200 as grey 200.
TEST(BmpCodec, LowDepthImageWithoutPaletteIsWrittenWithAGreyTable) {
    KitImage image;
    image.Create(3, 2, 8);
    image.SetPalette(nullptr, 0);
    image.SetPixelIndex(1, 1, 200);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(image.Encode(bytes, KIT_FORMAT_BMP));
    KitImage back = decodeBytes(bytes);
    EXPECT_EQ(back.GetPixelColor(1, 1, false), (KitRGBQuad{200, 200, 200, 0}));
}

// Compression 1 is 8-bit run length: count, value pairs; 0 0 ends a row; 0 2 dx dy skips; 0 n
// starts n literal bytes padded to even; 0 1 ends the image. Row 1 traces as literal 3 1 2 plus a
// pad byte, a skip of one pixel left at index 0, and a run of one 3.
TEST(BmpCodec, ReadsRunLengthEightBits) {
    BmpLayout layout;
    layout.width = 5;
    layout.height = 3;
    layout.compression = 1;
    layout.colorsUsed = 4;
    layout.palette = greyEntries(4);
    layout.pixels = {3, 1, 2, 2, 0, 0,                          // row 0: 1 1 1 2 2
                     0, 3, 3, 1, 2, 0, 0, 2, 1, 0, 1, 3, 0, 0,  // row 1: 3 1 2, skip 1, 3
                     5, 2, 0, 1};                               // row 2: 2 2 2 2 2, end
    KitImage image = decodeBytes(kittest::bmpFile(layout));
    EXPECT_EQ(rowIndices(image, 0), (std::vector<uint8_t>{1, 1, 1, 2, 2}));
    EXPECT_EQ(rowIndices(image, 1), (std::vector<uint8_t>{3, 1, 2, 0, 3}));
    EXPECT_EQ(rowIndices(image, 2), (std::vector<uint8_t>{2, 2, 2, 2, 2}));
}

// Compression 2 is 4-bit run length: a run alternates the byte's two nibbles, so 5, 0x12 gives 1 2
// 1 2 1 and 1, 0x30 gives 3. The literal 0, 4 reads the nibbles of 0x45 0x67, and 2, 0x9A gives 9
// 10.
TEST(BmpCodec, ReadsRunLengthFourBits) {
    BmpLayout layout;
    layout.width = 6;
    layout.height = 2;
    layout.bitCount = 4;
    layout.compression = 2;
    layout.palette = greyEntries(16);
    layout.pixels = {5, 0x12, 1,    0x30, 0, 0,            // row 0: 1 2 1 2 1 3
                     0, 4,    0x45, 0x67, 2, 0x9A, 0, 1};  // row 1: 4 5 6 7 9 10
    KitImage image = decodeBytes(kittest::bmpFile(layout));
    EXPECT_EQ(rowIndices(image, 0), (std::vector<uint8_t>{1, 2, 1, 2, 1, 3}));
    EXPECT_EQ(rowIndices(image, 1), (std::vector<uint8_t>{4, 5, 6, 7, 9, 10}));
}

// Plain 32-bit pixels are stored blue, green, red, unused, so bytes 50 60 70 80 read as
// KitRGBQuad{50, 60, 70, 0} in an image decoded to 24 bits.
TEST(BmpCodec, ReadsThirtyTwoBitsWithAndWithoutAlpha) {
    BmpLayout layout;
    layout.width = 2;
    layout.bitCount = 32;
    layout.pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    KitImage plain = decodeBytes(kittest::bmpFile(layout));
    EXPECT_EQ(plain.GetBpp(), 24u);
    EXPECT_EQ(plain.GetPixelColor(1, 0), (KitRGBQuad{50, 60, 70, 0}));
    EXPECT_FALSE(plain.AlphaIsValid()) << "the fourth byte of plain 32-bit pixels is unused";

    // With bitfields and a 56-byte header carrying an alpha mask, bytes 10 20 30 40 form one
    // little-endian word: red takes the second byte (20), green the third (30), blue the fourth
    // (40) and alpha the first (10).
    layout.compression = 3;
    layout.headerSize = 56;
    layout.masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};  // R, G, B, A
    KitImage fields = decodeBytes(kittest::bmpFile(layout));
    ASSERT_TRUE(fields.AlphaIsValid());
    EXPECT_EQ(fields.GetPixelColor(0, 0), (KitRGBQuad{40, 30, 20, 10}));
}

// 16-bit pixels: 5-bit fields widen by repeating their high bits (16 -> 132, 31 -> 255), 6-bit
// ones likewise (32 -> 130); the colour table of a 16-bit file does not count.
TEST(BmpCodec, ReadsSixteenBits) {
    struct Case {
        const char* name;
        uint32_t compression;
        uint32_t headerSize;
        std::array<uint32_t, 4> masks;
        uint16_t pixel;
        KitRGBQuad expected;
    };
    // 555: blue 1 widens to 8. 565: red 16 becomes 132 and blue 31 becomes 255. 444_alpha: each
    // 4-bit field repeats its nibble, so 8, F, 3 and 1 become 0x88, 0xFF, 0x33 and 0x11.
    const Case cases[] = {
        {"555", 0, 40, {}, uint16_t((31 << 10) | (16 << 5) | 1), KitRGBQuad{8, 132, 255, 0}},
        {"565", 3, 40, {0xF800, 0x07E0, 0x001F, 0}, uint16_t((16 << 11) | (32 << 5) | 31),
         KitRGBQuad{255, 130, 132, 0}},
        {"444_alpha", 3, 56, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0x8F31,
         KitRGBQuad{0x11, 0x33, 0xFF, 0x88}},
    };
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.width = 2;
        layout.bitCount = 16;
        layout.compression = c.compression;
        layout.headerSize = c.headerSize;
        layout.masks = c.masks;
        layout.colorsUsed = 1;  // a table that must be skipped
        layout.palette = {{1, 2, 3, 0}};
        // Two 16-bit pixels fill one four-byte row; the second pixel is 0 and must read back
        // black.
        layout.pixels = {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0};
        KitImage image = decodeBytes(kittest::bmpFile(layout));
        ASSERT_TRUE(image.IsValid()) << c.name;
        EXPECT_EQ(image.GetBpp(), 24u) << c.name;
        EXPECT_EQ(image.GetPixelColor(0, 0), c.expected) << c.name;
        EXPECT_EQ(image.GetPixelColor(1, 0, false), (KitRGBQuad{})) << c.name;
    }
}

// Each 10-bit field scales down to 8 bits: red 1023 becomes 255, green 512 becomes 128, blue 4
// becomes 1.
TEST(BmpCodec, ReadsThirtyTwoBitFieldsWithAnyMasks) {
    BmpLayout layout;
    layout.width = 1;
    layout.bitCount = 32;
    layout.compression = 3;
    layout.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0};  // 10 bits each
    const uint32_t v = (1023u << 20) | (512u << 10) | 4u;
    layout.pixels = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    KitImage image = decodeBytes(kittest::bmpFile(layout));
    EXPECT_EQ(image.GetPixelColor(0, 0), (KitRGBQuad{1, 128, 255, 0}));
    EXPECT_FALSE(image.AlphaIsValid());
}

// A negative height marks top-down storage; each 3-byte pixel row is padded to 4 bytes.
TEST(BmpCodec, ReadsTopDownRows) {
    BmpLayout layout;
    layout.width = 1;
    layout.height = -2;
    layout.bitCount = 24;
    layout.pixels = {1, 2, 3, 0, 4, 5, 6, 0};  // first stored row is the top one
    KitImage image = decodeBytes(kittest::bmpFile(layout));
    EXPECT_EQ(image.GetPixelColor(0, 1, false), (KitRGBQuad{1, 2, 3, 0}));
    EXPECT_EQ(image.GetPixelColor(0, 0, false), (KitRGBQuad{4, 5, 6, 0}));
}

// The file's table has two entries, yet the image keeps 256 colours and index 200 past the table
// reads black.
TEST(BmpCodec, ShortPaletteLeavesTheRestBlack) {
    BmpLayout layout;
    layout.width = 4;
    layout.colorsUsed = 2;
    layout.palette = {{9, 8, 7, 0}, {1, 2, 3, 0}};
    layout.pixels = {0, 1, 200, 0};
    KitImage image = decodeBytes(kittest::bmpFile(layout));
    EXPECT_EQ(image.GetNumColors(), 256u);
    EXPECT_EQ(image.GetPixelColor(1, 0, false), (KitRGBQuad{1, 2, 3, 0}));
    EXPECT_EQ(image.GetPixelColor(2, 0, false), (KitRGBQuad{}));
}

// Prints the format PIL detects and writes its pixels as RGB bytes.
const char* kPilReadsOurs = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
sys.stdout.write(im.format + "\n")
open(sys.argv[2], "wb").write(im.convert("RGB").tobytes())
)";

// Our pixels as top-down R, G, B rows, the order PIL's tobytes() gives.
std::vector<uint8_t> topDownRgb(const KitImage& image) {
    std::vector<uint8_t> out;
    // y runs from the top row down to 0, because row 0 is the bottom.
    for (int32_t y = static_cast<int32_t>(image.GetHeight()) - 1; y >= 0; --y) {
        for (int32_t x = 0; x < static_cast<int32_t>(image.GetWidth()); ++x) {
            KitRGBQuad c = image.GetPixelColor(x, y, false);
            out.insert(out.end(), {c.red, c.green, c.blue});
        }
    }
    return out;
}

// For each writable depth PIL must detect BMP and decode exactly the colours the kit holds.
TEST(BmpCodec, PilReadsWhatWeWrite) {
    kittest::TempDir dir;
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        KitImage image = kittest::makePatternImage(19, 7, bpp);
        std::string path = dir.file("ours" + std::to_string(bpp) + ".bmp");
        ASSERT_TRUE(image.Save(path.c_str(), KIT_FORMAT_BMP)) << image.GetLastError();
        std::string output;
        ASSERT_EQ(kittest::runPython(kPilReadsOurs, {path, dir.file("rgb")}, &output), 0);
        EXPECT_EQ(output, "BMP\n");
        EXPECT_EQ(kittest::readFile(dir.file("rgb")), topDownRgb(image)) << "bpp " << bpp;
    }
}

// PIL builds 23 x 9 images in modes 1, L, P (quantised to 16 colours), RGB and RGBA, and saves
// each as BMP beside its RGB bytes.
const char* kPilWrites = R"(
import sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
y, x = np.mgrid[0:9, 0:23]
rgb = np.stack([(x * 11) % 256, (y * 27) % 256, (x * y) % 256], axis=-1).astype(np.uint8)
images = {
    "1": Image.fromarray(((x + y) % 3 == 0).astype(np.uint8) * 255).convert("1"),
    "L": Image.fromarray(((x * 7 + y * 5) % 256).astype(np.uint8)),
    "P": Image.fromarray(rgb).quantize(colors=16),
    "RGB": Image.fromarray(rgb),
    "RGBA": Image.fromarray(np.dstack([rgb, np.full(x.shape, 128, np.uint8)])),
}
for mode, im in images.items():
    im.save(f"{folder}/{mode}.bmp")
    open(f"{folder}/{mode}.rgb", "wb").write(im.convert("RGB").tobytes())
)";

// Each file is loaded and compared by colour only; for RGBA, PIL's RGB conversion drops the
// constant alpha of 128.
TEST(BmpCodec, WeReadWhatPilWrites) {
    kittest::TempDir dir;
    ASSERT_EQ(kittest::runPython(kPilWrites, {dir.path().string()}), 0);
    for (const char* mode : {"1", "L", "P", "RGB", "RGBA"}) {
        KitImage image;
        std::string path = dir.file(std::string(mode) + ".bmp");
        ASSERT_TRUE(image.Load(path.c_str(), KIT_FORMAT_BMP)) << mode << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 23u);
        EXPECT_EQ(topDownRgb(image), kittest::readFile(dir.file(std::string(mode) + ".rgb")))
            << "mode " << mode;
    }
}

}  // namespace
