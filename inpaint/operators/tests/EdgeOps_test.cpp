// Laplacian, compass gradient, SUSAN and mean shift: the worked values, borders and the
// destinations each operator chooses.
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/model/tests/support/OddChannelImage.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/point/IMeanShiftOp.h"
#include "inpaint/model/images/IntegerImage.h"
#include "inpaint/operators/point/LaplacianOp.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/operators/point/SobelOp.h"
#include "inpaint/operators/point/SusanFilter.h"

namespace {

// A single spike of 100 tests the signed and absolute Laplacian and which image each one writes.
// The signed result is -4 x 100 at the spike and +100 at each of its four edge neighbours, while a
// diagonal neighbour stays 0.
TEST(LaplacianOp, PointResponseAndTheOutputImages) {
    ByteImage src(11, 11);
    src.set(5, 5, 100);
    LaplacianOp signedOp(false);
    ByteImage given(11, 11, 3);
    std::unique_ptr<AnImage> l(signedOp.filter(&src, &given));  // dst is ignored
    ASSERT_NE(l.get(), &given);
    EXPECT_EQ(l->bytesPerPixel, 4);
    EXPECT_EQ(l->getGrey(5, 5), -400);
    EXPECT_EQ(l->getGrey(4, 5), 100);
    EXPECT_EQ(l->getGrey(5, 6), 100);
    EXPECT_EQ(l->getGrey(6, 6), 0);
    // The given image still holds its fill of 3, so the signed filter wrote nothing into it.
    EXPECT_EQ(given.getGrey(5, 5), 3);
    LaplacianOp absOp(true);
    std::unique_ptr<AnImage> a(absOp.filter(&src, nullptr));
    EXPECT_EQ(a->bytesPerPixel, 1);
    EXPECT_EQ(a->getGrey(5, 5), 144);  // 400 keeps its low 8 bits
    // With a destination given, the absolute filter returns a four-byte image that keeps the full
    // 400 instead of the byte-cut 144.
    std::unique_ptr<AnImage> ai(absOp.filter(&src, &given));
    EXPECT_EQ(ai->bytesPerPixel, 4);
    EXPECT_EQ(ai->getGrey(5, 5), 400);
}

// The source steps from 0 to 255 between columns 9 and 10, so only windows that straddle the step
// respond.
TEST(SobelOp, VerticalStepAndBorders) {
    ByteImage src(20, 8);
    for (int x = 10; x < 20; ++x) {
        for (int y = 0; y < 8; ++y) {
            src.set(x, y, 255);
        }
    }
    SobelOp plain(false);
    std::unique_ptr<AnImage> t(plain.filter(&src, nullptr));
    for (int x : {9, 10}) {
        EXPECT_EQ(t->getGrey(x, 4), 1785) << x;  // 765 + 2 x 510
    }
    // At x 8 the window covers columns 7 to 9, all of them zero, so there is no response.
    EXPECT_EQ(t->getGrey(8, 4), 0);
    // The outer rows and columns stay 0 on both sides of the step, even column 19 inside the
    // bright half.
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(t->getGrey(0, y), 0);
        EXPECT_EQ(t->getGrey(19, y), 0);
    }
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(t->getGrey(x, 0), 0);
        EXPECT_EQ(t->getGrey(x, 7), 0);
    }
    SobelOp scaled(true);
    std::unique_ptr<AnImage> s(scaled.filter(&src, nullptr));
    EXPECT_EQ(s->bytesPerPixel, 1);
    EXPECT_EQ(s->getGrey(9, 4), 190);  // 446 in a byte copy
    // With a destination given, the scaled response is not cut to a byte and keeps 446.
    std::unique_ptr<AnImage> si(scaled.filter(&src, &src));
    EXPECT_EQ(si->getGrey(10, 4), 446);
}

TEST(SusanFilter, FlatAndTooSmallImages) {
    ByteImage flat(15, 12, 80);
    SusanFilter op(3, 10.0, 30.0);
    std::unique_ptr<AnImage> out(op.filter(&flat, nullptr));
    EXPECT_EQ(out->getGrey(6, 6), 0);  // area 49 everywhere, response 0
    ByteImage tiny(7, 7, 5);
    // A 7 x 7 image is too small for this filter, so it hands back the given destination and every
    // grey stays 5.
    SusanFilter wide(10.0, 37.0);
    EXPECT_EQ(wide.filter(&tiny, &tiny), &tiny);
    for (int x = 0; x < 7; ++x) {
        for (int y = 0; y < 7; ++y) {
            EXPECT_EQ(tiny.getGrey(x, y), 5);
        }
    }
}

TEST(SusanFilter, ResponseOfAnAreaOfTwenty) {
    // 21 x 21 image, window 7 x 7 around (10, 10): 20 pixels share the centre's grey.
    ByteImage src(21, 21, 200);
    src.set(10, 10, 10);
    // The count starts at 1 for the centre, so the loop marks 19 more window pixels in column
    // order until 20 share grey 10.
    int similar = 1;
    for (int i = 7; i <= 13; ++i) {
        for (int j = 7; j <= 13; ++j) {
            if (similar < 20 && !(i == 10 && j == 10)) {
                src.set(i, j, 10);
                ++similar;
            }
        }
    }
    // Recounting the window confirms that exactly 20 of its 49 pixels hold grey 10 before the
    // filter runs.
    int area = 0;
    for (int i = 7; i <= 13; ++i) {
        for (int j = 7; j <= 13; ++j) {
            area += src.getGrey(i, j) == 10;
        }
    }
    ASSERT_EQ(area, 20);
    SusanFilter op(3, 5.0, 37.0);
    std::unique_ptr<AnImage> out(op.filter(&src, nullptr));
    EXPECT_EQ(op.getResponse(10, 10), 166);
    EXPECT_EQ(out->getGrey(10, 10), 89);
    EXPECT_FALSE(op.isCorner(0, 0));  // the centroids are zero, not garbage
    // distance2 squares and sums its offsets: 2 x 2 + 1 x 1 = 5.
    EXPECT_DOUBLE_EQ(op.distance2(2, 1), 5.0);
}

TEST(IMeanShiftOp, ConstantImagesAndZeroIterations) {
    ByteImage flat(6, 5, 77);
    // A constant image, grey or colour, comes back with its values unchanged.
    IMeanShiftOp op(2.0f, 10.0f, 5);
    std::unique_ptr<AnImage> out(op.filter(&flat, nullptr));
    EXPECT_EQ(out->getGrey(3, 2), 77);
    RGBImage colour(4, 4, 10, 200, 30);
    std::unique_ptr<AnImage> c(op.filter(&colour, nullptr));
    EXPECT_EQ(c->getRed(1, 1), 10);
    EXPECT_EQ(c->getGreen(1, 1), 200);
    ByteImage noisy(6, 6);
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 6; ++y) {
            noisy.set(x, y, (x * 53 + y * 29) % 60);
        }
    }
    // With zero iterations, every pixel keeps its starting grey.
    IMeanShiftOp still(3.0f, 100.0f, 0);
    std::unique_ptr<AnImage> same(still.filter(&noisy, nullptr));
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 6; ++y) {
            EXPECT_EQ(same->getGrey(x, y), noisy.getGrey(x, y));
        }
    }
    IMeanShiftOp smooth(3.0f, 100.0f, 20);  // the whole image in range: the mean of all
    std::unique_ptr<AnImage> mean(smooth.filter(&noisy, nullptr));
    EXPECT_NEAR(mean->getGrey(2, 2), 29, 2);
}

TEST(IMeanShiftOp, EmptyWindowStopsThePoint) {
    IMeanShiftOp op(1.0f, 5.0f, 10);
    ByteImage image(3, 3, 100);
    MsGreyPoint current{1.0f, 1.0f, 10.0f};  // no pixel within 5 of grey 10
    MsGreyPoint next{};
    // No pixel lies within 5 of grey 10, so greyWindow returns false and next takes current's grey
    // and position.
    EXPECT_FALSE(op.greyWindow(&image, next, current));
    EXPECT_EQ(next.grey, 10.0f);
    EXPECT_EQ(next.x, 1.0f);
    // For the OddChannelImage the filter hands back the given destination and does not overwrite
    // its grey of 1.
    OddChannelImage odd(3, 3, 2);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            odd.set(x, y, 50);
        }
    }
    ByteImage given(3, 3, 1);
    EXPECT_EQ(op.filter(&odd, &given), &given);
    EXPECT_EQ(given.getGrey(1, 1), 1);
}

TEST(IMeanShiftOp, OneChannelInRangeIsEnough) {
    RGBImage image(3, 3);
    image.setRed(0, 0, 200);  // its green and blue are still within range of the point
    IMeanShiftOp op(2.0f, 5.0f, 10);
    Ms3ChannelPoint current{1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    Ms3ChannelPoint next{};
    // The spatial range of 2 around (1, 1) covers all nine pixels, and one channel in range admits
    // a pixel. All nine therefore count, and the red mean is 200 / 9.
    EXPECT_TRUE(op.rgbWindow(&image, next, current));
    EXPECT_FLOAT_EQ(next.red, 200.0f * (1.0f / 9));
    EXPECT_FLOAT_EQ(next.x, 1.0f);
}

}  // namespace
