// Double and float planes: finite differences on polynomial planes (exact for quadratics),
// whole-plane operations, and conversions between images and planes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"

namespace {

// Writes f(x, y) to every sample through columns[x][y]; the result is converted to the plane's
// sample type.
template <class Plane, class F>
void fill(Plane& p, F f) {
    for (int x = 0; x < p.width; ++x) {
        for (int y = 0; y < p.height; ++y) {
            p.columns[x][y] = f(x, y);
        }
    }
}

}  // namespace

template <class Plane>
class PlaneTest : public ::testing::Test {};
using PlaneTypes = ::testing::Types<RImage, FImage>;
// Each typed test runs once for the double plane RImage and once for the float plane FImage.
TYPED_TEST_SUITE(PlaneTest, PlaneTypes);

TYPED_TEST(PlaneTest, DifferencesOfAQuadraticAreExact) {
    // I = x^2 + 3xy + 2y^2 + x - y: Ix = 2x + 3y + 1, Iy = 3x + 4y - 1, Ixx 2, Iyy 4, Ixy 3.
    TypeParam p(9, 8);
    fill(p, [](int x, int y) { return x * x + 3 * x * y + 2 * y * y + x - y; });
    // x runs from 2 to 6 and y from 2 to 5, so stencils that reach two samples out stay inside the
    // 9 by 8 plane.
    for (int x = 2; x <= 6; ++x) {
        for (int y = 2; y <= 5; ++y) {
            EXPECT_EQ(2 * x + 3 * y + 1, p.dfX_0(x, y));
            EXPECT_EQ(3 * x + 4 * y - 1, p.dfY_0(x, y));
            // dfX_0_2 is the central difference without the halving: I(x + 1) - I(x - 1).
            EXPECT_EQ(2 * (2 * x + 3 * y + 1), p.dfX_0_2(x, y));
            // Forward differences: I(x + 1) - I(x) = 2x + 1 + 3y + 1 and I(y + 1) - I(y) = 3x + 4y
            // + 2 - 1; dfX_m1 is the backward one.
            EXPECT_EQ(2 * x + 1 + 3 * y + 1, p.dfX_p1(x, y));
            EXPECT_EQ(3 * x + 4 * y + 2 - 1, p.dfY_p1(x, y));
            EXPECT_EQ(2 * x - 1 + 3 * y + 1, p.dfX_m1(x, y));
            EXPECT_EQ(2, p.dfX2(x, y));
            EXPECT_EQ(4, p.dfY2(x, y));
            EXPECT_EQ(2, p.dfX3(x, y));
            EXPECT_EQ(3, p.dfXY(x, y));
            // Second differences with step 2 span four units, so they are four times the unit
            // ones: 4 * 2 and 4 * 4.
            EXPECT_EQ(8, p.dfX2_2(x, y));
            EXPECT_EQ(16, p.dfY2_2(x, y));
            // The Laplacian is Ixx + Iyy = 2 + 4.
            EXPECT_EQ(6, p.laplacian(x, y));
            // dfXYc: corners sum minus 4 I, over 4: (2 * 2 + 2 * 4) / 4 = 3 for this plane.
            EXPECT_EQ(3, p.dfXYc(x, y));
        }
    }
}

TYPED_TEST(PlaneTest, LaplaciansVanishOnLinearPlanes) {
    TypeParam p(6, 6);
    fill(p, [](int x, int y) { return x + 3 * y; });
    EXPECT_EQ(0, p.laplacian(2, 3));
    // The isometric Laplacian is compared within a tolerance because it need not come out as
    // exactly 0.
    EXPECT_NEAR(0, p.isometricLaplacian(2, 3), 1e-5);
}

TYPED_TEST(PlaneTest, CurvatureOfCircularLevelLinesIsOneOverRadius) {
    TypeParam p(21, 21);
    fill(p, [](int x, int y) { return (x - 10) * (x - 10) + (y - 10) * (y - 10); });
    // (13, 14) is offset (3, 4) from the centre, radius 5; (16, 18) is offset (6, 8), radius 10.
    EXPECT_NEAR(1.0 / 5.0, p.curvature(13, 14), 1e-6);   // radius 5
    EXPECT_NEAR(1.0 / 10.0, p.curvature(16, 18), 1e-6);  // radius 10
    // Along the gradient the second derivative is 2, across it 2 as well.
    EXPECT_NEAR(2.0, p.Inn(13, 14), 1e-5);
    EXPECT_NEAR(2.0, p.Iee(13, 14), 1e-5);
    // The gradient at (13, 14) is (2 * 3, 2 * 4) = (6, 8), whose length is 10.
    EXPECT_NEAR(std::hypot(6.0, 8.0), p.In(13, 14), 1e-5);
}

TYPED_TEST(PlaneTest, StructureTensorAndNormalDirection) {
    TypeParam constant(5, 5, 3.0f);
    // With a zero gradient the normal direction is pi / 2.
    EXPECT_NEAR(constant.pi / 2, constant.normalDirection(2, 2), 1e-7);
    TypeParam ramp(5, 5);
    fill(ramp, [](int x, int) { return x; });
    // The ramp I = x has gradient (1, 0) everywhere: normal direction 0, and structure-tensor
    // eigenvalues 1 and 0.
    EXPECT_EQ(0, ramp.normalDirection(2, 2));
    EXPECT_EQ(1, ramp.lambdaPlus(2, 2));
    EXPECT_EQ(0, ramp.lambdaMinus(2, 2));
    EXPECT_EQ(1, ramp.gij(1, 1, 2, 2));
    EXPECT_EQ(0, ramp.gij(3, 1, 2, 2));
}

TYPED_TEST(PlaneTest, HalfGridDifferences) {
    TypeParam p(6, 6);
    fill(p, [](int x, int y) { return x * x + 10 * y; });
    // On row 2 of I = x^2 + 10y, a fourth argument of 0 yields 0, 1 gives the forward step I(3) -
    // I(2) = 9 - 4, and -1 gives the backward step I(2) - I(1) = 4 - 1.
    EXPECT_EQ(0, p.dfX_0_div2(2, 2, 0, 1));
    EXPECT_EQ(9 - 4, p.dfX_0_div2(2, 2, 1, 0));
    EXPECT_EQ(4 - 1, p.dfX_0_div2(2, 2, -1, 0));
    // Averaged central difference over rows 2 and 3: (2 * (9 - 1)) / 4 = 4.
    EXPECT_EQ(4, p.dfX_0_div2(2, 2, 2, 1));
    // The y difference is 10 for every x, since y enters only through 10y.
    EXPECT_EQ(10, p.dfY_0_div2(2, 2, 0, 1));
    EXPECT_EQ(10, p.dfY_0_div2(2, 2, 1, 2));
    // minmod of 8 and 8 along x; of opposite signs 0.
    EXPECT_EQ(4, p.dfX_0_div2MinMod(2, 2, 2, 1));
    TypeParam saddle(5, 5);
    fill(saddle, [](int x, int y) { return (x - 2) * (y - 2); });
    // On the saddle, the central x difference is 0 on row 2 and 2 on row 3, and the minmod of 0
    // with anything is 0.
    EXPECT_EQ(0, saddle.dfX_0_div2MinMod(2, 2, 2, 1));
}

TYPED_TEST(PlaneTest, SafeAccessAndScaleDown) {
    TypeParam p(5, 4);
    fill(p, [](int x, int y) { return 10 * x + y; });
    // Coordinates outside the plane are clamped to the nearest edge: (-3, 9) reads (0, 3).
    EXPECT_EQ(p.columns[0][3], p.getSafe(-3, 4 + 5));
    TypeParam before(p);
    // x = 5 lies outside width 5, so setSafe writes nothing.
    p.setSafe(5, 0, 99);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(before.columns[x][y], p.columns[x][y]);
        }
    }
    // Halving the 5 by 4 plane gives 2 by 2, the integer quotients; each kept sample is the one at
    // (2x, 2y), so half[1][1] = p[2][2] = 22.
    std::unique_ptr<TypeParam> half(p.scaleDown(2));
    ASSERT_EQ(2, half->width);
    ASSERT_EQ(2, half->height);
    EXPECT_EQ(0, half->columns[0][0]);
    EXPECT_EQ(20, half->columns[1][0]);
    EXPECT_EQ(2, half->columns[0][1]);
    EXPECT_EQ(22, half->columns[1][1]);
    TypeParam small(2, 2);
    // 2 / 3 = 0, so the result has width 0.
    std::unique_ptr<TypeParam> none(small.scaleDown(3));
    EXPECT_EQ(0, none->width);
}

TYPED_TEST(PlaneTest, ConvolveHVKeepsCornersAndSmoothsBordersAlongThemselves) {
    TypeParam centre(3, 3);
    centre.columns[1][1] = 16;
    // The weights 1, 2, 1 sum to 4, so the centre keeps 16 * 2/4 * 2/4 = 4.
    centre.convolveHV(1, 2, 1);
    EXPECT_EQ(4, centre.columns[1][1]);
    EXPECT_EQ(0, centre.columns[0][0]);
    EXPECT_EQ(0, centre.columns[0][1]);
    TypeParam edge(3, 3);
    edge.columns[0][1] = 16;
    edge.convolveHV(1, 2, 1);
    // The left-border sample is smoothed only along the border, 16 * 2/4 = 8, and its interior
    // neighbour receives 16 * 1/4 * 2/4 = 2.
    EXPECT_EQ(8, edge.columns[0][1]);
    EXPECT_EQ(2, edge.columns[1][1]);
    EXPECT_EQ(0, edge.columns[0][0]);
    // All weights 0: unchanged, no NaN.
    TypeParam zero(4, 4, 5.0f);
    zero.convolveHV(0, 0, 0);
    EXPECT_EQ(5, zero.columns[2][2]);
}

TYPED_TEST(PlaneTest, SampleArithmetic) {
    TypeParam p(3, 2, 4.0f);
    TypeParam q(3, 2, 1.0f);
    p += q;
    p *= 2.0f;
    p /= 4.0f;
    // (4 + 1) * 2 / 4 = 2.5; the limit to 0 .. 2 then cuts it to 2, and sqr followed by root gives
    // back 2.
    EXPECT_EQ(2.5, p.columns[2][1]);
    p.limit(0.0f, 2.0f);
    EXPECT_EQ(2, p.columns[0][0]);
    p.sqr();
    p.root();
    EXPECT_EQ(2, p.columns[1][1]);
    p.gdistance1(5.0f);
    EXPECT_EQ(3, p.columns[1][1]);
}

// Whole-plane fills and copies are shared among the worker threads in stretches of samples:
// every sample, the last partial stretch included, is set, for planes of one band and of
// several (the largest has 33 stretches of 64 Ki samples).
TYPED_TEST(PlaneTest, WholePlaneFillAndCopyReachEverySample) {
    using T = std::remove_reference_t<decltype(*TypeParam(1, 1).data)>;
    // 257 x 255 = 65535 samples is one short of a single 64 Ki stretch; 1531 x 1399 = 2141869
    // exceeds 32 stretches (2097152) by 44717, which leaves a partial last stretch.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{257, 255}, std::pair{1531, 1399}}) {
        const TypeParam filled(w, h, T(3.5));
        TypeParam source(w, h);
        for (long i = 0; i < source.sampleCount(); ++i) {
            // Values below 1000003 are whole numbers held exactly in float as well as in double,
            // so the comparisons can be exact.
            source.data[i] = T(i % 1000003);
        }
        // The copy starts at -1 so that any sample set() misses shows up.
        TypeParam copy(w, h, T(-1));
        copy.set(source);
        ASSERT_EQ(filled.sampleCount(), long{w} * h);
        for (long i = 0; i < source.sampleCount(); ++i) {
            ASSERT_EQ(filled.data[i], T(3.5)) << w << "x" << h << " sample " << i;
            ASSERT_EQ(copy.data[i], source.data[i]) << w << "x" << h << " sample " << i;
        }
    }
}

TEST(FImage, AlignedSamplesWithShiftedViewsAndStreamingCopy) {
    FImage p(300, 200);  // 60000 samples: whole-plane copies take the streaming path
    // The sample buffer starts on a 16-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p.data) % 16);
    fill(p, [](int x, int y) { return static_cast<float>(x * 1000 + y); });
    // columnsNext[x] reads one sample further down the column, and columnsPrev one sample back.
    EXPECT_EQ(p.columns[7][11], p.columnsNext[7][10]);
    EXPECT_EQ(p.columns[7][11], p.columnsPrev[7][12]);
    FImage c(p);
    // Every 37th column is checked, then the last sample on its own.
    for (int x = 0; x < p.width; x += 37) {
        for (int y = 0; y < p.height; ++y) {
            ASSERT_EQ(p.columns[x][y], c.columns[x][y]);
        }
    }
    EXPECT_EQ(p.columns[299][199], c.columns[299][199]);
}

TEST(PlaneConversions, ColourImageRoundTripsThroughThreePlanes) {
    std::mt19937 rng(7);
    RGBImage image(13, 9);
    for (int x = 0; x < 13; ++x) {
        for (int y = 0; y < 9; ++y) {
            image.setRGB(x, y, static_cast<int>(rng() & 0xFFFFFF));
        }
    }
    // Channels 1, 2 and 3 read red, green and blue; channel 0 reads the grey value.
    RImage r(&image, 1);
    RImage g(&image, 2);
    RImage b(&image, 3);
    RGBImage back(r, g, b);
    RGBImage viaSet(13, 9);
    viaSet.set(r, 0);  // channel 0 writes red
    viaSet.set(g, 2);
    FImage bf(&image, 3);
    // A float plane writes the blue channel in the same way as a double plane.
    viaSet.set(bf, 3);
    viaSet.set(r, 4);  // writes nothing
    for (int x = 0; x < 13; ++x) {
        for (int y = 0; y < 9; ++y) {
            ASSERT_EQ(image.getRGB(x, y), back.getRGB(x, y));
            ASSERT_EQ(image.getRGB(x, y), viaSet.getRGB(x, y));
        }
    }
    RImage grey(&image, 0);  // get(): the grey value
    EXPECT_EQ(image.get(4, 4), grey.columns[4][4]);
}

TEST(PlaneConversions, SamplesTruncateAndWrapToBytes) {
    RImage plane(4, 1);
    // Conversion truncates toward zero and keeps the low eight bits: 255.9 gives 255, 256 wraps to
    // 0, -0.5 gives 0 and -1 wraps to 255.
    plane.columns[0][0] = 255.9;
    plane.columns[1][0] = 256.0;
    plane.columns[2][0] = -0.5;
    plane.columns[3][0] = -1.0;
    ByteImage image(plane);
    EXPECT_EQ(255, image.getGrey(0, 0));
    EXPECT_EQ(0, image.getGrey(1, 0));
    EXPECT_EQ(0, image.getGrey(2, 0));
    EXPECT_EQ(255, image.getGrey(3, 0));
    FImage f(4, 1, 300.7f);
    // 300.7 truncates to 300, which wraps to 44; channel number 9 still writes the grey bytes.
    image.set(f, 9);
    EXPECT_EQ(44, image.getGrey(2, 0));
}

TEST(PlaneConversions, NormalisingConstructorScalesAndMarks) {
    ByteImage white(2, 2, static_cast<unsigned char>(255));
    // true divides by 255 and marks the plane normalised; false keeps the range 0 .. 255 but still
    // marks it; without the flag the plane is not marked.
    RImage scaled(&white, true);
    RImage plain(&white, false);
    RImage unmarked(&white);
    EXPECT_EQ(1.0, scaled.columns[1][1]);
    EXPECT_TRUE(scaled.normalised);
    EXPECT_EQ(255.0, plain.columns[1][1]);
    EXPECT_TRUE(plain.normalised);
    EXPECT_FALSE(unmarked.normalised);
    FImage fs(&white, true);
    EXPECT_FLOAT_EQ(1.0f, fs.columns[0][0]);
}
