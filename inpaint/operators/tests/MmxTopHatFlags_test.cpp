// Top-hat mask mode: every combination of background and crackArea on a colour and a grey
// source, the open band edges, and the element the first constructor starts with.
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/morphology/MmxTopHatOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// A field of 20 with two isolated bright pixels; the cross opening removes both, so t is
// 100 at (5, 5) (inside the default band 96..164), 200 at (2, 7) (outside) and 0 elsewhere.
template <class Image>
std::unique_ptr<AnImage> twoSpots() {
    auto image = std::make_unique<Image>(10, 10);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 10; ++y) {
            image->setGrey(x, y, 20);
        }
    }
    image->setGrey(5, 5, 120);
    image->setGrey(2, 7, 220);
    return image;
}

struct FlagCase {
    bool background;
    bool crackArea;
    int band;   // pixel (5, 5) of a colour source, 0xRRGGBB
    int out;    // pixel (2, 7)
    int field;  // every other pixel
    int greyBand;
};

TEST(MmxTopHatFlags, MaskTableOnColourAndGreySources) {
    const FlagCase cases[] = {
        {false, false, 0xFFFFFF, 0x000000, 0x000000, 255},
        {true, false, 0x787878, 0x000000, 0x000000, 120},  // band pixels are not written
        {false, true, 0xFF0000, 0xDCDCDC, 0x141414, 0},    // others keep the source
        {true, true, 0xFF0000, 0x000000, 0x000000, 0},     // a mark on one channel ends at 0
    };
    const auto colour = twoSpots<RGBImage>();
    const auto grey = twoSpots<ByteImage>();
    for (const FlagCase& c : cases) {
        MmxTopHatOp op(ORIENT_CROSS, 1, false);
        op.setMask(true);
        op.setBackground(c.background);
        op.setCrackArea(c.crackArea);
        std::unique_ptr<AnImage> out(op.filter(colour.get(), nullptr));
        ASSERT_EQ(out->channels, 3);
        const auto rgb = [&](int x, int y) { return out->getRGB(x, y) & 0xFFFFFF; };
        EXPECT_EQ(rgb(5, 5), c.band) << c.background << c.crackArea;
        EXPECT_EQ(rgb(2, 7), c.out) << c.background << c.crackArea;
        EXPECT_EQ(rgb(0, 0), c.field) << c.background << c.crackArea;
        EXPECT_EQ(rgb(8, 3), c.field) << c.background << c.crackArea;
        std::unique_ptr<AnImage> g(op.filter(grey.get(), nullptr));
        ASSERT_EQ(g->channels, 1);
        EXPECT_EQ(g->getGrey(5, 5), c.greyBand) << c.background << c.crackArea;
    }
}

TEST(MmxTopHatFlags, BandBoundsAreExclusive) {
    const auto grey = twoSpots<ByteImage>();
    MmxTopHatOp op(ORIENT_CROSS, 1, false);
    op.setMask(true);
    const struct {
        int low, upper, atSpot;
    } bands[] = {{99, 101, 255}, {100, 164, 0}, {50, 100, 0}, {99, 200, 255}, {199, 201, 0}};
    for (const auto& b : bands) {
        op.setThreshold(b.low, b.upper);
        EXPECT_EQ(op.getLowThreshold(), b.low);
        EXPECT_EQ(op.getUpperThreshold(), b.upper);
        std::unique_ptr<AnImage> out(op.filter(grey.get(), nullptr));
        EXPECT_EQ(out->getGrey(5, 5), b.atSpot) << b.low << ".." << b.upper;
        EXPECT_EQ(out->getGrey(2, 7), b.low == 199 ? 255 : 0) << b.low << ".." << b.upper;
    }
}

TEST(MmxTopHatFlags, FirstConstructorUsesTheDiagonalUntilSet) {
    // A horizontal run of three survives a horizontal opening but not a diagonal one.
    ByteImage run(10, 10);
    for (int x = 4; x <= 6; ++x) {
        run.setGrey(x, 5, 100);
    }
    MmxTopHatOp op(1, false);
    std::unique_ptr<AnImage> diagonal(op.filter(&run, nullptr));
    for (int x = 3; x <= 7; ++x) {
        EXPECT_EQ(diagonal->getGrey(x, 5), run.getGrey(x, 5)) << x;
    }
    op.setStructuredElement(ORIENT_HORIZONTAL);
    std::unique_ptr<AnImage> horizontal(op.filter(&run, nullptr));
    for (int x = 3; x <= 7; ++x) {
        EXPECT_EQ(horizontal->getGrey(x, 5), 0) << x;
    }
}

}  // namespace
