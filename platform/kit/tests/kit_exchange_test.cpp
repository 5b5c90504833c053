// Pixel arrays and in-memory DIBs, the forms the clipboard, capture and acquisition paths use.
#include <gtest/gtest.h>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

// The viewer's 256 x 256 demonstration picture: four bytes per pixel, 1024 bytes per line.
std::vector<uint8_t> demoArray() {
    // 256 lines of 1024 bytes each, so 262144 bytes in all.
    std::vector<uint8_t> array(256 * 1024);
    for (int l = 0; l < 256; ++l) {
        for (int p = 0; p < 256; ++p) {
            // c falls from 128 at p = 0 to 0 at p = 255, and r does the same over the lines.
            int c = (32768 - 128 * p) / 256;
            int r = (32768 - 128 * l) / 256;
            int h = l / 2;
            uint8_t* px = &array[static_cast<size_t>(l) * 1024 + 4 * static_cast<size_t>(p)];
            // The casts keep the low 8 bits. At p = 0 and l = 0, r + c is 256, so byte 2 becomes 0
            // and byte 0 becomes 255.
            px[0] = static_cast<uint8_t>(255 - (r + c));
            px[1] = static_cast<uint8_t>(255 - (c + h));
            px[2] = static_cast<uint8_t>(r + c);
            px[3] = static_cast<uint8_t>(c + h);
        }
    }
    return array;
}

TEST(KitExchange, ThirtyTwoBitArrayGivesColourAndAlpha) {
    std::vector<uint8_t> array = demoArray();
    KitImage image;
    ASSERT_TRUE(image.CreateFromArray(array.data(), 256, 256, 32, 1024, false));
    // A 32-bit array becomes a 24-bit image with the fourth byte kept as alpha.
    EXPECT_EQ(image.GetBpp(), 24u);
    ASSERT_TRUE(image.AlphaIsValid());
    // Line 10, pixel 20: c = 118, r = 123, h = 5.
    EXPECT_EQ(image.GetPixelColor(20, 10),
              (KitRGBQuad{static_cast<uint8_t>(255 - 241), 255 - 123, 241, 123}));
    KitImage flipped;
    ASSERT_TRUE(flipped.CreateFromArray(array.data(), 256, 256, 32, 1024, true));
    EXPECT_EQ(flipped.GetPixelColor(20, 245), image.GetPixelColor(20, 10));

    std::vector<uint8_t> back(array.size());
    ASSERT_TRUE(image.ExportToArray(back.data(), back.size(), 32, 1024, false));
    EXPECT_EQ(back, array);
    // The buffer must hold all 256 x 1024 bytes, so one byte short is refused.
    EXPECT_FALSE(image.ExportToArray(back.data(), back.size() - 1, 32, 1024, false));
}

TEST(KitExchange, ArrayOfLowDepthKeepsItsIndices) {
    const uint8_t rows[] = {0xA5, 0, 0, 0, 0x3C, 0, 0, 0};  // 8 pixels of 1 bit, 4-byte lines
    KitImage image;
    ASSERT_TRUE(image.CreateFromArray(rows, 8, 2, 1, 4, false));
    EXPECT_EQ(image.GetPixelIndex(0, 0), 1);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 0);
    EXPECT_EQ(image.GetPixelIndex(2, 1), 1);
    // Eight pixels need 24 bytes at 24 bits and 16 at 16 bits, more than the 4-byte line allows.
    EXPECT_FALSE(image.CreateFromArray(rows, 8, 2, 24, 4, false)) << "lines shorter than pixels";
    EXPECT_FALSE(image.CreateFromArray(rows, 8, 2, 16, 4, false));
}

TEST(KitExchange, DibRoundTripsEveryDepth) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        // A width of 21 makes every depth need row padding: 3 to 4 bytes at 1 bit, 11 to 12 at 4,
        // 21 to 24 at 8, and 63 to 64 at 24.
        KitImage source = kittest::makePatternImage(21, 6, bpp);
        std::vector<uint8_t> dib = source.CopyToHandle();
        ASSERT_FALSE(dib.empty());
        // 40 is the size of the BMP info header, the first field of a DIB.
        EXPECT_EQ(dib[0], 40) << "starts with the info header, no file header";
        KitImage back;
        ASSERT_TRUE(back.CreateFromHANDLE(dib.data(), dib.size())) << back.GetLastError();
        EXPECT_TRUE(kittest::samePixels(source, back)) << "bpp " << bpp;
    }
}

// Prints PIL's view of the DIB: its (width, height) tuple, then the RGB tuple at column 2 of PIL's
// row 0.
const char* kPilReadsDib = R"(
import sys
from PIL import BmpImagePlugin
im = BmpImagePlugin.DibImageFile(open(sys.argv[1], "rb"))
print(im.size, im.convert("RGB").getpixel((2, 0)))
)";

TEST(KitExchange, PilReadsOurDib) {
    kittest::TempDir dir;
    KitImage image = kittest::makePatternImage(5, 3, 8);
    kittest::writeFile(dir.file("x.dib"), image.CopyToHandle());
    std::string output;
    ASSERT_EQ(kittest::runPython(kPilReadsDib, {dir.file("x.dib")}, &output), 0);
    KitRGBQuad c = image.GetPixelColor(2, 2);  // PIL's row 0 is our top row
    // The expected line matches print's format, including the trailing newline.
    EXPECT_EQ(output, "(5, 3) (" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
                          std::to_string(c.blue) + ")\n");
}

}  // namespace
