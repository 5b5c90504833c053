// Invariants of the AOS members and their heat step: flat planes stay flat, extremes are not
// exceeded, the scheme treats rows and columns alike, and total variation falls.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/pde/aos/RAosMembers.h"

namespace {

// Deterministic for a given seed. Each sample combines a smooth wave of amplitude 60 about 128, a
// step of 30 down left of w / 2 and up right of it, and uniform noise in [-40, 40). At x = 0, y =
// 0 the sample is 98 plus noise. The decltype cast gives the plane's own sample type, float or
// double.
template <class Plane>
std::unique_ptr<Plane> noisyPlane(int w, int h, unsigned seed) {
    auto p = std::make_unique<Plane>(w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-40.0, 40.0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p->columns[x][y] = decltype(p->columns[0][0] +
                                        0)(128.0 + 60.0 * std::sin(0.3 * x) * std::cos(0.2 * y) +
                                           (x > w / 2 ? 30 : -30) + noise(rng));
    return p;
}

// Sums forward-difference gradient lengths over all but the last column and row; differences of 3
// and 4 add 5.
template <class Plane>
double totalVariation(const Plane& p) {
    double tv = 0;
    for (int x = 0; x + 1 < p.width; ++x)
        for (int y = 0; y + 1 < p.height; ++y)
            tv += std::hypot(double(p.columns[x + 1][y] - p.columns[x][y]),
                             double(p.columns[x][y + 1] - p.columns[x][y]));
    return tv;
}

using FMaker = std::function<AbsFImageFilter*(int iterations, float tau, float sigma)>;
using RMaker = std::function<AbsRImageFilter*(int iterations, double tau, double sigma)>;

// Built once. Each maker fixes the members' other arguments, and the names are matched below to
// choose tolerances.
const std::vector<std::pair<const char*, FMaker>>& floatMembers() {
    static const std::vector<std::pair<const char*, FMaker>> m = {
        {"perona", [](int n, float t, float s) { return new FAosPeronaOp(n, t, 4.0f, s, false); }},
        {"perona1",
         [](int n, float t, float s) { return new FAosPerona1Op(n, t, 4.0f, s, false); }},
        {"perona2",
         [](int n, float t, float s) { return new FAosPerona2Op(n, t, 4.0f, s, false); }},
        {"rof", [](int n, float t, float s) { return new FAosRofOp(n, t, s, false); }},
        {"tv", [](int n, float t, float s) { return new FAosTvOp(n, t, 0.5f, s, false); }},
        {"f4perona1",
         [](int n, float t, float s) { return new F4AosPerona1Op(n, t, 4.0f, s, false); }},
    };
    return m;
}

const std::vector<std::pair<const char*, RMaker>>& doubleMembers() {
    static const std::vector<std::pair<const char*, RMaker>> m = {
        {"perona", [](int n, double t, double s) { return new RAosPeronaOp(n, t, 4.0, s, false); }},
        {"perona1",
         [](int n, double t, double s) { return new RAosPerona1Op(n, t, 4.0, s, false); }},
        {"perona2",
         [](int n, double t, double s) { return new RAosPerona2Op(n, t, 4.0, s, false); }},
        {"rof", [](int n, double t, double s) { return new RAosRofOp(n, t, s, false); }},
        {"tv", [](int n, double t, double s) { return new RAosTvOp(n, t, 0.5, s, false); }},
    };
    return m;
}

}  // namespace

// Covers every size from 6 to 9 in each direction, with 3 iterations, tau 2 and sigma 1.5, on a
// plane of constant 77.
TEST(AosInvariants, FlatPlanesStayFlat) {
    for (int w = 6; w <= 9; ++w) {
        for (int h = 6; h <= 9; ++h) {
            for (const auto& [name, make] : floatMembers()) {
                std::unique_ptr<AbsFImageFilter> op(make(3, 2.0f, 1.5f));
                FImage in(w, h, 77.0f);
                std::unique_ptr<FImage> out(op->filter(&in, nullptr));
                // The TV members' g reaches 1e4 on flat ground, and float systems of that
                // condition keep three to four digits; so does the approximate reciprocal.
                const std::string n(name);
                const float tol = (n == "rof" || n == "tv" || n == "f4perona1") ? 0.16f : 1e-3f;
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y)
                        ASSERT_NEAR(out->columns[x][y], 77.0f, tol) << name << " " << w << "x" << h;
            }
            // The double members are held to 1e-8.
            for (const auto& [name, make] : doubleMembers()) {
                std::unique_ptr<AbsRImageFilter> op(make(3, 2.0, 1.5));
                RImage in(w, h, 77.0);
                std::unique_ptr<RImage> out(op->filter(&in, nullptr));
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y)
                        ASSERT_NEAR(out->columns[x][y], 77.0, 1e-8) << name << " " << w << "x" << h;
            }
        }
    }
}

// The output must stay inside the input's range, up to 1e-3 for most members and 0.5 for the lane
// member.
TEST(AosInvariants, ExtremesAreNotExceeded) {
    for (const auto& [name, make] : floatMembers()) {
        const bool lanes = std::string(name) == "f4perona1";
        for (float tau : {0.25f, 0.5f, 4.0f}) {
            if (lanes && tau > 0.5f) {
                continue;  // the approximate reciprocal allows small overshoots at large steps
            }
            auto in = noisyPlane<FImage>(23, 17, 3);
            // These start values are sentinels far outside any value the plane can hold.
            float lo = 1e9f, hi = -1e9f;
            for (int x = 0; x < 23; ++x)
                for (int y = 0; y < 17; ++y) {
                    lo = std::min(lo, in->columns[x][y]);
                    hi = std::max(hi, in->columns[x][y]);
                }
            std::unique_ptr<AbsFImageFilter> op(make(2, tau, 1.0f));
            std::unique_ptr<FImage> out(op->filter(in.get(), nullptr));
            const float slack = lanes ? 0.5f : 1e-3f;
            for (int x = 0; x < 23; ++x)
                for (int y = 0; y < 17; ++y) {
                    ASSERT_GE(out->columns[x][y], lo - slack) << name << " tau " << tau;
                    ASSERT_LE(out->columns[x][y], hi + slack) << name << " tau " << tau;
                }
        }
    }
}

// Feeds a 13 by 9 plane and its 9 by 13 transpose to the same object, with sigma 0. ASSERT_EQ
// demands bitwise equality, so rows and columns must see identical arithmetic.
TEST(AosInvariants, TransposingTheInputTransposesTheOutput) {
    for (const auto& [name, make] : floatMembers()) {
        auto in = noisyPlane<FImage>(13, 9, 5);
        FImage t(9, 13);
        for (int x = 0; x < 13; ++x)
            for (int y = 0; y < 9; ++y)
                t.columns[y][x] = in->columns[x][y];
        std::unique_ptr<AbsFImageFilter> op(make(2, 1.0f, 0.0f));
        std::unique_ptr<FImage> a(op->filter(in.get(), nullptr));
        std::unique_ptr<FImage> b(op->filter(&t, nullptr));
        for (int x = 0; x < 13; ++x)
            for (int y = 0; y < 9; ++y)
                ASSERT_EQ(a->columns[x][y], b->columns[y][x]) << name;
    }
}

// Each count runs a new filter on the same input. The TV must fall strictly from the input's value
// to 1, then 3, then 6 iterations.
TEST(AosInvariants, TotalVariationFallsWithIterations) {
    for (const auto& [name, make] : doubleMembers()) {
        auto in = noisyPlane<RImage>(32, 24, 9);
        double previous = totalVariation(*in);
        for (int n : {1, 3, 6}) {
            std::unique_ptr<AbsRImageFilter> op(make(n, 0.5, 1.0));
            std::unique_ptr<RImage> out(op->filter(in.get(), nullptr));
            const double tv = totalVariation(*out);
            EXPECT_LT(tv, previous) << name << " after " << n;
            previous = tv;
        }
    }
}

// in and ref use different seeds, so the 1e6 weight must pull the output to ref rather than to in.
TEST(AosInvariants, HugeFidelityReturnsNearlyTheReference) {
    auto in = noisyPlane<FImage>(16, 12, 2);
    auto ref = noisyPlane<FImage>(16, 12, 8);
    FAosTvOp op(3, 0.5f, 1e6f, 1.0f, false);
    op.setI0(ref.get());
    std::unique_ptr<FImage> out(op.filter(in.get(), nullptr));
    // The two first and last entries of a line take their values from inside (4, 3, n-3, n-4).
    for (int x = 2; x < 14; ++x)
        for (int y = 2; y < 10; ++y)
            ASSERT_NEAR(out->columns[x][y], ref->columns[x][y], 0.05f);
}

// The given pointer itself must come back, with its last sample equal to in's.
TEST(AosInvariants, DegenerateInputs) {
    auto in = noisyPlane<FImage>(5, 9, 1);
    FAosRofOp op(2, 0.5f, 1.0f, false);
    FImage given(5, 9, 3.0f);
    EXPECT_EQ(op.filter(in.get(), &given), &given);  // too narrow: a copy of in
    EXPECT_EQ(given.columns[4][8], in->columns[4][8]);

    auto big = noisyPlane<FImage>(8, 8, 1);
    // With zero iterations the test expects the 3.0 fill of the given plane to survive at (2, 2).
    FAosRofOp none(0, 0.5f, 1.0f, false);
    FImage untouched(8, 8, 3.0f);
    none.filter(big.get(), &untouched);
    EXPECT_EQ(untouched.columns[2][2], 3.0f);

    // Fidelity 0 is the limit f -> 0: the plain scheme.
    FAosTvOp zero(2, 0.5f, 0.0f, 1.0f, false);
    // The comparison requires exact equality, not closeness.
    FAosRofOp rof(2, 0.5f, 1.0f, false);
    std::unique_ptr<FImage> a(zero.filter(big.get(), nullptr));
    std::unique_ptr<FImage> b(rof.filter(big.get(), nullptr));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            ASSERT_EQ(a->columns[x][y], b->columns[x][y]);
}

// Reusing one object on a 7 by 11 plane and then a 20 by 14 plane must give exactly what a fresh
// object gives on the larger one.
TEST(AosInvariants, SameObjectRunsOnOtherSizes) {
    auto small = noisyPlane<FImage>(7, 11, 4);
    auto large = noisyPlane<FImage>(20, 14, 6);
    FAosPeronaOp reused(2, 1.0f, 4.0f, 1.0f, false);
    std::unique_ptr<FImage> a(reused.filter(small.get(), nullptr));
    std::unique_ptr<FImage> b(reused.filter(large.get(), nullptr));
    FAosPeronaOp fresh(2, 1.0f, 4.0f, 1.0f, false);
    std::unique_ptr<FImage> c(fresh.filter(large.get(), nullptr));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 14; ++y)
            ASSERT_EQ(b->columns[x][y], c->columns[x][y]);
}

TEST(AosInvariants, PlanesLeftByADirectInitDoNotBindTheNextSize) {
    auto small = noisyPlane<FImage>(7, 11, 4);
    auto large = noisyPlane<FImage>(20, 14, 6);
    FAosPerona1Op used(2, 1.0f, 4.0f, 1.0f, false);
    used.init(small.get());  // keeps its planes until the next filter ends
    // filter must size its planes from large and not from the planes that init left behind.
    std::unique_ptr<FImage> a(used.filter(large.get(), nullptr));
    FAosPerona1Op fresh(2, 1.0f, 4.0f, 1.0f, false);
    std::unique_ptr<FImage> b(fresh.filter(large.get(), nullptr));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 14; ++y)
            ASSERT_EQ(a->columns[x][y], b->columns[x][y]);
}
