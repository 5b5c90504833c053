// Region growing and shrinking of one value or colour, and the structuring-element
// operators: worked cases, element ownership (run under asan), and the inputs they leave
// alone.
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/model/tests/support/OddChannelImage.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/morphology/IMorphologicalOp.h"
#include "inpaint/operators/morphology/ISimpleMorphologicalOp.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/elements/SEShapes.h"

namespace {

// Writes v to every pixel through set, so it also works for images with unusual channel counts.
void fill(AnImage& image, int v) {
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            image.set(x, y, v);
        }
    }
}

// Counts pixels whose grey value equals v.
int countValue(AnImage& image, int v) {
    int n = 0;
    for (int x = 0; x < image.width; ++x) {
        for (int y = 0; y < image.height; ++y) {
            n += image.getGrey(x, y) == v;
        }
    }
    return n;
}

// Growing one 255 pixel: one pass from the centre gives a plus of 5 pixels, and two passes a
// diamond of 1 + 4 + 8 = 13. From x = 0, one pass adds only (1, 5), so pixels on the image edge
// are not written. Three passes add 3, then 5, more: 1 + 1 + 3 + 5 = 10.
TEST(ISimpleDilatationOp, PlusThenDiamondAndBorderPixelsStay) {
    struct Case {
        int passes;
        int x;
        int expected;
    };
    for (const Case k : {Case{1, 5, 5}, Case{2, 5, 13}, Case{1, 0, 2}, Case{3, 0, 1 + 1 + 3 + 5}}) {
        ByteImage src(11, 11);
        src.set(k.x, 5, 255);
        ISimpleDilatationOp op(k.passes, 255, 0, 0, 0);
        std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
        EXPECT_EQ(countValue(*out, 255), k.expected) << k.passes << " passes from x " << k.x;
        if (k.x == 0 && k.passes == 1) {
            EXPECT_EQ(out->getGrey(1, 5), 255);
            EXPECT_EQ(out->getGrey(0, 4), 0);
        }
    }
}

// One pass shrinks a 3 × 3 block of 255 to its centre (4, 4). In the restoring form, pixels
// removed from the block take the value of the set source, e.g. 10 * 3 + 3 = 33 at (3, 3).
TEST(ISimpleErosionOp, BlockShrinksToItsCentreOrBackToTheSource) {
    ByteImage block(9, 9);
    ByteImage source(9, 9);
    for (int x = 3; x <= 5; ++x) {
        for (int y = 3; y <= 5; ++y) {
            block.set(x, y, 255);
            source.set(x, y, 10 * x + y);
        }
    }
    ISimpleErosionOp plain(false, 1, 255, 0, 0, 0);
    std::unique_ptr<AnImage> a(plain.filter(&block, nullptr));
    EXPECT_EQ(countValue(*a, 255), 1);
    EXPECT_EQ(a->getGrey(4, 4), 255);
    ISimpleErosionOp restoring(true, 1, 255, 0, 0, 0);
    restoring.setSource(&source);
    ByteImage given(9, 9, 7);
    EXPECT_EQ(restoring.filter(&block, &given), &given);
    EXPECT_EQ(given.getGrey(3, 3), 33);
    EXPECT_EQ(given.getGrey(5, 4), 54);
    EXPECT_EQ(given.getGrey(4, 4), 255);
    EXPECT_EQ(given.getGrey(0, 0), 0);  // the given destination first took the source
}

// Closing a 5 × 5 block of 200 with a 50 hole at (5, 5). Dilation grows the block by one pixel
// into the ring x, y = 2..8 and fills the hole. Erosion shrinks it back, and in restoring mode the
// ring takes its source values again, leaving exactly 25 pixels at 200. Background values 20 + x +
// y never reach 200.
TEST(ISimpleClosingOp, FillsAOnePixelHoleAndGivesTheRingBack) {
    ByteImage src(11, 11);
    for (int x = 0; x < 11; ++x) {
        for (int y = 0; y < 11; ++y) {
            src.set(x, y, 20 + x + y);
        }
    }
    for (int x = 3; x <= 7; ++x) {
        for (int y = 3; y <= 7; ++y) {
            src.set(x, y, 200);
        }
    }
    src.set(5, 5, 50);  // the hole
    ISimpleClosingOp closing(true, 1, 200, 0, 0, 0);
    std::unique_ptr<AnImage> out(closing.filter(&src, nullptr));
    EXPECT_EQ(out->getGrey(5, 5), 200);
    EXPECT_EQ(out->getGrey(2, 5), src.getGrey(2, 5));  // ring pixel restored
    EXPECT_EQ(out->getGrey(3, 5), 200);
    EXPECT_EQ(countValue(*out, 200), 25);
    // (4, 4) has all four direct neighbours at 200, so it survives the erosion of the opening.
    ISimpleOpeningOp opening(false, 1, 200, 0, 0, 0);
    std::unique_ptr<AnImage> opened(opening.filter(&src, nullptr));
    EXPECT_EQ(opened->getGrey(4, 4), 200);
}

// Region membership compares every channel. (4, 3) is (255, 0, 1) rather than pure red, so it is
// grown over as a neighbour of (3, 3). (5, 3) touches only that non-member and stays 0.
TEST(ISimpleRegionOps, ColoursMustMatchInEveryChannel) {
    RGBImage src(7, 7);
    src.setRed(3, 3, 255);
    src.setRed(4, 3, 255);
    src.setBlue(4, 3, 1);  // (255, 0, 1): another colour
    ISimpleDilatationOp op(1, 0, 255, 0, 0);
    std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
    EXPECT_EQ(out->getRGB(4, 3) & 0xFFFFFF, 0xFF0000);  // grown over (255, 0, 1)
    EXPECT_EQ(out->getRGB(3, 2) & 0xFFFFFF, 0xFF0000);
    EXPECT_EQ(out->getRGB(5, 3) & 0xFFFFFF, 0);  // next to (255, 0, 1) only
}

// For a two-channel source, erosion returns the given destination holding a copy of the source, so
// (2, 2) keeps 255.
TEST(ISimpleRegionOps, OddChannelImagesComeBackAsACopy) {
    OddChannelImage src(5, 5, 2);
    fill(src, 255);
    OddChannelImage given(5, 5, 2);
    ISimpleErosionOp op(false, 1, 255, 0, 0, 0);
    EXPECT_EQ(op.filter(&src, &given), &given);
    EXPECT_EQ(given.getGrey(2, 2), 255);
}

// Field of 10 with one pixel set to v.
std::unique_ptr<ByteImage> dot(int w, int h, int x, int y, int v) {
    auto image = std::make_unique<ByteImage>(w, h, 10);
    image->set(x, y, v);
    return image;
}

// The eight-connected element has no member at the origin, so the dot's own pixel takes the
// maximum of its neighbours, 10. Its eight neighbours get 200, and (5, 3), two steps away, stays
// 10.
TEST(IDilatationOp, EightConnectedElementLeavesTheOriginOut) {
    auto src = dot(7, 7, 3, 3, 200);
    EightConnectedSE element;
    IDilatationOp op;
    op.setStructuredElement(&element);
    std::unique_ptr<AnImage> out(op.filter(src.get(), nullptr));
    EXPECT_EQ(out->getGrey(3, 3), 10);
    EXPECT_EQ(out->getGrey(2, 2), 200);
    EXPECT_EQ(out->getGrey(4, 3), 200);
    EXPECT_EQ(out->getGrey(5, 3), 10);
}

// A three-wide horizontal maximum on row 1. At x = 0 only 40 and 90 fall inside the image, giving
// 90. At x = 4, max(70, 10) is 70. The interior follows the same rule, e.g. x = 2 gives max(90,
// 20, 70) = 90.
TEST(IDilatationOp, HorizontalLineAtTheBorder) {
    ByteImage src(5, 2);
    const int row[5] = {40, 90, 20, 70, 10};
    for (int x = 0; x < 5; ++x) {
        src.set(x, 1, row[x]);
    }
    HLineSE line(1, 0, 3, 1);
    IDilatationOp op;
    op.setStructuredElement(&line);
    std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
    const int expected[5] = {90, 90, 90, 70, 70};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(out->getGrey(x, 1), expected[x]) << x;
    }
}

// Each pass spreads the minimum 5 one pixel to each side, so two passes cover x = 2..6.
TEST(IErosionOp, TwoIterationsApplyTheMinimumTwice) {
    ByteImage src(9, 1);
    for (int x = 0; x < 9; ++x) {
        src.set(x, 0, 100);
    }
    src.set(4, 0, 5);
    IErosionOp op;
    op.setStructuredElement(new HLineSE(1, 0, 3, 1));
    op.setIterations(2);
    std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(out->getGrey(x, 0), x >= 2 && x <= 6 ? 5 : 100) << x;
    }
    // With zero iterations the result keeps the source values.
    op.setIterations(0);
    std::unique_ptr<AnImage> none(op.filter(&src, nullptr));
    EXPECT_EQ(none->getGrey(3, 0), 100);
}

// Four-connected contrast at the centre of a 100 field. For 90/120 the minimum is nearer (10 <
// 20). For 80/110 the maximum is nearer (10 < 20). For 90/110, a tie, the pixel keeps 100.
TEST(IMContrastOp, MovesToTheNearerExtreme) {
    struct Case {
        int lo, hi, expected;
    };
    for (const Case k : {Case{90, 120, 90}, Case{80, 110, 110}, Case{90, 110, 100}}) {
        ByteImage src(3, 3, 100);
        src.set(0, 1, k.lo);
        src.set(1, 0, k.lo);
        src.set(2, 1, k.hi);
        src.set(1, 2, k.hi);
        FourConnectedSE element;
        IMContrastOp op(&element, 1);
        std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
        EXPECT_EQ(out->getGrey(1, 1), k.expected) << k.lo << " " << k.hi;
    }
}

// Without an element the result copies the source. With an element that has no members, each pixel
// keeps its own value. With a member that never lands inside the image, erosion changes nothing.
TEST(ElementOps, WithoutElementOrMembersNothingChanges) {
    auto src = dot(6, 6, 2, 2, 99);
    IDilatationOp dilation;
    std::unique_ptr<AnImage> a(dilation.filter(src.get(), nullptr));
    EXPECT_EQ(a->getGrey(2, 2), 99);
    EXPECT_EQ(a->getGrey(2, 3), 10);
    StructuredElement empty(0, 0, 3, 3);  // no member
    dilation.setStructuredElement(&empty);
    ByteImage given(6, 6, 1);
    dilation.filter(src.get(), &given);
    EXPECT_EQ(given.getGrey(2, 2), 99);  // each pixel keeps its own value
    // A member that never falls inside the image.
    StructuredElement far(0, 0, 1, 1);
    far.setData(-40, 0, far.mask->copy());
    far.mask->set(0, 0, 1);
    IErosionOp erosion;
    erosion.setStructuredElement(far.copy());
    std::unique_ptr<AnImage> b(erosion.filter(src.get(), nullptr));
    EXPECT_EQ(b->getGrey(2, 2), 99);
    EXPECT_EQ(b->getGrey(5, 5), 10);
}

// The unique_ptrs in the inner block free element and replacement at its end, after opening and
// closing have been destroyed.
TEST(ElementOps, OwnershipOfTheElements) {
    auto src = dot(8, 8, 4, 4, 200);
    IErosionOp erosion;
    auto* owned = new RectangleSE(1, 1);
    erosion.setStructuredElement(owned);
    erosion.setStructuredElement(owned);  // given again: kept, not destroyed
    erosion.setStructuredElement(new CircleSE(1));
    std::unique_ptr<AnImage> e(erosion.filter(src.get(), nullptr));
    {
        auto element = std::make_unique<RectangleSE>(1, 1);
        IOpeningOp opening(element.get(), 2);
        IClosingOp closing(element.get(), 1);
        auto replacement = std::make_unique<CircleSE>(2);
        closing.setStructuredElement(replacement.get());
        std::unique_ptr<AnImage> o(opening.filter(src.get(), nullptr));
        std::unique_ptr<AnImage> c(closing.filter(src.get(), nullptr));
        // The bright dot is one pixel wide, so opening with a radius-1 rectangle erodes it away
        // and gives back background 10.
        EXPECT_EQ(o->getGrey(4, 4), 10);  // the bright dot is narrower than the element
    }
    RectangleSE still(1, 1);
    // Radius 1 gives a width of 2 · 1 + 1 = 3.
    EXPECT_EQ(still.width, 3);
}

// On a four-channel source, contrast returns the given destination untouched (still 5), and
// dilation with no destination returns a copy of the source (30).
TEST(ElementOps, OddChannelImagesAreNotFiltered) {
    OddChannelImage src(4, 4, 4);
    fill(src, 30);
    RectangleSE element(1, 1);
    IMContrastOp contrast(&element, 1);
    OddChannelImage given(4, 4, 4);
    fill(given, 5);
    EXPECT_EQ(contrast.filter(&src, &given), &given);
    EXPECT_EQ(given.getGrey(1, 1), 5);
    IDilatationOp dilation;
    dilation.setStructuredElement(&element);
    std::unique_ptr<AnImage> copy(dilation.filter(&src, nullptr));
    EXPECT_EQ(copy->getGrey(1, 1), 30);
}

}  // namespace
