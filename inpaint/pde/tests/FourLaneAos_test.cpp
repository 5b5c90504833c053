// The four-lane operators against their single-precision twins: bit for bit with the exact
// reciprocal, close with the approximate one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"

namespace {

// The seed depends only on the size, so repeated calls for one size give the same plane. Values
// are 100 + 50 sin(...) plus noise in [-25, 25), so they lie in [25, 175) and stay well away from
// zero.
std::unique_ptr<FImage> texture(int w, int h) {
    auto p = std::make_unique<FImage>(w, h);
    std::mt19937 rng(w * 131 + h);
    std::uniform_real_distribution<float> noise(-25.0f, 25.0f);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p->columns[x][y] = 100.0f + 50.0f * std::sin(0.7f * x + 0.4f * y) + noise(rng);
    return p;
}

// Widths 6, 7, 9 and 13 sit one to three samples off a multiple of four, and 8 sits on one. Full
// and partial groups of four are therefore both compared.
const int kSizes[] = {6, 7, 8, 9, 13};

}  // namespace

TEST(FourLaneAos, HeatEqualsScalarTwinWithExactReciprocal) {
    for (int w : kSizes) {
        for (int h : {1, 2, 3, 6, 7, 8, 9, 13}) {
            auto in = texture(w, h);
            F4ThomasHeatOp lanes(2, 1.3f);
            // With the exact reciprocal the lane operator must match its scalar twin bit for bit,
            // hence ASSERT_EQ rather than a tolerance. Heights down to 1 also put the thinnest
            // planes through both operators.
            lanes.setReciprocal(F4ThomasLS::Reciprocal::exact);
            FThomasHeatOp scalar(2, 1.3f);
            std::unique_ptr<FImage> a(lanes.filter(in.get(), nullptr));
            std::unique_ptr<FImage> b(scalar.filter(in.get(), nullptr));
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    ASSERT_EQ(a->columns[x][y], b->columns[x][y]) << w << "x" << h;
        }
    }
}

TEST(FourLaneAos, Perona1EqualsScalarTwinWithExactReciprocal) {
    for (int w : kSizes) {
        for (int h : kSizes) {
            // Both sigma values are held to the same bit-for-bit match.
            for (float sigma : {0.0f, 1.5f}) {
                auto in = texture(w, h);
                F4AosPerona1Op lanes(2, 2.0f, 6.0f, sigma, false);
                lanes.setReciprocal(F4ThomasLS::Reciprocal::exact);
                FAosPerona1Op scalar(2, 2.0f, 6.0f, sigma, false);
                std::unique_ptr<FImage> a(lanes.filter(in.get(), nullptr));
                std::unique_ptr<FImage> b(scalar.filter(in.get(), nullptr));
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y)
                        ASSERT_EQ(a->columns[x][y], b->columns[x][y])
                            << w << "x" << h << " at " << x << "," << y;
            }
        }
    }
}

TEST(FourLaneAos, TallAndWidePlanesUseWholeRowBlocks) {
    // Long sides of 70 and 133 are paired with short ones of 7 and 9, in both orientations, under
    // the same exact-equality demand.
    for (auto [w, h] : {std::pair{9, 70}, std::pair{70, 9}, std::pair{7, 133}}) {
        auto in = texture(w, h);
        F4AosPerona1Op lanes(1, 1.0f, 6.0f, 1.0f, false);
        lanes.setReciprocal(F4ThomasLS::Reciprocal::exact);
        FAosPerona1Op scalar(1, 1.0f, 6.0f, 1.0f, false);
        std::unique_ptr<FImage> a(lanes.filter(in.get(), nullptr));
        std::unique_ptr<FImage> b(scalar.filter(in.get(), nullptr));
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(a->columns[x][y], b->columns[x][y]) << w << "x" << h;
    }
}

TEST(FourLaneAos, ApproximateReciprocalStaysClose) {
    for (int w : kSizes) {
        for (int h : kSizes) {
            auto in = texture(w, h);
            // There is no setReciprocal call here, so the lane operators run with their default
            // reciprocal and are held only to closeness.
            F4AosPerona1Op lanes(2, 2.0f, 6.0f, 1.0f, false);
            FAosPerona1Op scalar(2, 2.0f, 6.0f, 1.0f, false);
            F4ThomasHeatOp heatLanes(1, 1.0f);
            FThomasHeatOp heat(1, 1.0f);
            std::unique_ptr<FImage> a(lanes.filter(in.get(), nullptr));
            std::unique_ptr<FImage> b(scalar.filter(in.get(), nullptr));
            std::unique_ptr<FImage> c(heatLanes.filter(in.get(), nullptr));
            std::unique_ptr<FImage> d(heat.filter(in.get(), nullptr));
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    // The tolerance is relative, 2e-3 of the scalar value; at a value of 100 that
                    // allows a difference of 0.2.
                    ASSERT_NEAR(a->columns[x][y], b->columns[x][y],
                                2e-3f * std::fabs(b->columns[x][y]));
                    ASSERT_NEAR(c->columns[x][y], d->columns[x][y],
                                2e-3f * std::fabs(d->columns[x][y]));
                }
        }
    }
}
