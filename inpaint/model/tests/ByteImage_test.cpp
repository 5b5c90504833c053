// The grey image: constructors, accessors, in-place operations and its report line.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

// The report is written into an open_memstream buffer and copied out using the returned size. The
// buffer is freed afterwards.
std::string reportOf(const AnImage& image) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    image.report(stream);
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(ByteImage, ConstructorsFillCopyAndKeepTheCallersBuffer) {
    EXPECT_EQ(ByteImage(3, 2).get(2, 1), 0);
    EXPECT_EQ(ByteImage(3, 2, static_cast<unsigned char>(9)).get(2, 1), 9);
    std::vector<unsigned char> buffer = {1, 2, 3, 4, 5, 6};
    // Changing buffer[4] after construction leaves pixel (1, 1) at 5, so the constructor copied
    // the bytes.
    ByteImage image(3, 2, buffer.data());
    buffer[4] = 99;
    EXPECT_EQ(image.get(1, 1), 5);  // row 1 starts at byte 3
    EXPECT_EQ(image.get(2, 0), 3);
    EXPECT_EQ(image.channels, 1);
    EXPECT_EQ(image.bytesPerPixel, 1);
}

TEST(ByteImage, WritersStoreTheLowByteAndPackedReadersReplicateIt) {
    ByteImage image(2, 2);
    // 300 is stored as its low byte, 44. setRGB keeps only the lowest byte, 0x56, and getRGB
    // returns the grey value in all three channels with the top byte 0xFF.
    image.setGrey(0, 0, 300);
    EXPECT_EQ(image.getGrey(0, 0), 44);
    image.setRGB(1, 0, 0x123456);
    EXPECT_EQ(image.get(1, 0), 0x56);
    image.set(0, 1, 64);
    EXPECT_EQ(static_cast<unsigned>(image.getRGB(0, 1)), 0xFF404040u);
    EXPECT_EQ(image.getRed(0, 1), 64);
    EXPECT_EQ(image.getBlue(0, 1), 64);
    // The three channel writers address the same byte: the last one wins.
    image.setValues(10, 20, 30);
    for (int x = 0; x < 2; x++)
        for (int y = 0; y < 2; y++)
            EXPECT_EQ(image.get(x, y), 30);
    image.setValues(static_cast<unsigned char>(7));
    EXPECT_EQ(image.get(1, 1), 7);
}

// The four-argument accessors scale the position: getGrey(2, 1, 2, 3) reads (4, 3), and setGrey(1,
// 1, 2, 2, v) writes (2, 2).
TEST(ByteImage, ScaledAccessorsMultiplyTheCoordinates) {
    auto image = patternImage(false, 6, 6);
    EXPECT_EQ(image->getGrey(2, 1, 2, 3), patternGrey(4, 3));
    image->setGrey(1, 1, 2, 2, 200);
    EXPECT_EQ(image->getGrey(2, 2), 200);
}

TEST(ByteImage, SetChannelTakesOneChannelOfAColourImage) {
    RGBImage colour(2, 2, 10, 20, 30);
    struct Case {
        int channel, expected;
    };
    // Channels -1, 0 and 1 all give red, 2 gives green and 3 gives blue. Channel 4 leaves the grey
    // fill of 5 unchanged.
    for (const Case& c :
         {Case{-1, 10}, Case{0, 10}, Case{1, 10}, Case{2, 20}, Case{3, 30}, Case{4, 5}}) {
        ByteImage grey(2, 2, static_cast<unsigned char>(5));
        grey.setChannel(&colour, c.channel);
        EXPECT_EQ(grey.get(1, 1), c.expected) << "channel " << c.channel;
    }
}

TEST(ByteImage, SetCopiesGreyOfAColourImage) {
    RGBImage colour(3, 3, 255, 0, 0);
    ByteImage grey(2, 2);
    grey.set(&colour);
    // Pure red becomes 76, which is 0.299 × 255 truncated. The 3x3 source also fills the 2x2
    // destination.
    EXPECT_EQ(grey.get(1, 1), 76);
}

TEST(ByteImage, DistinctGreyValuesUpToAFullByte) {
    // All 256 values, the last one completing the set early (x outer, y inner) and then seen
    // again: the count is 256, not a refusal.
    ByteImage all(16, 17);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 17; y++)
            all.set(x, y, y < 16 ? x * 16 + y : 0);
    EXPECT_EQ(all.available8BitsColors(), 256);
    ByteImage three(3, 1);
    three.set(1, 0, 5);
    three.set(2, 0, 9);
    // The unset pixel contributes 0, so the three values are 0, 5 and 9.
    EXPECT_EQ(three.available8BitsColors(), 3);
}

TEST(ByteImage, ReportLine) {
    EXPECT_EQ(reportOf(ByteImage(640, 480)), "Byte DiscreteImage(640,480) c=1\n");
    testing::internal::CaptureStdout();
    ByteImage(3, 2).output();
    // Flushing stdout makes sure the captured text includes the report line.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Byte DiscreteImage(3,2) c=1\n");
}

}  // namespace
