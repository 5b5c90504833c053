/*
 * Checks the red-black wavelet operator and the pyramidal AOS restoration on seeded noise planes
 * and on hand-set values. The wavelet tests check three things: the transform round-trips, the
 * forward-only output has the expected size and level count, and hard and soft thresholding of the
 * detail coefficients compare correctly against the plain coefficients. The pyramid tests check
 * how many levels a size yields and rebuild a two-level run by hand from a blur, a halving, two
 * restorations and the interpolation. They also pin the interpolation's values on a 2x2-to-4x4
 * case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/smoothing/RPyramidalAosOp.h"
#include "inpaint/pde/smoothing/RRedBlackWvltOp.h"

namespace {

TEST(RedBlackWavelet, ForwardThenBackwardReturnsTheInput) {
    auto in = noisePlane(300, 200, 0, 255, 11);
    // Reconstruction must hold for every level count tried, including 99, far above the 8 levels
    // the next test finds for a plane of this size.
    for (int levels : {0, 2, 99}) {
        RRedBlackWvltOp op(false, levels);
        std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
        for (long i = 0; i < in->sampleCount(); ++i)
            ASSERT_NEAR(out->data[i], in->data[i], 1e-9) << levels;
    }
    // A threshold of 0 under either rule must also leave the round trip exact.
    RRedBlackWvltOp zero(false, 0, false, 0.0), hard(false, 0, true, 0.0);
    std::unique_ptr<RImage> a(zero.filter(in.get(), nullptr));
    std::unique_ptr<RImage> b(hard.filter(in.get(), nullptr));
    for (long i = 0; i < in->sampleCount(); ++i) {
        ASSERT_NEAR(a->data[i], in->data[i], 1e-9);
        ASSERT_NEAR(b->data[i], in->data[i], 1e-9);
    }
}

TEST(RedBlackWavelet, ForwardOnlyShapesAndConstantDetails) {
    auto in = noisePlane(300, 200, 0, 255, 12);
    RRedBlackWvltOp op(true, 1);
    std::unique_ptr<RImage> c(op.filter(in.get(), nullptr));
    // 300x200 is enlarged to the next powers of two, 512x256, and the maximum level count 8 is
    // log2 of the shorter side, 256.
    EXPECT_EQ(c->width, 512);
    EXPECT_EQ(c->height, 256);
    EXPECT_EQ(op.getMaxLevels(), 8);

    // One level on a constant plane: the top-left 4x4 quadrant keeps the value 37 and every detail
    // coefficient is 0.
    RImage flat(8, 8, 37.0);
    std::unique_ptr<RImage> d(op.filter(&flat, nullptr));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_NEAR(d->columns[x][y], (x < 4 && y < 4) ? 37.0 : 0.0, 1e-12) << x << "," << y;

    RImage narrow(256, 64, 1.0);
    RRedBlackWvltOp all(true, 0);
    std::unique_ptr<RImage> e(all.filter(&narrow, nullptr));
    // For 256x64 the limit is 6, log2 of the shorter side, 64.
    EXPECT_EQ(all.getMaxLevels(), 6);
}

TEST(RedBlackWavelet, ThresholdRules) {
    auto in = noisePlane(16, 16, 0, 255, 13);
    RRedBlackWvltOp plain(true, 1), hard(true, 1, true, 20.0), soft(true, 1, false, 20.0);
    std::unique_ptr<RImage> p(plain.filter(in.get(), nullptr));
    std::unique_ptr<RImage> h(hard.filter(in.get(), nullptr));
    std::unique_ptr<RImage> s(soft.filter(in.get(), nullptr));
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) {
            const double c = p->columns[x][y];
            // The top-left 8x8 quadrant holds the one level's coarse coefficients, which the hard
            // rule leaves exactly as the plain transform gives them.
            if (x < 8 && y < 8) {
                EXPECT_EQ(h->columns[x][y], c);
                continue;
            }
            // Hard rule on details: magnitudes up to 20 become 0 and the others are kept, so 15
            // gives 0 and -25 stays -25.
            EXPECT_EQ(h->columns[x][y], std::fabs(c) <= 20 ? 0.0 : c);
            EXPECT_EQ(s->columns[x][y], (c < 0 ? -1 : 1) * std::fabs(std::fabs(c) - 20));
        }
}

TEST(PyramidalAos, LevelsAndTheSingleLevelCase) {
    auto in8 = noisePlane(8, 8, 0, 255, 21);
    RPyramidalAosOp op(1, 3, 0.25, 0.5, 1.0);
    std::unique_ptr<RImage> a(op.filter(in8.get(), nullptr));
    // An 8x8 plane gives one level, and that run must equal, bit for bit, a single AOS TV
    // restoration with the input as I0.
    EXPECT_EQ(op.getLevelCount(), 1);
    RAosTvOp single(3, 0.25, 0.5, 1.0, false);
    single.setI0(in8.get());
    std::unique_ptr<RImage> b(single.filter(in8.get(), nullptr));
    for (long i = 0; i < a->sampleCount(); ++i)
        EXPECT_EQ(a->data[i], b->data[i]);

    auto in16 = noisePlane(16, 16, 0, 255, 22);
    std::unique_ptr<RImage> c(op.filter(in16.get(), nullptr));
    EXPECT_EQ(op.getLevelCount(), 2);
    EXPECT_EQ(op.getLevelScale(1), 1.0);

    auto big = noisePlane(512, 384, 0, 255, 23);
    op.init(big.get());
    ASSERT_EQ(op.getLevelCount(), 6);
    // Each level halves both sides: level 5 of 512x384 is 512/32 by 384/32, that is 16x12.
    EXPECT_EQ(op.level(5)->width, 16);
    EXPECT_EQ(op.level(5)->height, 12);
    // clear() drops every level, so the count returns to 0.
    op.clear();
    EXPECT_EQ(op.getLevelCount(), 0);
}

TEST(PyramidalAos, TwoLevelsRestoreCoarseThenFine) {
    auto in = noisePlane(16, 16, 0, 255, 24);
    RPyramidalAosOp op(1, 2, 0.25, 0.5, 1.0);
    std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
    // By hand: blur, halve, restore with twice the fidelity, interpolate, restore with I0 = in.
    RBlurrOp blur;
    std::unique_ptr<RImage> b(blur.filter(in.get(), nullptr));
    std::unique_ptr<RImage> coarse(b->scaleDown(2));
    RAosTvOp first(2, 0.25, 1.0, 1.0, false);
    first.setI0(coarse.get());
    std::unique_ptr<RImage> c(first.filter(coarse.get(), nullptr));
    std::unique_ptr<RImage> up(op.linearInterpolation(c.get(), in.get()));
    RAosTvOp second(2, 0.25, 0.5, 1.0, false);
    second.setI0(in.get());
    std::unique_ptr<RImage> expected(second.filter(up.get(), nullptr));
    // Exact equality: the pyramid must perform these same steps with these parameters and in this
    // order.
    for (long i = 0; i < out->sampleCount(); ++i)
        EXPECT_EQ(out->data[i], expected->data[i]);
}

TEST(PyramidalAos, InterpolationOddSizesAndSmallInputs) {
    RPyramidalAosOp op(1, 2, 0.25, 0.5, 1.0);
    RImage coarse(2, 2);
    coarse.columns[0][0] = 10, coarse.columns[1][0] = 20, coarse.columns[0][1] = 30,
    coarse.columns[1][1] = 50;
    RImage fine(4, 4, 7.0);
    // Coarse sample (i,j) lands on fine (2i,2j), and points between take means: (1,0) is (10+20)/2
    // = 15, (0,1) is (10+30)/2 = 20, (1,1) is (10+20+30+50)/4 = 27.5.
    std::unique_ptr<RImage> r(op.linearInterpolation(&coarse, &fine));
    EXPECT_EQ(r->columns[0][0], 10);
    EXPECT_EQ(r->columns[2][0], 20);
    EXPECT_EQ(r->columns[0][2], 30);
    EXPECT_EQ(r->columns[2][2], 50);
    EXPECT_EQ(r->columns[1][0], 15);
    EXPECT_EQ(r->columns[0][1], 20);
    EXPECT_EQ(r->columns[1][1], 27.5);
    // Column 3 lies past the last coarse sample, at column 2, so it keeps the fine plane's 7.
    EXPECT_EQ(r->columns[3][0], 7);
    EXPECT_EQ(r->columns[3][1], 7);

    // Sizes that do not halve evenly must still give finite values everywhere.
    for (auto [w, h] : {std::pair{37, 29}, std::pair{23, 41}}) {
        auto in = noisePlane(w, h, 0, 255, w);
        std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
        for (long i = 0; i < out->sampleCount(); ++i)
            EXPECT_TRUE(std::isfinite(out->data[i]));
    }
    // A plane only 7 wide comes back unchanged, sample for sample.
    auto small = noisePlane(7, 30, 0, 255, 3);
    std::unique_ptr<RImage> s(op.filter(small.get(), nullptr));
    for (long i = 0; i < s->sampleCount(); ++i)
        EXPECT_EQ(s->data[i], small->data[i]);
}

}  // namespace
