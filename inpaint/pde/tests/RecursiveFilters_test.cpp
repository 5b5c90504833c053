/*
 * Tests the recursive Gaussian blurs and the Deriche-style IIR operators, and checks them against
 * scipy when a Python interpreter is configured. impulse and response isolate what a filter does
 * to one bright sample: they filter the impulse image and the bare ground, then subtract the two.
 * The tests check that the weights sum to one and that the impulse and line responses follow
 * scipy's Gaussian. They also check that flat planes stay flat and that extreme or invalid
 * parameters only clamp. The remaining tests check that the IIR blur matches the fourth-order blur
 * bit for bit, and cover gradient values on ramps, how the column pass starts, and the second
 * moment of the second-derivative kernel. Every scipy comparison skips the test when
 * scipyReference returns null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/smoothing/RRecursiveBlurOps.h"
#include "inpaint/pde/smoothing/RRecursiveIIROps.h"
#include "inpaint/pde/tests/ReferencePlanes.h"

namespace {

// A bright pixel on a mid-grey ground, so that the slightly negative lobes are not clamped.
std::unique_ptr<RImage> impulse(int w, int h, double v) {
    // The bright sample sits at (w/2, h/2); with the 61-wide planes of WeightsSumToOne that is
    // column and row 30.
    auto p = std::make_unique<RImage>(w, h, 50.0);
    p->columns[w / 2][h / 2] += v;
    return p;
}

// Response of op to the bright pixel alone: the filtered impulse image minus the filtered
// ground.
template <class Op>
std::unique_ptr<RImage> response(Op&& op, int n, double v) {
    // The same size and ground are used for both images, so any effect the filter has on the
    // constant ground, borders included, cancels in the subtraction below.
    auto in = impulse(n, n, v);
    RImage ground(n, n, 50.0);
    // filter hands back a new plane, which the unique_ptr takes ownership of; the null second
    // argument asks the filter to allocate it.
    std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
    std::unique_ptr<RImage> base(op.filter(&ground, nullptr));
    // The subtraction works on the flat data array, so both planes must have the same sample count
    // and layout, which follows from their equal sizes.
    for (long i = 0; i < out->sampleCount(); ++i)
        out->data[i] -= base->data[i];
    return out;
}

// Adds every sample; after response, an impulse of 200 should sum back to 200 when a filter's
// weights add up to one.
double sum(const RImage& p) {
    double s = 0;
    for (long i = 0; i < p.sampleCount(); ++i)
        s += p.data[i];
    return s;
}

TEST(RecursiveBlur, WeightsSumToOne) {
    for (double sigma : {0.7, 1.0, 3.0, 8.0}) {
        // The side is 12 sigma + 61, so the impulse stays far from the borders: for sigma 8 the
        // side is 157 and the impulse is 78 samples, almost ten sigma, from each edge.
        auto a = response(RRecursive2dBlurOp(sigma), int(12 * sigma) + 61, 200);
        auto b = response(RRecursive4dBlurOp(sigma), int(12 * sigma) + 61, 200);
        // With an impulse of 200, a 1e-3 tolerance is a relative error of 5e-6 on the weight sum.
        EXPECT_NEAR(sum(*a), 200, 1e-3) << sigma;
        EXPECT_NEAR(sum(*b), 200, 1e-3) << sigma;
    }
    for (double alpha : {0.5, 1.0, 2.0}) {
        // The exponential blur takes alpha rather than sigma, and a fixed 121-wide plane is used
        // for every alpha.
        auto c = response(RSimpleRecursive2dBlurOp(alpha), 121, 200);
        EXPECT_NEAR(sum(*c), 200, 1e-3) << alpha;
    }
}

TEST(RecursiveBlur, ImpulseResponseFollowsScipyGaussian) {
    for (double sigma : {0.7, 1.0, 2.0, 4.0, 8.0, 16.0}) {
        // For sigma 0.7 the side is int(8.4) + 41 = 49, and for sigma 16 it is 233.
        const int n = int(12 * sigma) + 41;
        auto in = impulse(n, n, 200);
        // The reference runs on the full impulse image, ground included; this test and the line
        // test pass 0 after sigma, where the gradient test passes 1.
        auto ref = scipyReference(*in, "gaussian", std::to_string(sigma) + " 0");
        if (!ref)
            GTEST_SKIP() << "SUITE_PYTHON not set";
        auto out = response(RRecursive4dBlurOp(sigma), n, 200);
        for (long i = 0; i < ref->sampleCount(); ++i)
            ref->data[i] -= 50.0;
        // The tolerance is relative to the reference's centre value, so wide and narrow sigmas are
        // held to the same relative accuracy.
        const double peak = ref->columns[n / 2][n / 2];
        double worst = 0;
        for (long i = 0; i < out->sampleCount(); ++i)
            worst = std::max(worst, std::fabs(out->data[i] - ref->data[i]));
        // The product of two profiles: each within 5e-4 of scipy's, the spot within 1e-3.
        EXPECT_LT(worst, 1e-3 * peak) << "sigma " << sigma;
    }
}

// A bright column spreads along x alone: the profile of one axis, far from the top and
// bottom, follows scipy's sampled Gaussian to 5e-4 of its peak.
TEST(RecursiveBlur, LineResponseFollowsScipyGaussianToFiveTenThousandths) {
    for (double sigma : {0.7, 1.0, 2.0, 4.0, 8.0, 16.0}) {
        // The plane is twice as tall as it is wide, so the middle row read below lies at least 12
        // sigma from the top and bottom.
        const int w = int(12 * sigma) + 41, h = int(24 * sigma) + 41;
        RImage in(w, h, 50.0);
        for (int y = 0; y < h; ++y)
            in.columns[w / 2][y] += 200;
        auto ref = scipyReference(in, "gaussian", std::to_string(sigma) + " 0");
        if (!ref)
            GTEST_SKIP() << "SUITE_PYTHON not set";
        RImage ground(w, h, 50.0);
        RRecursive4dBlurOp op(sigma);
        std::unique_ptr<RImage> out(op.filter(&in, nullptr));
        std::unique_ptr<RImage> base(op.filter(&ground, nullptr));
        const int y = h / 2;
        const double peak = ref->columns[w / 2][y] - 50.0;
        double worst = 0;
        for (int x = 0; x < w; ++x) {
            // The filtered ground is subtracted sample by sample, as in response, so the line's
            // profile is compared on its own.
            const double got = out->columns[x][y] - base->columns[x][y];
            worst = std::max(worst, std::fabs(got - (ref->columns[x][y] - 50.0)));
        }
        EXPECT_LT(worst, 5e-4 * peak) << "sigma " << sigma << " worst " << worst / peak;
    }
}

// A blur averages: a flat picture has nothing to average, up to its borders, however wide the
// blur.
TEST(RecursiveBlur, FlatPlanesStayFlat) {
    // The 40×30 plane at 100 stays inside the clamp range, so any drift away from 100 comes from
    // the filter itself.
    RImage flat(40, 30, 100.0);
    auto expectFlat = [&](RImage* out, const std::string& what) {
        std::unique_ptr<RImage> owned(out);
        double worst = 0;
        for (long i = 0; i < out->sampleCount(); ++i)
            worst = std::max(worst, std::fabs(out->data[i] - 100.0));
        EXPECT_LT(worst, 1e-6) << what;
    };
    // Sigmas of 64 and more exceed the plane's size, so the recursions run mostly on border values
    // and must still reproduce 100.
    for (double sigma : {0.5, 2.0, 8.0, 64.0, 1e3, 1e4}) {
        const std::string s = " sigma " + std::to_string(sigma);
        expectFlat(RRecursive2dBlurOp(sigma).filter(&flat, nullptr), "2d" + s);
        expectFlat(RRecursive4dBlurOp(sigma).filter(&flat, nullptr), "4d" + s);
        expectFlat(RBlurringIIROp(sigma).filter(&flat, nullptr), "IIR" + s);
    }
    for (double alpha : {0.05, 0.3, 1.0, 5.0})
        expectFlat(RSimpleRecursive2dBlurOp(alpha).filter(&flat, nullptr),
                   "exponential alpha " + std::to_string(alpha));
}

// Beyond what double precision can hold of the recursion, the blur leaves in clamped, as it
// does below one sample.
TEST(RecursiveBlur, HugeSigmaLeavesTheInputClamped) {
    // Samples are x·40 − y·20, ranging from −160 at (0,8) to 320 at (8,0), so clamping to [0, 255]
    // changes values at both ends.
    auto in = planeOf(9, 9, [](int x, int y) { return x * 40.0 - y * 20.0; });
    for (double huge : {1e6, 1e9}) {
        std::unique_ptr<RImage> a(RRecursive4dBlurOp(huge).filter(in.get(), nullptr));
        std::unique_ptr<RImage> b(RBlurringIIROp(huge).filter(in.get(), nullptr));
        for (long i = 0; i < in->sampleCount(); ++i) {
            // The comparison is exact, so for these sigmas the output must be the clamped input
            // bit for bit.
            EXPECT_EQ(a->data[i], std::clamp(in->data[i], 0.0, 255.0)) << huge;
            EXPECT_EQ(b->data[i], std::clamp(in->data[i], 0.0, 255.0)) << huge;
        }
    }
}

TEST(RecursiveBlur, NonPositiveParametersClampOnly) {
    auto in = planeOf(9, 9, [](int x, int y) { return x * 40.0 - y * 20.0; });
    // A quiet NaN is included next to zero and a negative value; each must still give the clamped
    // input and no NaN.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        std::unique_ptr<RImage> a(RRecursive4dBlurOp(bad).filter(in.get(), nullptr));
        std::unique_ptr<RImage> b(RSimpleRecursive2dBlurOp(bad).filter(in.get(), nullptr));
        for (long i = 0; i < in->sampleCount(); ++i) {
            EXPECT_EQ(a->data[i], std::clamp(in->data[i], 0.0, 255.0));
            EXPECT_EQ(b->data[i], std::clamp(in->data[i], 0.0, 255.0));
        }
    }
}

// A sigma far below one sample overflows the closed-form sums: no NaN comes out, the blur
// of vanishing width leaves in clamped.
TEST(RecursiveBlur, TinySigmaLeavesTheInputClamped) {
    auto in = planeOf(9, 9, [](int x, int y) { return x * 40.0 - y * 20.0; });
    for (double tiny : {1e-3, 1e-6}) {
        std::unique_ptr<RImage> a(RRecursive2dBlurOp(tiny).filter(in.get(), nullptr));
        std::unique_ptr<RImage> b(RRecursive4dBlurOp(tiny).filter(in.get(), nullptr));
        std::unique_ptr<RImage> c(RBlurringIIROp(tiny).filter(in.get(), nullptr));
        // The gradient operator for direction 0 must also return the clamped input at these
        // sigmas, not a derivative.
        std::unique_ptr<RImage> d(RGradientIIROp(0, tiny).filter(in.get(), nullptr));
        for (long i = 0; i < in->sampleCount(); ++i) {
            const double clamped = std::clamp(in->data[i], 0.0, 255.0);
            EXPECT_EQ(a->data[i], clamped) << tiny;
            EXPECT_EQ(b->data[i], clamped) << tiny;
            EXPECT_EQ(c->data[i], clamped) << tiny;
            EXPECT_EQ(d->data[i], clamped) << tiny;
        }
    }
}

TEST(RecursiveBlur, SelectionFiltersNothingAndConstantsStayInside) {
    auto in = noisePlane(30, 30, 0, 255, 7);
    RRecursive4dBlurOp op(2.0);
    RImage given(30, 30, 3.0);
    // With a null first argument, selectedFilter returns the plane passed as its third argument.
    EXPECT_EQ(op.selectedFilter(nullptr, in.get(), &given), &given);
    // The given plane still holds its fill of 3.0, so nothing was written into it.
    EXPECT_EQ(given.columns[4][4], 3.0);
    RImage flat(40, 40, 80.0);
    std::unique_ptr<RImage> out(op.filter(&flat, nullptr));
    // The 40×40 plane is larger than the 30-wide noise plane, and its centre sample stays at 80.
    EXPECT_NEAR(out->columns[20][20], 80.0, 1e-6);
}

TEST(RecursiveIIR, BlurringEqualsTheFourthOrderBlur) {
    auto in = noisePlane(37, 23, -20, 280, 8);
    for (double sigma : {0.8, 3.0}) {
        std::unique_ptr<RImage> a(RBlurringIIROp(sigma).filter(in.get(), nullptr));
        std::unique_ptr<RImage> b(RRecursive4dBlurOp(sigma).filter(in.get(), nullptr));
        // Equality is exact, so the IIR blur and the fourth-order blur must produce identical
        // doubles on the 37×23 noise plane.
        for (long i = 0; i < a->sampleCount(); ++i)
            EXPECT_EQ(a->data[i], b->data[i]);
    }
}

TEST(RecursiveIIR, GradientOfARamp) {
    // Samples are 2x + 50, so the true derivative along x is 2 everywhere and the sample at x =
    // 100 is 250.
    auto ramp = planeOf(200, 60, [](int x, int) { return 2.0 * x + 50; });
    RGradientIIROp g1(0, 1.0), g2(0, 2.0);
    std::unique_ptr<RImage> a(g1.filter(ramp.get(), nullptr));
    std::unique_ptr<RImage> b(g2.filter(ramp.get(), nullptr));
    const double p0a = g1.terms(0).p0, p0b = g2.terms(0).p0;
    // The result is the slope plus p0 times the sample value: at x = 100 that is 2 + p0·250.
    EXPECT_NEAR(a->columns[100][30], 2 + p0a * 250, 1e-9);
    EXPECT_NEAR(a->columns[100][30], 2.22, 0.01);
    EXPECT_NEAR(b->columns[100][30], 2 + p0b * 250, 1e-9);
    // For sigma 2 the p0 contribution is smaller, about 0.055 against about 0.22 for sigma 1.
    EXPECT_NEAR(b->columns[100][30], 2.055, 0.01);
    auto down = planeOf(60, 40, [](int x, int) { return 200.0 - 2 * x; });
    std::unique_ptr<RImage> c(g1.filter(down.get(), nullptr));
    // The falling ramp has slope −2, and the output is clamped at zero.
    EXPECT_EQ(c->columns[30][20], 0.0);  // negative derivatives clamp to 0
}

TEST(RecursiveIIR, GradientAgreesWithScipyOnIncreasingRamps) {
    // The derivative along x is 0.9 + 0.02x/3, which is positive across the plane, so no output is
    // clamped at zero.
    auto in = planeOf(120, 60, [](int x, int y) { return 0.9 * x + 0.01 * x * x / 3 + y * 0.2; });
    for (double sigma : {1.0, 2.0}) {
        auto ref = scipyReference(*in, "gaussian", std::to_string(sigma) + " 1");
        if (!ref)
            GTEST_SKIP() << "SUITE_PYTHON not set";
        RGradientIIROp op(0, sigma);
        std::unique_ptr<RImage> out(op.filter(in.get(), nullptr));
        const double p0 = op.terms(0).p0;
        // The margin is 6 sigma + 6 samples (12 for sigma 1, 18 for sigma 2), and every third
        // sample inside it is checked.
        const int m = int(6 * sigma) + 6;
        for (int x = m; x < 120 - m; x += 3)
            for (int y = m; y < 60 - m; y += 3)
                EXPECT_NEAR(out->columns[x][y], ref->columns[x][y],
                            std::fabs(p0) * in->columns[x][y] + 0.05)
                    << sigma << " " << x << "," << y;
    }
}

// The column pass starts its recursions from the column of in, not of the row result. On a
// plane constant along y every column of the row result is constant, so recursions started
// from it would keep it; started from in, the top and bottom rows move.
TEST(RecursiveFilters, ColumnPassStartsFromTheInput) {
    // Columns alternate between 200 and 0 along x and are constant along y.
    auto stripes = planeOf(40, 60, [](int x, int) { return x % 2 == 0 ? 200.0 : 0.0; });
    std::unique_ptr<RImage> blurred(RRecursive4dBlurOp(3.0).filter(stripes.get(), nullptr));
    for (int x : {20, 21}) {
        const double middle = blurred->columns[x][30];
        // Away from the top and bottom, rows 25 and 30 agree to 1e-4, as a plane constant along y
        // should.
        EXPECT_NEAR(blurred->columns[x][25], middle, 1e-4) << x;
        // Rows 0 and 59 differ from the middle by more than 1, which only happens if the column
        // recursions start from the input's columns.
        EXPECT_GT(std::fabs(blurred->columns[x][0] - middle), 1.0) << x;
        EXPECT_GT(std::fabs(blurred->columns[x][59] - middle), 1.0) << x;
    }

    auto ramp = planeOf(200, 60, [](int x, int) { return 2.0 * x + 50; });
    std::unique_ptr<RImage> slope(RGradientIIROp(0, 2.0).filter(ramp.get(), nullptr));
    EXPECT_NEAR(slope->columns[100][30], 2.055, 0.01);
    // The recursions start settled on in's end samples (50 + 2x), not on the row result's.
    EXPECT_GT(slope->columns[100][0], slope->columns[100][30] + 0.5);
}

TEST(RecursiveIIR, SecondDerivativeMoment) {
    for (double sigma : {1.0, 2.5}) {
        for (int d : {0, 1, 7}) {
            RGradient2_IIROp op(sigma, d);
            // Impulse response along the differentiated axis, read from the coefficients.
            const DericheTerms& t = op.terms(d == 1 ? 1 : 0);
            const int n = 400;
            // A unit impulse at index n with 400 samples on each side; P holds the causal pass and
            // Q the anticausal pass.
            std::vector<double> x(2 * n + 1, 0.0), P(2 * n + 1), Q(2 * n + 1);
            x[n] = 1.0;
            double moment = 0;
            for (int k = 0; k <= 2 * n; ++k) {
                // Causal recursion with numerator p0–p3 and feedback q1–q4; terms before index 0
                // are left out, which treats them as zero.
                P[k] = t.p0 * x[k] + (k >= 1 ? t.p1 * x[k - 1] - t.q1 * P[k - 1] : 0) +
                       (k >= 2 ? t.p2 * x[k - 2] - t.q2 * P[k - 2] : 0) +
                       (k >= 3 ? t.p3 * x[k - 3] - t.q3 * P[k - 3] : 0) +
                       (k >= 4 ? -t.q4 * P[k - 4] : 0);
            }
            // Anticausal recursion run from the far end with numerator r1–r4 and feedback qa1–qa4;
            // at returns zero for indices past 2n.
            for (int k = 2 * n; k >= 0; --k) {
                auto at = [&](int j, const std::vector<double>& v) {
                    return j <= 2 * n ? v[j] : 0.0;
                };
                Q[k] = t.r1 * at(k + 1, x) + t.r2 * at(k + 2, x) + t.r3 * at(k + 3, x) +
                       t.r4 * at(k + 4, x) -
                       (t.qa1 * at(k + 1, Q) + t.qa2 * at(k + 2, Q) + t.qa3 * at(k + 3, Q) +
                        t.qa4 * at(k + 4, Q));
            }
            // Sums (k − n)² times the full impulse response P + Q, the second moment about the
            // impulse position.
            for (int k = 0; k <= 2 * n; ++k)
                moment += double(k - n) * (k - n) * (P[k] + Q[k]);
            // The coefficients must give a second moment of −0.5 to within 1e-9, for both sigmas
            // and every direction tried.
            EXPECT_NEAR(moment, -0.5, 1e-9) << sigma << " " << d;
        }
    }
}

TEST(RecursiveIIR, SelectionAndTitles) {
    auto in = noisePlane(10, 10, 0, 255, 2);
    RGradientIIROp op(5, 1.0);  // counts as direction 0
    // Direction 5 still yields derivative coefficients, which differ from the blur's p0 at the
    // same sigma.
    EXPECT_FALSE(op.terms(0).p0 == RBlurringIIROp(1.0).terms(0).p0);
    std::unique_ptr<RImage> c(op.selectedFilter(nullptr, in.get(), nullptr));
    for (long i = 0; i < in->sampleCount(); ++i)
        EXPECT_EQ(c->data[i], in->data[i]);
}

}  // namespace
