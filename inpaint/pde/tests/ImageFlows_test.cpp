/*
 * Checks the pointwise terms of the AbsRImageFlow family against values worked out by hand on
 * small analytic planes (x², a paraboloid, constants, lines, a valley and a ridge) and on seeded
 * noise. Each flow is read at one interior pixel through flow(plane, x, y), on planes built with
 * planeOf and noisePlane. Some checks demand exact equality between two flows: the G variants with
 * beta 1 against the K variants, and TV-Beltrami without fidelity against Beltrami.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/bases/ImageFlows.h"

namespace {

// 1e-8 rounded to float and then widened. This is the value the shock checks expect under the
// square root; the double literal 1e-8 would differ in its last bits.
const double kEps = static_cast<double>(1e-8f);

// Indices 0..6 pick one flow each and every other index gives GPeronaMalikFlow(0.5), so a loop
// over 0..7 covers eight flows.
std::unique_ptr<AbsRImageFlow> makeFlow(int which) {
    switch (which) {
        case 0:
            return std::make_unique<BeltramiFlow>();
        case 1:
            return std::make_unique<TVBeltramiFlow>();
        case 2:
            return std::make_unique<AnisotropicFlow>();
        case 3:
            return std::make_unique<KimmelMeanCurvatureFlow>();
        case 4:
            return std::make_unique<MeanCurvatureFlow>();
        case 5:
            return std::make_unique<GMeanCurvatureFlow>(2.0);
        case 6:
            return std::make_unique<KPeronaMalikFlow>();
        default:
            return std::make_unique<GPeronaMalikFlow>(0.5);
    }
}

TEST(ImageFlows, HandValuesOnASquareInX) {
    auto u = planeOf(5, 5, [](int x, int) { return double(x * x); });
    // At x = 1: Ix = 2, Ixx = 2, Iy = Iyy = Ixy = 0, so N(1) = 2 and D(1) = 5.
    EXPECT_DOUBLE_EQ(BeltramiFlow().flow(*u, 1, 2), 0.08);
    EXPECT_DOUBLE_EQ(KimmelMeanCurvatureFlow().flow(*u, 1, 2), 0.4);
    EXPECT_DOUBLE_EQ(KPeronaMalikFlow().flow(*u, 1, 2), 2.0 / std::pow(5.0, 1.5));
    // N(0) = 0 along a level line that is straight.
    EXPECT_EQ(MeanCurvatureFlow().flow(*u, 1, 2), 0.0);
}

TEST(ImageFlows, MeanCurvatureOfAParaboloidIsTwo) {
    // The centre lies off the grid so no sample sits on the minimum; the expected 2 is the
    // Laplacian of dx² + dy², which is the same everywhere.
    auto u = planeOf(9, 9, [](int x, int y) {
        const double dx = x - 3.37, dy = y - 4.61;
        return dx * dx + dy * dy;
    });
    for (auto [x, y] : {std::pair{1, 1}, {6, 7}, {2, 5}, {7, 2}})
        EXPECT_NEAR(MeanCurvatureFlow().flow(*u, x, y), 2.0, 1e-7) << x << "," << y;
}

// EXPECT_EQ, not EXPECT_NEAR: with beta 1 the G flows must give the K flows' values bit for bit at
// every interior pixel of the noise plane.
TEST(ImageFlows, GFlowsWithBetaOneEqualTheKFlows) {
    auto u = noisePlane(8, 7, 0, 255, 7);
    for (int x = 1; x < 7; ++x)
        for (int y = 1; y < 6; ++y) {
            EXPECT_EQ(GMeanCurvatureFlow(1.0).flow(*u, x, y),
                      KimmelMeanCurvatureFlow().flow(*u, x, y));
            EXPECT_EQ(GPeronaMalikFlow(1.0).flow(*u, x, y), KPeronaMalikFlow().flow(*u, x, y));
        }
}

// On flat and linear planes every second derivative vanishes, so all eight flows must give exactly
// 0. The shock flow instead returns the regularised gradient norm sqrt(Ix² + Iy² + eps), e.g.
// sqrt(3.5² + eps) on the line.
TEST(ImageFlows, ConstantAndLinearPlanesGiveZeroButShock) {
    const double a = 3.5;
    auto flat = planeOf(6, 6, [](int, int) { return 90.0; });
    auto linear = planeOf(6, 6, [&](int x, int) { return a * x; });
    for (int which = 0; which < 8; ++which) {
        auto f = makeFlow(which);
        EXPECT_EQ(f->flow(*flat, 2, 3), 0.0) << which;
        EXPECT_EQ(f->flow(*linear, 2, 3), 0.0) << which;
    }
    EXPECT_DOUBLE_EQ(ShockFlow().flow(*flat, 2, 3), std::sqrt(kEps));
    EXPECT_DOUBLE_EQ(ShockFlow().flow(*linear, 2, 3), std::sqrt(a * a + kEps));
}

// At x = 2, (x - 1)² curves up along x and 100 - (x - 1)² curves down, so the shock term must be
// positive on the valley and negative on the ridge.
TEST(ImageFlows, ShockTakesTheSignOfInn) {
    auto valley = planeOf(5, 5, [](int x, int) { return double((x - 1) * (x - 1)); });
    auto ridge = planeOf(5, 5, [](int x, int) { return 100.0 - (x - 1) * (x - 1); });
    EXPECT_GT(ShockFlow().flow(*valley, 2, 2), 0.0);
    EXPECT_LT(ShockFlow().flow(*ridge, 2, 2), 0.0);
}

// The seeded noise must give at least one pixel where the flow is exactly 0, and no NaN anywhere,
// from the cube root or from a division.
TEST(ImageFlows, AnisotropicIsZeroWhereTheNumeratorIsNegative) {
    auto u = noisePlane(10, 10, 0, 255, 3);
    AnisotropicFlow f;
    int negative = 0;
    for (int x = 1; x < 9; ++x)
        for (int y = 1; y < 9; ++y) {
            const double v = f.flow(*u, x, y);
            EXPECT_FALSE(std::isnan(v));
            negative += v == 0.0;
        }
    EXPECT_GT(negative, 0);
    // A disc-like bump (N(0) > 0 inside): the cube root over 1 + |grad|.
    auto bowl =
        planeOf(5, 5, [](int x, int y) { return double((x - 2) * (x - 2) + (y - 1) * (y - 1)); });
    const double n = 2.0 * 4.0;  // Ixx Iy^2 + Iyy Ix^2 at (2, 2): Ix = 0, Iy = 2
    // The exponent is 1/3 computed in float and then widened; the divisor 3 is 1 + |grad| = 1 + 2.
    EXPECT_DOUBLE_EQ(f.flow(*bowl, 2, 2), std::pow(n, double(1.0f / 3.0f)) / 3.0);
}

// The fidelity term needs a reference set through set(). With none, or with the plane itself as
// reference, the result must equal plain Beltrami. With a constant reference of 10 the extra term
// is -0.5 (I - 10) / sqrt(1 + Ix² + Iy²).
TEST(ImageFlows, TVBeltramiFidelityNeedsAReference) {
    auto u = noisePlane(6, 6, 0, 255, 11);
    auto ref = planeOf(6, 6, [](int, int) { return 10.0; });
    TVBeltramiFlow f;
    f.setLamdba(0.5);
    EXPECT_EQ(f.flow(*u, 2, 2), BeltramiFlow().flow(*u, 2, 2));  // no reference: no fidelity
    f.set(u.get());
    EXPECT_EQ(f.flow(*u, 2, 2), BeltramiFlow().flow(*u, 2, 2));  // I equal to I0
    f.set(ref.get());
    const double ix = u->dfX_0(2, 2), iy = u->dfY_0(2, 2);
    EXPECT_DOUBLE_EQ(f.flow(*u, 2, 2),
                     BeltramiFlow().flow(*u, 2, 2) -
                         0.5 * (u->columns[2][2] - 10.0) / std::sqrt(1.0 + ix * ix + iy * iy));
}

}  // namespace
