// Label mapping: labels to palette colours and back, the refused colour source, and labels
// outside the table.
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/point/MaskMappingOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// A one-channel image whose samples are wider than a byte, as the integer images hold.
class WideLabels : public ByteImage {
  public:
    // labels holds one int per pixel, row-major, so values above 255 and below 0 survive.
    WideLabels(int width, int height) : ByteImage(width, height), labels(width * height) {}
    using ByteImage::set;
    void set(int x, int y, int value) override {
        labels[static_cast<std::size_t>(y * width + x)] = value;
    }
    int getGrey(int x, int y) const override {
        return labels[static_cast<std::size_t>(y * width + x)];
    }

  private:
    std::vector<int> labels;
};

// Only the low 24 bits are compared; anything above them is ignored.
int colourOf(const AnImage& image, int x, int y) {
    return image.getRGB(x, y) & 0xFFFFFF;
}

TEST(MaskMappingOp, LabelsBecomePaletteColours) {
    ByteImage labels(4, 1);
    labels.set(1, 0, 1);
    labels.set(2, 0, 7);
    labels.set(3, 0, 255);
    MaskMappingOp op(true);
    std::unique_ptr<AnImage> colours(op.filter(&labels, nullptr));
    ASSERT_NE(dynamic_cast<RGBImage*>(colours.get()), nullptr);
    EXPECT_EQ(colourOf(*colours, 0, 0), 0x000000);
    EXPECT_EQ(colourOf(*colours, 1, 0), 0xFF0000);
    EXPECT_EQ(colourOf(*colours, 2, 0), 0xFFFFFF);
    // Label 255 maps to black, as label 0 does.
    EXPECT_EQ(colourOf(*colours, 3, 0), 0x000000);
}

TEST(MaskMappingOp, ColourSourceIsRefusedWhenMappingLabels) {
    RGBImage colour(2, 2);
    RGBImage dst(2, 2, 9, 9, 9);
    MaskMappingOp op(true);
    // Mapping labels from an RGB source yields nullptr with or without a destination, and the
    // destination keeps its 0x090909 pixels.
    EXPECT_EQ(op.filter(&colour, nullptr), nullptr);
    EXPECT_EQ(op.filter(&colour, &dst), nullptr);
    EXPECT_EQ(colourOf(dst, 1, 1), 0x090909);
}

TEST(MaskMappingOp, LabelsOutsideTheTableMapToBlack) {
    WideLabels labels(4, 1);
    labels.set(0, 0, 256);
    labels.set(1, 0, -1);
    labels.set(2, 0, 1 << 30);
    // Three labels fall outside 0..255 and one lies inside. The grey-50 destination shows that
    // each pixel is written.
    labels.set(3, 0, 2);
    RGBImage dst(4, 1, 50, 50, 50);
    MaskMappingOp(true).filter(&labels, &dst);
    EXPECT_EQ(colourOf(dst, 0, 0), 0);
    EXPECT_EQ(colourOf(dst, 1, 0), 0);
    EXPECT_EQ(colourOf(dst, 2, 0), 0);
    EXPECT_EQ(colourOf(dst, 3, 0), 0x00FF00);
}

TEST(MaskMappingOp, ColoursAndGreysMapToTheFirstMatchingLabel) {
    struct Case {
        int colour, label;
    };
    // Each case pairs a colour with the label the reverse mapping must return.
    const Case colourCases[] = {{0xFF3040, 37}, {0x000000, 0}, {0x010203, 255}, {0xFFFFFF, 7}};
    RGBImage colours(4, 1);
    for (int i = 0; i < 4; i++)
        colours.setRGB(i, 0, colourCases[i].colour);
    MaskMappingOp op(false);
    std::unique_ptr<AnImage> labels(op.filter(&colours, nullptr));
    ASSERT_NE(dynamic_cast<ByteImage*>(labels.get()), nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(labels->get(i, 0), colourCases[i].label) << std::hex << colourCases[i].colour;

    // Grey inputs, each paired with the label expected for it.
    const Case greyCases[] = {{0, 0}, {255, 7}, {76, 1}, {3, 255}};
    ByteImage greys(4, 1);
    for (int i = 0; i < 4; i++)
        greys.set(i, 0, greyCases[i].colour);
    ByteImage dst(4, 1);
    // Given a destination, the filter writes into it and returns it.
    EXPECT_EQ(op.filter(&greys, &dst), &dst);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(dst.get(i, 0), greyCases[i].label) << "grey " << greyCases[i].colour;
}

// Every label through the palette and back lands on the first entry of its colour: 37 entries
// repeat an earlier one, and black (entries 252..255) returns to 0.
TEST(MaskMappingOp, RoundTripOfAllLabelsFindsFirstOccurrences) {
    ByteImage labels(16, 16);
    for (int l = 0; l < 256; l++)
        labels.set(l % 16, l / 16, l);
    std::unique_ptr<AnImage> colours(MaskMappingOp(true).filter(&labels, nullptr));
    std::unique_ptr<AnImage> back(MaskMappingOp(false).filter(colours.get(), nullptr));
    int repeats = 0;
    for (int l = 0; l < 256; l++) {
        const int x = l % 16, y = l / 16;
        const int first = back->get(x, y);
        // A smaller label coming back means an earlier entry shares the colour, which the next
        // check confirms.
        ASSERT_LE(first, l);
        EXPECT_EQ(colourOf(*colours, x, y), colourOf(*colours, first % 16, first / 16));
        if (first != l)
            repeats++;
    }
    EXPECT_EQ(repeats, 37);
    // Examples of repeats: 47 returns 37, 59 returns 49 and 132 returns 122.
    EXPECT_EQ(back->get(47 % 16, 47 / 16), 37);
    EXPECT_EQ(back->get(59 % 16, 59 / 16), 49);
    EXPECT_EQ(back->get(132 % 16, 132 / 16), 122);
    for (int l = 252; l < 256; l++)
        EXPECT_EQ(back->get(l % 16, l / 16), 0);
}

}  // namespace
