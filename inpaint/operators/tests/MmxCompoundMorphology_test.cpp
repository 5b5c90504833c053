// Opening, closing, gradient, contrast and top-hat over the line morphology: the documented
// worked examples, stage order, and packed equal to plain.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/morphology/MmxClosingOp.h"
#include "inpaint/operators/morphology/MmxMContrastOp.h"
#include "inpaint/operators/morphology/MmxMGradientOp.h"
#include "inpaint/operators/morphology/MmxOpeningOp.h"
#include "inpaint/operators/morphology/MmxTopHatOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies width × height × channels bytes from the start of getData(), which assumes the pixels are
// stored interleaved and contiguous; a three-channel image gives three bytes per pixel.
Bytes bytesOf(AnImage* image) {
    const std::size_t n = static_cast<std::size_t>(image->width) * image->height * image->channels;
    return {image->getData(), image->getData() + n};
}

// filter with a null destination returns a new image; the unique_ptr frees it once its bytes have
// been copied out.
Bytes run(MmxMorphologicalOp& op, AnImage* src) {
    std::unique_ptr<AnImage> out(op.filter(src, nullptr));
    return bytesOf(out.get());
}

// Takes the orientation as an int so tests can loop over 0..4. useMmx 1 asks for the packed path
// and 0 for the plain one.
template <class Op>
Bytes runOp(AnImage* src, int orientation, int iterations, int useMmx) {
    Op op(static_cast<OrientationType>(orientation), iterations, useMmx);
    return run(op, src);
}

// Single-channel buffer of w × h bytes, all set to background; pixel (x, y) is at index y * w + x.
Bytes field(int w, int h, unsigned char background) {
    return Bytes(static_cast<std::size_t>(w * h), background);
}

// Random sources whose widths run from 1 to 33 and include 16, 17, 18 and 33. Both channel counts,
// all five orientations and 0..2 iterations are covered, so each compound operator must give
// identical bytes on both paths.
TEST(MmxCompoundMorphology, PackedEqualsPlainForAllFour) {
    std::mt19937 rng(5);
    for (int w : {1, 2, 3, 7, 16, 17, 18, 33}) {
        for (int channels : {1, 3}) {
            // The height is fixed at 7 rows, so the buffer holds w * 7 * channels bytes.
            Bytes bytes(static_cast<std::size_t>(w * 7 * channels));
            for (auto& b : bytes) {
                b = static_cast<unsigned char>(rng());
            }
            std::unique_ptr<AnImage> src;
            if (channels == 3) {
                src = std::make_unique<RGBImage>(w, 7, bytes.data());
            } else {
                src = std::make_unique<ByteImage>(w, 7, bytes.data());
            }
            for (int o = 0; o <= 4; ++o) {
                for (int it : {0, 1, 2}) {
                    AnImage* s = src.get();
                    EXPECT_EQ(runOp<MmxOpeningOp>(s, o, it, 1), runOp<MmxOpeningOp>(s, o, it, 0));
                    EXPECT_EQ(runOp<MmxClosingOp>(s, o, it, 1), runOp<MmxClosingOp>(s, o, it, 0));
                    EXPECT_EQ(runOp<MmxMGradientOp>(s, o, it, 1),
                              runOp<MmxMGradientOp>(s, o, it, 0));
                    EXPECT_EQ(runOp<MmxMContrastOp>(s, o, it, 1),
                              runOp<MmxMContrastOp>(s, o, it, 0));
                }
            }
        }
    }
}

// A horizontal three-pixel element erodes a one-pixel-wide vertical line to 0, and nothing is left
// for the dilation to restore. The erosion leaves only x = 6 of the run 5..7, and the dilation
// grows that back to all three pixels.
TEST(MmxCompoundMorphology, OpeningAndClosingWithHorizontalElement) {
    Bytes bytes = field(10, 10, 0);
    for (int y = 1; y <= 8; ++y) {
        bytes[y * 10 + 3] = 200;  // one-pixel-wide vertical line
    }
    for (int x = 5; x <= 7; ++x) {
        bytes[5 * 10 + x] = 200;  // horizontal run of three
    }
    ByteImage src(10, 10, bytes.data());
    const Bytes opened = runOp<MmxOpeningOp>(&src, ORIENT_HORIZONTAL, 1, 1);
    for (int y = 1; y <= 8; ++y) {
        EXPECT_EQ(opened[y * 10 + 3], 0);
    }
    for (int x = 5; x <= 7; ++x) {
        EXPECT_EQ(opened[5 * 10 + x], 200);
    }
    // Bright field with a dark one-pixel column at x = 4 on rows 1..8.
    Bytes gap = field(10, 10, 255);
    for (int y = 1; y <= 8; ++y) {
        gap[y * 10 + 4] = 0;
    }
    ByteImage bright(10, 10, gap.data());
    // Dilation fills the 0 column with 255 from its horizontal neighbours, and the erosion that
    // follows takes the minimum of rows that are all 255.
    const Bytes closed = runOp<MmxClosingOp>(&bright, ORIENT_HORIZONTAL, 2, 1);
    for (int y = 1; y <= 8; ++y) {
        EXPECT_EQ(closed[y * 10 + 4], 255) << y;
    }
}

// Opening with two iterations must equal two erosion passes followed by two dilation passes, built
// here from the separate operators.
TEST(MmxCompoundMorphology, TwoIterationsAreTwoErosionsThenTwoDilations) {
    std::mt19937 rng(11);
    Bytes bytes(15 * 9);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    ByteImage src(15, 9, bytes.data());
    MmxErosionOp erode(ORIENT_CROSS, 2, 1);
    MmxDilatationOp dilate(ORIENT_CROSS, 2, 1);
    // The erosion writes into a copy of the source rather than a new image, so the expected result
    // comes from a destination that starts with the source's values.
    std::unique_ptr<AnImage> e(src.copy());
    erode.filter(&src, e.get());
    std::unique_ptr<AnImage> expect(dilate.filter(e.get(), nullptr));
    EXPECT_EQ(runOp<MmxOpeningOp>(&src, ORIENT_CROSS, 2, 1), bytesOf(expect.get()));
}

// Diagonal gradient of a single 200 pixel: dilation gives 200 at indices 44, 55 and 66. Erosion
// gives 0 everywhere because each minimum includes a 0 neighbour. Their difference is 200 at those
// three indices and 0 elsewhere.
TEST(MmxCompoundMorphology, GradientAndContrast) {
    const Bytes one = [] {
        Bytes b = field(10, 10, 0);
        b[55] = 200;
        return b;
    }();
    ByteImage src(10, 10, one.data());
    Bytes expect = field(10, 10, 0);
    expect[44] = expect[55] = expect[66] = 200;
    EXPECT_EQ(runOp<MmxMGradientOp>(&src, ORIENT_DIAGONAL, 1, 1), expect);
    // On a constant 90 image, dilation and erosion agree at every pixel, so the gradient is 0
    // everywhere, including the border.
    ByteImage flat(10, 10, static_cast<unsigned char>(90));
    EXPECT_EQ(runOp<MmxMGradientOp>(&flat, ORIENT_CROSS, 2, 1), field(10, 10, 0));
    // Contrast of a constant image: interior kept; border 0 with one pass, kept with two.
    const Bytes c1 = runOp<MmxMContrastOp>(&flat, ORIENT_CROSS, 1, 1);
    const Bytes c2 = runOp<MmxMContrastOp>(&flat, ORIENT_CROSS, 2, 1);
    // With one pass the destination is new, so border index 0 ends at 0, while interior index 55
    // keeps 90.
    EXPECT_EQ(c1[0], 0);
    EXPECT_EQ(c1[55], 90);
    // With two passes the result starts from the source, so the border keeps 90 as well.
    EXPECT_EQ(c2, field(10, 10, 90));
    // Toggle rule on a horizontal line 40 | 100 | 150 (tie), 60 | 100 | 150, 40 | 100 | 150 ...
    const unsigned char rows[3][3] = {{50, 100, 150}, {60, 100, 150}, {40, 100, 150}};
    // Contrast moves the centre to the nearer of min and max. Row 50/100/150: both are 50 away,
    // and the tie keeps 100. Row 60/100/150: 40 beats 50, giving 60. Row 40/100/150: 50 beats 60,
    // giving 150.
    const int expected[3] = {100, 60, 150};
    for (int k = 0; k < 3; ++k) {
        // In a 3 × 3 image only the centre (1, 1), byte index 4, is interior. Its horizontal
        // neighbours come from the middle row set below.
        ByteImage line(3, 3, static_cast<unsigned char>(100));
        for (int x = 0; x < 3; ++x) {
            line.setGrey(x, 1, rows[k][x]);
        }
        EXPECT_EQ(runOp<MmxMContrastOp>(&line, ORIENT_HORIZONTAL, 1, 1)[4], expected[k]);
    }
}

// Third constructor argument false: the top-hat is source minus opening. The opening removes the
// single 200 peak, so the difference gives the source back.
TEST(MmxTopHatOp, DifferenceAndMaskModes) {
    Bytes bytes = field(10, 10, 0);
    bytes[55] = 200;
    ByteImage peak(10, 10, bytes.data());
    MmxTopHatOp opening(ORIENT_CROSS, 1, false);
    EXPECT_EQ(run(opening, &peak), bytes);
    // In mask mode, a difference of 200 falls outside the default band and maps to 0.
    opening.setMask(true);
    EXPECT_EQ(run(opening, &peak), field(10, 10, 0));  // 200 is outside (96, 164)
    // A peak of 100 gives a difference of 100, which lies inside the band, so that pixel becomes
    // 255.
    bytes[55] = 100;
    ByteImage mid(10, 10, bytes.data());
    Bytes mask = field(10, 10, 0);
    mask[55] = 255;
    EXPECT_EQ(run(opening, &mid), mask);
    // With low 200 above upper 100 no value can fall between them, so even the 100 pixel maps to
    // 0.
    opening.setThreshold(200, 100);
    EXPECT_EQ(run(opening, &mid), field(10, 10, 0));

    Bytes dark = field(10, 10, 200);
    dark[55] = 50;
    ByteImage pit(10, 10, dark.data());
    // Third argument true on a dark pit: the closing fills the pit back to 200. The result is 200
    // − 50 = 150 at the pit and 0 elsewhere.
    MmxTopHatOp closing(ORIENT_HORIZONTAL, 1, true);
    Bytes expect = field(10, 10, 0);
    expect[55] = 150;
    EXPECT_EQ(run(closing, &pit), expect);
}

// Mask mode with crack area on a colour source: pixels in the band are painted pure red, and other
// pixels keep their source colour unless background is also set.
TEST(MmxTopHatOp, ColourMarkingKeepsOrClearsOthers) {
    RGBImage src(10, 10, static_cast<unsigned char>(0));
    src.setRGB(5, 5, 0x646464);  // grey 100: inside the default band
    src.setRGB(2, 2, 0x102030);
    MmxTopHatOp op(ORIENT_CROSS, 1, false);
    op.setMask(true);
    op.setCrackArea(true);
    std::unique_ptr<AnImage> marked(op.filter(&src, nullptr));
    EXPECT_EQ(marked->channels, 3);
    // The mask result keeps three channels, and the band pixel at (5, 5) becomes 0xFF0000.
    EXPECT_EQ(marked->getRGB(5, 5) & 0xFFFFFF, 0xFF0000);
    EXPECT_EQ(marked->getRGB(2, 2) & 0xFFFFFF, 0x102030);
    op.setBackground(true);
    std::unique_ptr<AnImage> cleared(op.filter(&src, nullptr));
    // With background set, pixels outside the band are cleared to 0 instead of keeping their
    // colour.
    EXPECT_EQ(cleared->getRGB(2, 2) & 0xFFFFFF, 0);
    op.setMask(false);
    std::unique_ptr<AnImage> grey(op.filter(&src, nullptr));
    // Without mask mode, the top-hat of a colour source comes back as a one-channel image.
    EXPECT_EQ(grey->channels, 1);
}

}  // namespace
