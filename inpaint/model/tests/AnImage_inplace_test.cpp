// In-place operations of the image base: replacement, masked copies, colour-space writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

// replace(r1, g1, b1, r2, g2, b2) swaps one exact colour for another, so a pixel that differs from
// 0xFF0000 by one step in any single channel (0xFF0001, 0xFE0000) keeps its colour.
TEST(ImageReplace, ColourReplacementBlackensOnlyTheExactColour) {
    RGBImage image(3, 1);
    image.setRGB(0, 0, 0xFF0000);
    image.setRGB(1, 0, 0xFF0001);
    image.setRGB(2, 0, 0xFE0000);
    image.replace(255, 0, 0, 0, 0, 0);
    EXPECT_EQ(colourAt(image, 0, 0), 0);
    EXPECT_EQ(colourAt(image, 1, 0), 0xFF0001);
    EXPECT_EQ(colourAt(image, 2, 0), 0xFE0000);
}

// The shorter forms repeat one value over the channels. For example, replace(7, 9) on a colour
// image matches only 0x070707, so 0x070708 stays as it is.
TEST(ImageReplace, FormsOnColourAndGreyImages) {
    RGBImage colour(2, 1);
    colour.setRGB(0, 0, 0x070707);
    colour.setRGB(1, 0, 0x070708);
    colour.replace(7, 9);
    EXPECT_EQ(colourAt(colour, 0, 0), 0x090909);
    EXPECT_EQ(colourAt(colour, 1, 0), 0x070708);
    // The new value 300 keeps its low byte, 300 - 256 = 44 = 0x2C, in each channel.
    colour.replace(9, 9, 9, 300);
    EXPECT_EQ(colourAt(colour, 0, 0), 0x2C2C2C);

    ByteImage grey(3, 1);
    grey.set(0, 0, 5);
    grey.set(1, 0, 6);
    grey.replace(5, 99, 99, 40, 41, 42);  // only the first and fourth values count
    EXPECT_EQ(grey.get(0, 0), 40);
    EXPECT_EQ(grey.get(1, 0), 6);
    grey.replace(6, 0, 0, 12);
    EXPECT_EQ(grey.get(1, 0), 12);
    // Pixel (2, 0) was never set, so it holds 0 and becomes 1. By this point (0, 0) is 40 and (1,
    // 0) is 12, so neither of them matches.
    grey.replace(0, 1);
    EXPECT_EQ(grey.get(2, 0), 1);
}

// Masked copy: (source colour, mask) pairs over a destination, grey and colour.
TEST(ImageSetData, WritesTheOverlapWhereTheMaskHoldsTheDestinationsLabel) {
    // The same checks run once on a grey image and once on a colour image.
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "rgb" : "byte");
        auto source = patternImage(colour, 4, 5);
        // The mask is labelled 1 at (1, 1) and at (2, 4), and 255 at (0, 0). Row 4 lies outside
        // the 3-row destination, so the mark at (2, 4) can never take effect.
        ByteImage mask(3, 5);
        mask.set(1, 1, 1);
        mask.set(2, 4, 1);
        mask.set(0, 0, 255);

        auto unmasked = patternImage(colour, 5, 3);
        // The destination is zeroed so that every pixel the copy skips reads 0.
        unmasked->setValues(static_cast<unsigned char>(0));
        unmasked->setData(source.get(), nullptr);
        auto masked = patternImage(colour, 5, 3);
        masked->setValues(static_cast<unsigned char>(0));
        masked->setData(source.get(), &mask);
        auto relabelled = patternImage(colour, 5, 3);
        relabelled->setValues(static_cast<unsigned char>(0));
        relabelled->setMaskValue(255);
        // After setMaskValue(255) only the mask's 255 entry selects pixels, and the usual label 1
        // no longer does.
        relabelled->setData(source.get(), &mask);

        for (int x = 0; x < 5; x++)
            for (int y = 0; y < 3; y++) {
                // min(x, 3) keeps the read inside the 4-column source. The value is only expected
                // where x < 4, because the unmasked copy fills just the overlap of the 4x5 source
                // and the 5x3 destination.
                const int copied = colourAt(*source, std::min(x, 3), y);
                EXPECT_EQ(colourAt(*unmasked, x, y), x < 4 ? copied : 0);
                EXPECT_EQ(colourAt(*masked, x, y), x == 1 && y == 1 ? copied : 0);
                EXPECT_EQ(colourAt(*relabelled, x, y), x == 0 && y == 0 ? copied : 0);
            }
    }
}

// With saturation 0 the hue argument has no effect, and luminance l gives grey l - 1. For example,
// l = 128 gives 0x7F7F7F, while l = 0 stays 0 instead of wrapping.
TEST(ImageColourSpaces, GreyLhsLandsJustBelowTheLuminance) {
    RGBImage image(1, 1);
    image.setRgbFromLhs(0, 0, 0, 1.0, 0);
    EXPECT_EQ(colourAt(image, 0, 0), 0);
    for (int l = 1; l <= 255; l++) {
        image.setRgbFromLhs(0, 0, l, 2.0, 0);
        // ASSERT stops the loop at the first wrong luminance instead of reporting up to 255
        // failures.
        ASSERT_EQ(colourAt(image, 0, 0), (l - 1) * 0x010101) << l;
    }
}

TEST(ImageColourSpaces, SaturatedHuesStayInRangeAndKeepTheirDominantChannel) {
    RGBImage image(1, 1);
    const double pi = 4 * std::atan(1.0);
    struct Case {
        double hue;
        int dominant;  // 0 red, 1 green, 2 blue
    };
    // Hues 0, 2π/3 and 4π/3 should make red, green and blue the strictly largest channel in turn,
    // and that channel must reach at least the luminance 200.
    for (const Case& c : {Case{0, 0}, Case{2 * pi / 3, 1}, Case{4 * pi / 3, 2}}) {
        image.setRgbFromLhs(0, 0, 200, c.hue, 1);
        const int channel[3] = {image.getRed(0, 0), image.getGreen(0, 0), image.getBlue(0, 0)};
        for (int k = 0; k < 3; k++) {
            if (k != c.dominant) {
                EXPECT_LT(channel[k], channel[c.dominant]) << c.hue;
            }
        }
        EXPECT_GE(channel[c.dominant], 200) << c.hue;
    }
}

TEST(ImageColourSpaces, YiqClampsToTheByteRange) {
    RGBImage image(1, 1);
    struct Case {
        double y;
        int channel;
    };
    // With i = q = 0 the result is grey: y is truncated (12.9 becomes 12) and clamped to the byte
    // range (300 becomes 255, -4 becomes 0).
    for (const Case& c :
         {Case{0, 0}, Case{12.9, 12}, Case{255, 255}, Case{300, 255}, Case{-4, 0}}) {
        image.setRgbFromYiq(0, 0, c.y, 0, 0);
        EXPECT_EQ(colourAt(image, 0, 0), c.channel * 0x010101) << c.y;
    }
    // Textbook YIQ of pure red is about (76, 152, 54) on the 0..255 scale.
    image.setRgbFromYiq(0, 0, 76.245, 152.235, 54.06);
    // A tolerance of 2 absorbs the rounding in the three-decimal textbook coefficients.
    EXPECT_NEAR(image.getRed(0, 0), 255, 2);
    EXPECT_NEAR(image.getGreen(0, 0), 0, 2);
    EXPECT_NEAR(image.getBlue(0, 0), 0, 2);
}

}  // namespace
