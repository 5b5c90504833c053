// The element top-hat's band, mask and marking, and the operators driven by a classifier
// (a fake one that names objects by a rule).
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/model/tests/support/OddChannelImage.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/point/ClassifierOps.h"
#include "inpaint/operators/morphology/ITopHatOp.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/elements/SEShapes.h"

namespace {

// Bright single pixels of the given values on black: the opening removes them, t = value.
template <class Image = ByteImage>
std::unique_ptr<Image> dots(const std::vector<int>& values) {
    // The image is 4n+3 wide and 7 high, and dot k sits at (4k+3, 3). Three pixels separate
    // neighbouring dots, so a 1x1 rectangle element opens each dot away separately.
    auto image = std::make_unique<Image>(4 * int(values.size()) + 3, 7);
    for (size_t k = 0; k < values.size(); ++k) {
        image->setGrey(4 * int(k) + 3, 3, values[k]);
    }
    return image;
}

// Must repeat the placement formula used in dots, or the tests read the wrong pixels.
int dotX(int k) {
    return 4 * k + 3;
}

// The constructor's thresholds are 96 and 164. The plain top-hat keeps the value, so dot 1 reads
// 97. In mask mode only 97 and 163 lie strictly inside the band and become 255, while 96 and 164
// stay 0. Low 200 with high 100 selects nothing.
TEST(ITopHatOp, BandBoundsAreExclusive) {
    auto src = dots({96, 97, 163, 164});
    RectangleSE element(1, 1);
    ITopHatOp op(&element, 1, false);
    EXPECT_EQ(op.getLowThreshold(), 96);
    EXPECT_EQ(op.getUpperThreshold(), 164);
    std::unique_ptr<AnImage> t(op.filter(src.get(), nullptr));
    EXPECT_EQ(t->getGrey(dotX(1), 3), 97);
    op.setMask(true);
    std::unique_ptr<AnImage> mask(op.filter(src.get(), nullptr));
    const int expected[4] = {0, 255, 255, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mask->getGrey(dotX(k), 3), expected[k]) << k;
    }
    EXPECT_EQ(mask->getGrey(0, 0), 0);
    op.setThreshold(200, 100);  // no order check: an empty band
    std::unique_ptr<AnImage> none(op.filter(src.get(), nullptr));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(none->getGrey(dotX(k), 3), 0);
    }
}

// With closing selected, a single 80 pixel in a 200 field gives 200 - 80 = 120 there and 0
// elsewhere. The element is set after construction and deleted by the test itself.
TEST(ITopHatOp, ClosingFindsDarkDetails) {
    ByteImage src(9, 9, 200);
    src.set(4, 4, 80);
    auto* element = new RectangleSE(1, 1);
    ITopHatOp op(2, true);
    op.setStructuredElement(element);
    std::unique_ptr<AnImage> t(op.filter(&src, nullptr));
    EXPECT_EQ(t->getGrey(4, 4), 120);
    EXPECT_EQ(t->getGrey(2, 2), 0);
    delete element;
}

// Without a mask, an RGB source yields a one-channel image of the same width. In crack-area mask
// mode, the in-band dot (120) is painted red and the out-of-band dot (50, below 96) keeps its
// colour. With background mode and no crack area, only the out-of-band pixels are written.
TEST(ITopHatOp, MaskModesOnColourAndGreyDestinations) {
    auto src = dots<RGBImage>({50, 120});
    for (int x = 0; x < src->width; ++x) {
        src->setBlue(x, 6, 77);  // a marker the mask must keep where it writes nothing
    }
    RectangleSE element(1, 1);
    ITopHatOp op(&element, 1, false);
    std::unique_ptr<AnImage> grey(op.filter(src.get(), nullptr));
    EXPECT_EQ(grey->channels, 1);
    EXPECT_EQ(grey->width, src->width);

    op.setMask(true);
    op.setCrackArea(true);
    std::unique_ptr<AnImage> marked(op.filter(src.get(), nullptr));
    ASSERT_EQ(marked->channels, 3);
    EXPECT_EQ(marked->getRGB(dotX(1), 3) & 0xFFFFFF, 0xFF0000);
    EXPECT_EQ(marked->getRGB(dotX(0), 3), src->getRGB(dotX(0), 3));
    EXPECT_EQ(marked->getBlue(1, 6), 77);

    ByteImage greyDst(src->width, src->height, 9);
    op.filter(src.get(), &greyDst);
    EXPECT_EQ(greyDst.getGrey(dotX(1), 3), 0);  // 255, 0, 0 into one byte
    EXPECT_EQ(greyDst.getGrey(dotX(0), 3), 9);

    op.setBackground(true);
    op.setCrackArea(false);
    ByteImage kept(src->width, src->height, 9);
    op.filter(src.get(), &kept);
    EXPECT_EQ(kept.getGrey(dotX(1), 3), 9);  // inside: not written
    EXPECT_EQ(kept.getGrey(dotX(0), 3), 0);
}

// Without an element the opening equals the image, so t is 0 everywhere on a flat 120 field. In
// mask mode with crack area set, nothing is marked and 120 remains. Without crack area, the output
// is 0.
TEST(ITopHatOp, FlatImageAndNoElement) {
    ByteImage flat(6, 6, 120);
    ITopHatOp bare(1, false);  // no element: the opening is the image itself
    std::unique_ptr<AnImage> t(bare.filter(&flat, nullptr));
    EXPECT_EQ(t->getGrey(3, 3), 0);
    bare.setMask(true);
    bare.setCrackArea(true);
    std::unique_ptr<AnImage> unchanged(bare.filter(&flat, nullptr));
    EXPECT_EQ(unchanged->getGrey(3, 3), 120);
    bare.setCrackArea(false);
    std::unique_ptr<AnImage> black(bare.filter(&flat, nullptr));
    EXPECT_EQ(black->getGrey(3, 3), 0);
}

// Object 0 for dark values, 1 for bright, 2 for blue-dominant colours when three objects.
class RuleClassifier : public BiPartitionBayesClassifier {
  public:
    // The grey overload splits at 100. The colour overload returns 2 when three objects are
    // enabled and blue exceeds red by more than 50; otherwise it splits the channel mean at 100.
    // Separate counters show which overload an operator calls.
    explicit RuleClassifier(bool three = false) : BiPartitionBayesClassifier(3), three(three) {}
    int objectName(double v) override {
        ++greyCalls;
        return v < 100 ? 0 : 1;
    }
    int objectName(RealVector& v) override {
        ++colourCalls;
        if (three && v.data[2] > v.data[0] + 50) {
            return 2;
        }
        return (v.data[0] + v.data[1] + v.data[2]) / 3 < 100 ? 0 : 1;
    }
    bool three;
    int greyCalls = 0;
    int colourCalls = 0;
};

// The value is 30x + y on an 8x4 image. For example, column 3 holds 90..93 (object 0) and column 4
// holds 120..123 (object 1).
std::unique_ptr<ByteImage> greyRamp() {
    auto image = std::make_unique<ByteImage>(8, 4);
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 4; ++y) {
            image->set(x, y, 30 * x + y);
        }
    }
    return image;
}

// IObjectPassFilter classifies each of the 8*4 = 32 pixels through the colour overload and zeroes
// object 0: 61 becomes 0 and 151 is kept. IMultiObjectPassFilter uses the grey overload on a grey
// image. On colour it keeps 250,100,100 (mean 150) and zeroes 0x101010.
TEST(ClassifierOps, PassFiltersBlackOutObjectZero) {
    auto src = greyRamp();
    RuleClassifier c;
    IObjectPassFilter pass(&c);
    std::unique_ptr<AnImage> a(pass.filter(src.get(), nullptr));
    EXPECT_EQ(c.colourCalls, 32);  // a grey image is classified by (g, g, g)
    EXPECT_EQ(c.greyCalls, 0);
    EXPECT_EQ(a->getGrey(2, 1), 0);
    EXPECT_EQ(a->getGrey(5, 1), 151);
    IMultiObjectPassFilter multi(&c);
    std::unique_ptr<AnImage> b(multi.filter(src.get(), nullptr));
    EXPECT_EQ(c.greyCalls, 32);
    EXPECT_EQ(b->getGrey(3, 0), 0);
    EXPECT_EQ(b->getGrey(4, 0), 120);
    RGBImage colour(2, 2, 250, 100, 100);
    colour.setRGB(1, 1, 0x101010);
    std::unique_ptr<AnImage> d(multi.filter(&colour, nullptr));
    EXPECT_EQ(d->getRGB(1, 1) & 0xFFFFFF, 0);
    EXPECT_EQ(d->getRGB(0, 0) & 0xFFFFFF, 0xFA6464);
}

// The label image has one channel holding the object index 0, 1 or 2. The two-class op writes 255
// for object 1 and 0 for every other object into the given destination, which it returns.
TEST(ClassifierOps, LabelImages) {
    RGBImage src(3, 1);
    src.setRGB(0, 0, 0x101010);  // 0
    src.setRGB(1, 0, 0xC8C8C8);  // 1
    src.setRGB(2, 0, 0x0000FF);  // 2 (blue)
    RuleClassifier c(true);
    IPixelLabellingOp labels(&c);
    std::unique_ptr<AnImage> l(labels.filter(&src, nullptr));
    EXPECT_EQ(l->channels, 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(l->getGrey(x, 0), x);
    }
    IPixel2ClassLabellingOp two(&c, 1, 255);
    ByteImage given(3, 1, 7);
    EXPECT_EQ(two.filter(&src, &given), &given);
    EXPECT_EQ(given.getGrey(0, 0), 0);
    EXPECT_EQ(given.getGrey(1, 0), 255);
    EXPECT_EQ(given.getGrey(2, 0), 0);
}

// On a two-channel image, the multi-object filter copies values (10 stays 10), labelling leaves
// the given destination at 5, and the two-class op gives 0, all without calling the classifier.
// Only the pass filter classifies, and a mean of 10 blacks the pixel out.
TEST(ClassifierOps, OddChannelImages) {
    OddChannelImage src(3, 3, 2);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            src.set(x, y, 10);
        }
    }
    RuleClassifier c;
    IMultiObjectPassFilter multi(&c);
    std::unique_ptr<AnImage> copy(multi.filter(&src, nullptr));
    EXPECT_EQ(copy->getGrey(1, 1), 10);
    IPixelLabellingOp labels(&c);
    ByteImage given(3, 3, 5);
    labels.filter(&src, &given);
    EXPECT_EQ(given.getGrey(1, 1), 5);
    IPixel2ClassLabellingOp two(&c, 0, 255);
    std::unique_ptr<AnImage> zero(two.filter(&src, nullptr));
    EXPECT_EQ(zero->getGrey(1, 1), 0);
    EXPECT_EQ(c.greyCalls + c.colourCalls, 0);
    IObjectPassFilter pass(&c);  // reads any image through the colour accessors
    std::unique_ptr<AnImage> black(pass.filter(&src, nullptr));
    EXPECT_EQ(black->getGrey(1, 1), 0);
}

}  // namespace
