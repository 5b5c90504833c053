// The colour image: constructors, grey formula, packed colours, channel copies, colour count
// and report line.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

TEST(RGBImage, ConstructorsLayOutInterleavedBytes) {
    const unsigned char red[] = {1, 2}, green[] = {3, 4}, blue[] = {5, 6};
    RGBImage planar(2, 1, red, green, blue);
    // The separate red, green and blue arrays become interleaved bytes, r, g, b for each pixel.
    const std::vector<unsigned char> expected = {1, 3, 5, 2, 4, 6};
    EXPECT_EQ(std::vector<unsigned char>(planar.getData(), planar.getData() + 6), expected);

    RGBImage interleaved(2, 1, expected.data());
    // Pixel 1 of the interleaved bytes is (2, 4, 6), which colourAt packs as 0x020406.
    EXPECT_EQ(colourAt(interleaved, 1, 0), 0x020406);

    RGBImage coloured(3, 2, 10, 20, 30);
    EXPECT_EQ(colourAt(coloured, 2, 1), 0x0A141E);
    // A single byte fills all three channels; with no fill value the image is black.
    EXPECT_EQ(colourAt(RGBImage(2, 2, static_cast<unsigned char>(7)), 1, 1), 0x070707);
    EXPECT_EQ(colourAt(RGBImage(2, 2), 1, 1), 0);
    EXPECT_EQ(coloured.channels, 3);
    EXPECT_EQ(coloured.bytesPerPixel, 3);
}

TEST(RGBImage, GreyIsTheIntegerWeightedSum) {
    struct Case {
        int r, g, b, grey;
    };
    // Grey is (3 r + 5 g + 2 b) / 10, truncated: pure red gives 765 / 10 = 76, (10, 20, 30) gives
    // 190 / 10 = 19, and white stays 255 because the weights sum to 10.
    const Case cases[] = {{255, 0, 0, 76},  {10, 20, 30, 19}, {255, 255, 255, 255}, {0, 0, 0, 0},
                          {0, 255, 0, 127}, {0, 0, 255, 51},  {1, 1, 1, 1}};
    for (const Case& c : cases) {
        RGBImage image(1, 1, static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                       static_cast<unsigned char>(c.b));
        EXPECT_EQ(image.getGrey(0, 0), c.grey) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(image.get(0, 0), c.grey);
    }
}

TEST(RGBImage, PackedColoursRoundTripThroughSetRGBNotGet) {
    RGBImage image(2, 1);
    image.setRGB(0, 0, 0x123456);
    EXPECT_EQ(image.getRed(0, 0), 0x12);
    EXPECT_EQ(image.getGreen(0, 0), 0x34);
    EXPECT_EQ(image.getBlue(0, 0), 0x56);
    // getRGB sets the top byte to 0xFF.
    EXPECT_EQ(static_cast<unsigned>(image.getRGB(0, 0)), 0xFF123456u);
    // get() is the grey value; writing it back with set() leaves (0, 0, grey).
    image.set(1, 0, image.get(0, 0));
    // (3 * 18 + 5 * 52 + 2 * 86) / 10 = 486 / 10 = 48.
    EXPECT_EQ(colourAt(image, 1, 0), (3 * 0x12 + 5 * 0x34 + 2 * 0x56) / 10);
    image.setGrey(1, 0, 300);
    // setGrey keeps the low byte of 300, which is 44, in all three channels.
    EXPECT_EQ(colourAt(image, 1, 0), 0x2C2C2C);
}

TEST(RGBImage, SetChannelChangesOnlyThatChannel) {
    RGBImage source(2, 2, 10, 20, 30);
    struct Case {
        int channel, expected;
    };
    // Channel 0 copies red just as channel 1 does; channel 4 copies nothing and leaves 1, 1, 1.
    for (const Case& c : {Case{0, 0x0A0101}, Case{1, 0x0A0101}, Case{2, 0x011401},
                          Case{3, 0x01011E}, Case{4, 0x010101}}) {
        RGBImage image(2, 2, 1, 1, 1);
        image.setChannel(&source, c.channel);
        EXPECT_EQ(colourAt(image, 1, 1), c.expected) << "channel " << c.channel;
    }
}

TEST(RGBImage, SetCopiesColourOverTheOverlapOnly) {
    ByteImage grey(2, 2, static_cast<unsigned char>(40));
    RGBImage image(3, 3, 1, 2, 3);
    image.set(&grey);
    // Only the 2 by 2 overlap takes the grey 40 in each channel; row 2 and column 2 keep (1, 2,
    // 3).
    EXPECT_EQ(colourAt(image, 1, 1), 0x282828);
    EXPECT_EQ(colourAt(image, 2, 1), 0x010203);
    EXPECT_EQ(colourAt(image, 1, 2), 0x010203);
}

TEST(RGBImage, DistinctColours) {
    RGBImage three(3, 1);
    three.setRGB(0, 0, 0x010005);
    three.setRGB(1, 0, 0x020005);
    three.setRGB(2, 0, 0x010005 + 0x100);
    // The third colour differs from the first only in green, so three colours are counted.
    EXPECT_EQ(three.available8BitsColors(), 3);

    // Exactly 256 colours are counted, the 257th refuses.
    RGBImage full(16, 16);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++)
            full.setRGB(x, y, (x * 16 + y) << 8);
    // The 256 green values 0 .. 255 fill the count exactly; the 272 distinct values below make it
    // return -1.
    EXPECT_EQ(full.available8BitsColors(), 256);
    RGBImage more(16, 17);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 17; y++)
            more.setRGB(x, y, (x * 17 + y) << 4);
    EXPECT_EQ(more.available8BitsColors(), -1);
}

TEST(RGBImage, ReportLine) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    // report writes its one line to the given stream, and output writes the same line to standard
    // output.
    RGBImage(640, 480).report(stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, size), "RGB DiscreteImage(640,480) c=3\n");
    std::free(text);
    testing::internal::CaptureStdout();
    RGBImage(1, 2).output();
    // Flushing pushes the C stdio buffer out before the capture is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "RGB DiscreteImage(1,2) c=3\n");
}

}  // namespace
