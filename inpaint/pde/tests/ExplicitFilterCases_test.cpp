// Known solutions, hand values and pinned behaviours of single explicit filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "inpaint/pde/explicit/BeltramiFilters.h"
#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/explicit/LysakerFilters.h"
#include "inpaint/pde/explicit/MinMaxFlows.h"
#include "inpaint/pde/explicit/PeronaFilters.h"
#include "inpaint/pde/explicit/RMarquinaTVFilter.h"
#include "inpaint/pde/explicit/TVFilters.h"

namespace {

using Plane = std::unique_ptr<RImage>;

// The weight is kept only when the second argument is positive and both are finite. Zero, negative
// or NaN second arguments, and an infinite or NaN first argument, all give 0.
TEST(FidelityWeight, GuardAgainstNonPositiveEnergyAndInfiniteSums) {
    using explicit_scheme::guardedLambda;
    EXPECT_EQ(guardedLambda(0.3, 2.0), 0.3);
    EXPECT_EQ(guardedLambda(0.3, 0.0), 0.0);
    EXPECT_EQ(guardedLambda(0.3, -1.0), 0.0);
    EXPECT_EQ(guardedLambda(std::numeric_limits<double>::infinity(), 1.0), 0.0);
    EXPECT_EQ(guardedLambda(std::nan(""), 1.0), 0.0);
    EXPECT_EQ(guardedLambda(0.3, std::nan("")), 0.0);
}

// greyClamp limits a value to [0, 255] and falls back to its second argument when the value is
// NaN.
TEST(ExplicitScheme, ClampKeepsThePreviousValueForANotANumber) {
    using explicit_scheme::greyClamp;
    EXPECT_EQ(greyClamp(300.0, 7.0), 255.0);
    EXPECT_EQ(greyClamp(-3.0, 7.0), 0.0);
    EXPECT_EQ(greyClamp(12.5, 7.0), 12.5);
    EXPECT_EQ(greyClamp(std::nan(""), 7.0), 7.0);
    // An infinite sample makes its neighbours' increments not-a-number: they keep their values.
    auto in = planeOf(7, 7, [](int x, int y) {
        return x == 3 && y == 3 ? std::numeric_limits<double>::infinity() : 100.0 + x;
    });
    // One Beltrami step on a 7 x 7 plane with an infinite centre at (3, 3).
    Plane out(BeltramiFilter(1, 0.2).filter(in.get(), nullptr));
    EXPECT_EQ(out->columns[2][3], in->columns[2][3]);
    EXPECT_EQ(out->columns[4][4], in->columns[4][4]);
    // None of the 49 samples may become NaN.
    for (int i = 0; i < 49; ++i)
        EXPECT_FALSE(std::isnan(out->data[i])) << i;
}

TEST(FidelityWeight, FirstConstrainedStepHasLambdaZero) {
    auto in = noisePlane(12, 10, 0, 255, 13);
    auto mask = maskWith(12, 10, {{2, 2}, {3, 2}, {5, 6}, {8, 3}});
    // Runs the filter once unmasked and once with the four-pixel mask. After a single step the
    // reported weight must be 0 either way.
    auto check = [&](auto&& filter, const char* name) {
        for (AnImage* m : {static_cast<AnImage*>(nullptr), static_cast<AnImage*>(mask.get())}) {
            Plane out(m ? filter.selectedFilter(m, in.get(), nullptr)
                        : filter.filter(in.get(), nullptr));
            EXPECT_EQ(filter.currentLambda(), 0.0) << name << (m ? " masked" : "");
        }
    };
    // Each temporary filter lives until the end of its call, long enough for check() to run it and
    // read its weight.
    check(TVBeltramiFilter(1, 0.2), "TVBeltrami");
    check(TVFilter(1, 0.1, true), "TV");
    check(RdivergentROF(1, 0.1), "DivergentROF");
    check(RLysaker2thOrderFilter(1, 0.1), "Lysaker2");
    check(RLysaker4thOrderFilter(1, 0.1), "Lysaker4");
    check(RLysaker6thOrderFilter(1, 0.1), "Lysaker6");
    // Later steps estimate a finite weight.
    TVFilter tv(3, 0.1, true);
    Plane out(tv.filter(in.get(), nullptr));
    EXPECT_TRUE(std::isfinite(tv.currentLambda()));
    TVFilter fixed(2, 0.1, false);
    Plane out2(fixed.filter(in.get(), nullptr));
    // With the estimate turned off, the weight stays at the constructor's 0.1, stored in single
    // precision and widened back.
    EXPECT_EQ(fixed.currentLambda(), static_cast<double>(0.1f));
}

// Counts samples above 127.5, half of 255, as the disc's area A, and returns sqrt(A / pi).
double discRadius(const RImage& p) {
    int above = 0;
    for (int i = 0; i < p.width * p.height; ++i)
        above += p.data[i] > 127.5;
    return std::sqrt(above / M_PI);
}

TEST(RMeanCurvatureFilter, ADiscShrinksAsTheCurvatureFlowSays) {
    const double cx = 31.6, cy = 32.3, r0 = 20.0;
    // Each pixel averages 8 x 8 subsamples, giving 255 times the covered fraction. The centre sits
    // off the pixel grid at (31.6, 32.3).
    auto disc = planeOf(64, 64, [&](int x, int y) {
        int inside = 0;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j) {
                const double dx = x - 0.5 + (i + 0.5) / 8 - cx, dy = y - 0.5 + (j + 0.5) / 8 - cy;
                inside += dx * dx + dy * dy < r0 * r0;
            }
        return 255.0 * inside / 64.0;
    });
    EXPECT_NEAR(discRadius(*disc), r0, 0.5);
    Plane out(RMeanCurvatureFilter(100, 0.2, 0.0, false).filter(disc.get(), nullptr));
    // Under curvature flow r^2 falls by 2 per unit time. With 100 steps of 0.2, t = 20, so r =
    // sqrt(400 - 40), about 18.97, checked to within one pixel.
    EXPECT_NEAR(discRadius(*out), std::sqrt(r0 * r0 - 2.0 * 100 * 0.2), 1.0);
}

TEST(PeronaFilters, HugeContrastIsLinearDiffusion) {
    // u = x^2 has Laplacian 2 everywhere.
    auto u = planeOf(12, 9, [](int x, int) { return double(x * x); });
    // A contrast of 1e6 makes the edge-stopping weight practically 1, so one step of 0.1 adds 0.1
    // x 2 = 0.2 to each interior sample.
    Plane out(Perona1990Filter(1, 0.1, 1e6).filter(u.get(), nullptr));
    for (int x = 2; x <= 9; ++x)
        for (int y = 1; y <= 7; ++y)
            EXPECT_NEAR(out->columns[x][y], x * x + 2 * 0.1, 1e-9) << x << "," << y;
}

// Exposes the flux planes of one precompute on a given plane.
class WeickertProbe : public WeickertFilter {
  public:
    using WeickertFilter::WeickertFilter;
    // Points I0 and work at the given plane, begins a run, computes the fluxes once and reads
    // fluxX at (x, y). It then ends the run and drops work, so the probe can be reused on another
    // plane.
    double fluxAt(RImage& plane, int x, int y) {
        I0 = &plane;
        work.reset(plane.copy());
        beginRun(plane, nullptr);
        precompute();
        const double v = fluxX->columns[x][y];
        endRun();
        work.reset();
        return v;
    }
};

TEST(PeronaFilters, WeickertExponentAndUnsquaredContrast) {
    // m = (e^C - 1) / (2 C): 4.0000078 for C = 3.31488 (the constant that makes m = 4).
    EXPECT_NEAR(WeickertFilter(1, 0.1, 5.0, 3.31488).exponent(), 4.0000078, 1e-6);
    // I = a x gives s = a^2 inside; with a^2 = lambda = 5 the weight is 1 - exp(-C).
    const double a = std::sqrt(5.0), C = 3.31488;
    auto ramp = planeOf(9, 9, [&](int x, int) { return a * x; });
    WeickertProbe probe(1, 0.1, 5.0, C);
    EXPECT_NEAR(probe.fluxAt(*ramp, 4, 4), (1.0 - std::exp(-C)) * a, 1e-12);
    // Below 1e-8f the weight is 1.
    auto gentle = planeOf(9, 9, [](int x, int) { return 1e-5 * x; });
    // A slope of 1e-5 gives a squared gradient of 1e-10, under the 1e-8f threshold. The flux is
    // then the plain forward difference.
    EXPECT_EQ(probe.fluxAt(*gentle, 4, 4), gentle->dfX_0(4, 4));
}

TEST(PeronaFilters, MaximumPrincipleAndJacobiSweeps) {
    auto in = noisePlane(16, 14, 50, 200, 17);
    // The bounds come from interior samples only, the region checked below.
    double lo = 255, hi = 0;
    for (int x = 1; x < 15; ++x)
        for (int y = 1; y < 13; ++y) {
            lo = std::min(lo, in->columns[x][y]);
            hi = std::max(hi, in->columns[x][y]);
        }
    // Twenty steps of each filter must keep every interior sample within the input's interior
    // range.
    std::unique_ptr<AbsRImageFilter> filters[] = {
        std::make_unique<Perona1990Filter>(20, 0.1, 5.0),
        std::make_unique<RegularisedPeronaFilter>(20, 0.1, 5.0),
        std::make_unique<WeickertFilter>(20, 0.1, 5.0, 3.31488),
        std::make_unique<RgaussJacobiROF>(20, 0.1)};
    for (auto& f : filters) {
        Plane out(f->filter(in.get(), nullptr));
        for (int x = 1; x < 15; ++x)
            for (int y = 1; y < 13; ++y) {
                EXPECT_GE(out->columns[x][y], lo - 1e-9);
                EXPECT_LE(out->columns[x][y], hi + 1e-9);
            }
    }
}

// Rebuilds one Gauss-Jacobi update at (2, 2) by hand. Each side's coefficient is 1 / sqrt(eps +
// d^2 + t^2), with d the one-sided difference across that side and t the central difference along
// it. The update is (lambda u + sum k (n + u) / 2) / (lambda + sum k).
TEST(RgaussJacobiROF, WeighsThePreviousIterate) {
    auto in = noisePlane(5, 5, 0, 255, 23);
    // The filter's eps is 0.01 in single precision, so the expected value widens the same float.
    const double lambda = 2.0, eps = static_cast<double>(0.01f);
    RgaussJacobiROF f(1, lambda);
    const double* const* c = in->columns;
    const double u = c[2][2];
    auto coef = [&](double a, double b) { return 1.0 / std::sqrt(eps + a * a + b * b); };
    const double n[4] = {c[3][2], c[1][2], c[2][3], c[2][1]};
    const double k[4] = {
        coef(c[3][2] - u, (c[3][3] - c[3][1]) * 0.5), coef(c[1][2] - u, (c[1][3] - c[1][1]) * 0.5),
        coef((c[3][3] - c[1][3]) * 0.5, c[2][3] - u), coef((c[3][1] - c[1][1]) * 0.5, c[2][1] - u)};
    double num = lambda * u, den = lambda;
    for (int i = 0; i < 4; ++i) {
        num += k[i] * (n[i] + u) * 0.5;
        den += k[i];
    }
    EXPECT_NEAR(f.operation(*in, 2, 2), num / den, 1e-12);
}

// An 11 x 11 plane of 100 with a single 110 at the centre.
Plane bump() {
    return planeOf(11, 11, [](int x, int y) { return x == 5 && y == 5 ? 110.0 : 100.0; });
}

TEST(LysakerFilters, OrderTwoSharpensABumpAsWritten) {
    auto in = bump();
    Plane out(RLysaker2thOrderFilter(1, 0.1).filter(in.get(), nullptr));
    // One step pushes the bump above its starting height instead of flattening it.
    EXPECT_GT(out->columns[5][5], 110.0);
}

TEST(LysakerFilters, OrderTwoTakesForwardDifferencesInsideAndCentralOnesOnAList) {
    auto in = bump();
    const double eps = static_cast<double>(0.1f), dt = 0.1;
    // Whole interior: fluxes W(x+1) - W(x) normalised, so only the pixels before the bump see
    // it: f at (4, 5) and (5, 4), -f at (5, 5), with f = 10 / (10 + eps).
    const double f = 10.0 / (10.0 + eps);
    Plane out(RLysaker2thOrderFilter(1, dt).filter(in.get(), nullptr));
    // With eps the widened 0.1f, f = 10 / 10.1, about 0.990, so the centre reaches about 110.099.
    EXPECT_NEAR(out->columns[5][5], 110.0 + dt * f, 1e-12);
    EXPECT_NEAR(out->columns[4][5], 100.0 + dt * f / 2, 1e-12);
    EXPECT_NEAR(out->columns[6][5], 100.0 - dt * f / 2, 1e-12);
    EXPECT_NEAR(out->columns[3][5], 100.0 - dt * f / 2, 1e-12);
    // Every interior pixel listed: central differences, g = 5 / (5 + eps) on both sides.
    std::vector<std::pair<int, int>> all;
    for (int x = 1; x < 10; ++x)
        for (int y = 1; y < 10; ++y)
            all.emplace_back(x, y);
    // Listing all 81 interior pixels selects the central-difference path.
    auto mask = maskWith(11, 11, all);
    const double g = 5.0 / (5.0 + eps);
    Plane listed(RLysaker2thOrderFilter(1, dt).selectedFilter(mask.get(), in.get(), nullptr));
    // With g = 5 / 5.1, about 0.980, the centre gains 0.1 x 2 x 0.980, about 0.196.
    EXPECT_NEAR(listed->columns[5][5], 110.0 + dt * 2 * g, 1e-12);
    // Central differences treat both sides alike, so the left and right neighbours match exactly.
    EXPECT_EQ(listed->columns[4][5], listed->columns[6][5]);
}

TEST(LysakerFilters, OrderFourSmoothsABumpSymmetrically) {
    auto in = bump();
    // Three fourth-order steps lower the centre. The result stays symmetric in x, in y, and
    // between the two axes, up to rounding.
    Plane out(RLysaker4thOrderFilter(3, 0.1).filter(in.get(), nullptr));
    EXPECT_LT(out->columns[5][5], 110.0);
    for (int d = 1; d <= 3; ++d) {
        EXPECT_DOUBLE_EQ(out->columns[5 + d][5], out->columns[5 - d][5]);
        EXPECT_DOUBLE_EQ(out->columns[5][5 + d], out->columns[5][5 - d]);
        EXPECT_DOUBLE_EQ(out->columns[5 + d][5], out->columns[5][5 + d]);
    }
}

TEST(GeodesicBeltramiFilter, CorrectionClampsReadsOutsideThePlane) {
    auto in = noisePlane(6, 6, 0, 255, 31);
    GeodesicBeltramiFilter f(1, 0.2, 0.04);
    // Indices clamped to 0..5 reproduce the filter's reads past the edge. g(0, 1) and g(1, 0) need
    // samples at index -1.
    auto at = [&](int x, int y) { return in->columns[std::clamp(x, 0, 5)][std::clamp(y, 0, 5)]; };
    auto g = [&](int x, int y) {
        const double ix = (at(x + 1, y) - at(x - 1, y)) * 0.5,
                     iy = (at(x, y + 1) - at(x, y - 1)) * 0.5;
        // The weight is 1 / (1 + |grad I|^2) with central differences.
        return 1.0 / (1.0 + ix * ix + iy * iy);
    };
    const double expected =
        in->dfX_0(1, 1) * (g(2, 1) - g(0, 1)) * 0.5 + in->dfY_0(1, 1) * (g(1, 2) - g(1, 0)) * 0.5;
    EXPECT_DOUBLE_EQ(f.viscosityGradCorrection(*in, 1, 1), expected);
    EXPECT_DOUBLE_EQ(f.g(*in, 2, 2), g(2, 2));
}

TEST(MinMaxFlows, ThresholdPicksMinOrMax) {
    auto in = noisePlane(14, 12, 60, 180, 41);
    // The arguments are iterations, step, threshold and radius. A threshold of 1000, above every
    // sample, only lowers values; 0 only raises them. 60, the lower bound given to noisePlane,
    // lowers nothing.
    Plane minOnly(RMinMaxBinaryFlow(2, 0.2, 1000.0, 1).filter(in.get(), nullptr));
    Plane maxOnly(RMinMaxBinaryFlow(2, 0.2, 0.0, 1).filter(in.get(), nullptr));
    Plane atLowest(RMinMaxBinaryFlow(1, 0.2, 60.0, 1).filter(in.get(), nullptr));
    int lowered = 0, raised = 0;
    for (int i = 0; i < 14 * 12; ++i) {
        EXPECT_LE(minOnly->data[i], in->data[i]);
        EXPECT_GE(maxOnly->data[i], in->data[i]);
        EXPECT_GE(atLowest->data[i], in->data[i]);
        lowered += minOnly->data[i] < in->data[i];
        raised += maxOnly->data[i] > in->data[i];
    }
    EXPECT_GT(lowered, 0);
    EXPECT_GT(raised, 0);
}

TEST(MinMaxFlows, OnlyTheMaskedStepClamps) {
    auto in = noisePlane(12, 12, 0, 256, 43);
    std::vector<std::pair<int, int>> all;
    for (int x = 1; x < 11; ++x)
        for (int y = 1; y < 11; ++y)
            all.emplace_back(x, y);
    auto mask = maskWith(12, 12, all);
    // A step of 50 drives the unmasked run outside [0, 255], while the masked run clamps every
    // sample into range.
    Plane free(RMinMaxBinaryFlow(3, 50.0, 128.0, 1).filter(in.get(), nullptr));
    Plane held(RMinMaxBinaryFlow(3, 50.0, 128.0, 1).selectedFilter(mask.get(), in.get(), nullptr));
    bool outside = false;
    for (int i = 0; i < 144; ++i) {
        outside |= free->data[i] < 0.0 || free->data[i] > 255.0;
        EXPECT_TRUE(held->data[i] >= 0.0 && held->data[i] <= 255.0);
    }
    EXPECT_TRUE(outside);
    // The masked range is shifted by one: with r = 1 the unmasked step moves x = 2 .. 9, the
    // masked one x = 3 .. 10.
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(held->columns[2][y], in->columns[2][y]);
        EXPECT_EQ(free->columns[1][y], in->columns[1][y]);
        EXPECT_EQ(free->columns[10][y], in->columns[10][y]);
    }
    // Column 10 lies in the masked range only, so some of its interior samples must move.
    int movedLast = 0;
    for (int y = 3; y < 10; ++y)
        movedLast += held->columns[10][y] != in->columns[10][y];
    EXPECT_GT(movedLast, 0);
}

TEST(MinMaxFlows, FlowThresholdTakesTheTransposedPair) {
    // Column x + 1 (i = 1) holds the largest vertical difference: the threshold is the mean of
    // the horizontal pair at row y + 1.
    auto in = planeOf(9, 9, [](int x, int y) {
        if (x == 5 && y == 2)
            return 200.0;
        return 10.0 * x + y;
    });
    // Radius 2 at (4, 4): the pairs lie at x = 2 and x = 6.
    RMinMaxGreyFlow f(ClassicMinMaxFlow, 1, 0.2, 0.0, 2);
    f.flowThreshold(*in, 4, 4);
    // On 10 x + y the pair at row 5 holds 25 and 65, so the threshold is 45.
    EXPECT_EQ(f.currentThreshold(), (in->columns[6][5] + in->columns[2][5]) * 0.5);
    // Every pair difference 0: the horizontal pair at row y - r.
    auto bowl = planeOf(
        9, 9, [](int x, int y) { return double((x - 4) * (x - 4) + 3 * (y - 4) * (y - 4)); });
    f.flowThreshold(*bowl, 4, 4);
    // The bowl is symmetric, so every pair difference is 0. Row 2 holds 16 at both x = 2 and x =
    // 6, giving 16.
    EXPECT_EQ(f.currentThreshold(), (bowl->columns[6][2] + bowl->columns[2][2]) * 0.5);
}

TEST(MinMaxFlows, RadiusZeroAndPlanesTooSmall) {
    auto in = noisePlane(8, 8, 0, 255, 47);
    RMinMaxGreyFlow zero(ClassicMinMaxFlow, 1, 0.2, 0.0, 0);
    // With radius 0 the window is the pixel itself, so the average and the threshold are that
    // sample.
    EXPECT_EQ(zero.average(*in, 3, 3), in->columns[3][3]);
    zero.flowThreshold(*in, 3, 3);
    EXPECT_EQ(zero.currentThreshold(), in->columns[3][3]);
    Plane moved(zero.filter(in.get(), nullptr));
    int changed = 0;
    for (int i = 0; i < 64; ++i)
        changed += moved->data[i] != in->data[i];
    // Even with radius 0 a run still moves some pixels.
    EXPECT_GT(changed, 0);
    auto tiny = noisePlane(6, 9, 0, 255, 53);
    // The by-pixel loop below visits x = r + 1 .. w - r - 2, which for 6 columns and r = 2 is 3 ..
    // 2. That range is empty, so nothing moves.
    Plane same(RMinMaxGreyFlow(RofMinMaxFlow, 3, 0.2, 4.0, 2).filter(tiny.get(), nullptr));
    for (int i = 0; i < 54; ++i)
        EXPECT_EQ(same->data[i], tiny->data[i]);
}

TEST(MinMaxFlows, WeakGradientsKeepTheThreshold) {
    auto in = noisePlane(10, 10, 100, 101, 59);
    RMinMaxGreyFlow f(BeltramiMinMaxFlow, 1, 0.2, 50.0, 1);
    // Samples from 100 to 101 keep every gradient weak. The result is then the Beltrami ratio N(1)
    // / D(1)^2 from the local derivatives.
    const image_flows::Derivatives d(*in, 4, 4);
    EXPECT_DOUBLE_EQ(f.operation(*in, 4, 4), d.N(1.0) / (d.D(1.0) * d.D(1.0)));
    // A weak gradient leaves the threshold at 164.0, the same value the next test treats as
    // untouched.
    EXPECT_EQ(f.currentThreshold(), 164.0);
}

TEST(MinMaxFlows, ARunKeepsTheThresholdOfTheLastStrongPixel) {
    // Noise left of column 150, a gentle slope to the right: the last strong-gradient pixel
    // lies well before the last pixel visited, and every window there gives its own threshold. A run leaves the threshold that calling operation() at
    // every visited pixel in order leaves, whether its pixels moved on one thread or on many.
    const int w = 220, h = 130, r = 2;
    auto in = noisePlane(w, h, 0, 255, 67);
    for (int x = 150; x < w; ++x)
        for (int y = 0; y < h; ++y)
            in->columns[x][y] = 60.0 + 0.5 * x + 0.25 * y;
    // Lists interior pixels where (x + 2 y) mod 3 is not 0, spreading gaps over the whole plane.
    std::vector<std::pair<int, int>> on;
    for (int x = 1; x < w - 1; ++x)
        for (int y = 1; y < h - 1; ++y)
            if ((x + 2 * y) % 3 != 0)
                on.push_back({x, y});
    auto mask = maskWith(w, h, on);
    for (bool masked : {false, true}) {
        RMinMaxGreyFlow byPixel(ClassicMinMaxFlow, 1, 0.2, 20.0, r);
        // The masked range is shifted by one, as in the clamping test. It also skips the first row
        // and column and the unlisted pixels.
        for (int x = r + 1; x <= w - r - 2 + masked; ++x)
            for (int y = r + 1; y <= h - r - 2 + masked; ++y)
                if (!masked || (x > r + 1 && y > r + 1 && (x + 2 * y) % 3 != 0))
                    byPixel.operation(*in, x, y);
        // Makes sure the reference walk set a threshold, so the equality below is not two
        // untouched values.
        ASSERT_NE(byPixel.currentThreshold(), 164.0);
        RMinMaxGreyFlow run(ClassicMinMaxFlow, 1, 0.2, 20.0, r);
        Plane out(masked ? run.selectedFilter(mask.get(), in.get(), nullptr)
                         : run.filter(in.get(), nullptr));
        // The run's final threshold must equal that of the ordered walk, whichever thread handled
        // the last strong pixel.
        EXPECT_EQ(run.currentThreshold(), byPixel.currentThreshold()) << masked;
    }
}

TEST(RMarquinaTVFilter, BelowTheThresholdOnlyTheFidelityTermMoves) {
    auto in = noisePlane(10, 10, 100, 110, 61);
    // A threshold no gradient reaches and no fidelity weight: nothing moves.
    Plane still(RMarquinaTVFilter(2, 0.2, 0.0, 1e9).filter(in.get(), nullptr));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(still->data[i], in->data[i]);
    // The same threshold with fidelity 0.1: only the fidelity term can move samples, and some do.
    Plane moved(RMarquinaTVFilter(2, 0.2, 0.1, 1e9).filter(in.get(), nullptr));
    int changed = 0;
    for (int i = 0; i < 100; ++i)
        changed += moved->data[i] != in->data[i];
    EXPECT_GT(changed, 0);
}

}  // namespace
