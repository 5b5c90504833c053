/*
 * Checks ROrthogonalConvOp, which correlates a plane with one kernel along x and another along y
 * and leaves border rows untouched. Results are compared with a SciPy correlate reference when one
 * is available, then with identity kernels and with a linear ramp whose output is known by hand. A
 * masked pass is also traced sample by sample at one pixel.
 */
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/smoothing/ROrthogonalConvOp.h"
#include "inpaint/pde/tests/ReferencePlanes.h"

namespace {

// The weights passed beside these kernels, 16 and 2, multiply to the 32 that getWeightProduct
// reports.
const double kSmooth[3] = {3, 10, 3};
const double kDiff[3] = {-1, 0, 1};

TEST(OrthogonalConv, EqualsScipyCorrelateInsideAndKeepsTheBorder) {
    auto in = noisePlane(19, 14, 0, 255, 3);
    auto ref = scipyReference(*in, "correlate");
    // Without the reference plane the comparison cannot run, so the test is skipped instead of
    // failed.
    if (!ref)
        GTEST_SKIP() << "SUITE_PYTHON not set";
    ROrthogonalConvOp op(16, kSmooth, 2, kDiff);
    std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
    for (int x = 0; x < 19; ++x)
        for (int y = 0; y < 14; ++y)
            EXPECT_NEAR(out->columns[x][y], ref->columns[x][y], 1e-9) << x << "," << y;
    EXPECT_EQ(op.getWeightProduct(), 32);
}

TEST(OrthogonalConv, IdentityKernelsAndTheRampOfY) {
    auto in = noisePlane(9, 7, 0, 255, 4);
    const double id[3] = {0, 1, 0};
    ROrthogonalConvOp same(1, id, 1, id);
    std::unique_ptr<RImage> out(same.filter(in.get(), nullptr));
    for (long i = 0; i < in->sampleCount(); ++i)
        EXPECT_EQ(out->data[i], in->data[i]);

    auto ramp = planeOf(8, 8, [](int, int y) { return double(y); });
    ROrthogonalConvOp dy(16, kSmooth, 2, kDiff);
    RImage given(8, 8, -1.0);
    EXPECT_EQ(dy.filter(ramp.get(), &given), &given);
    for (int x = 1; x < 7; ++x)
        for (int y = 1; y < 7; ++y)
            EXPECT_EQ(given.columns[x][y], 32);
    EXPECT_EQ(given.columns[3][0], -1.0);  // rows outside the range keep what out had
}

TEST(OrthogonalConv, MaskedPassesWriteOnlyMaskedPixels) {
    auto in = noisePlane(8, 8, 0, 255, 5);
    auto mask = maskWith(8, 8, {{3, 3}, {4, 5}});
    ROrthogonalConvOp op(16, kSmooth, 2, kDiff);
    std::unique_ptr<RImage> full(op.filter(in.get(), nullptr));
    std::unique_ptr<RImage> none(op.selectedFilter(nullptr, in.get(), nullptr));
    std::unique_ptr<RImage> masked(op.selectedFilter(mask.get(), in.get(), nullptr));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            EXPECT_EQ(none->columns[x][y], in->columns[x][y]);
            if (mask->getGrey(x, y) != 1) {
                EXPECT_EQ(masked->columns[x][y], in->columns[x][y]);
            }
        }
    // (3, 3): its column neighbours were not masked, so they enter with their input values.
    double expect = 0;
    // Traced: expect = -input(3, 2) + 0 * smoothed row 3 + input(3, 4), since the centre weight of
    // kDiff is 0.
    for (int k = 0; k < 3; ++k) {
        const int y = 2 + k;
        const double row =
            y == 3 ? 3 * in->columns[2][y] + 10 * in->columns[3][y] + 3 * in->columns[4][y]
                   : in->columns[3][y];
        expect += kDiff[k] * row;
    }
    EXPECT_NEAR(masked->columns[3][3], expect, 1e-9);
    // prepare followed by clear must run without error after the filter calls.
    op.prepare(in.get());
    op.clear();
}

}  // namespace
