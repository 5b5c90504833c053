/*
 * Runs a table of colour PDE filters through shared checks. Each entry holds a name and a factory,
 * and every test builds fresh filters from it. The checks cover constant images, value range,
 * border pixels, a null mask and zero iterations, and masked runs that change only listed pixels.
 * Further tests pin exponent clamping in the Tang filters, the chromatic filter equalling the
 * anisotropic one, the TV fidelity weight after the first step, and a black pixel under chromatic
 * diffusion. Names drive the per-filter expectations, so renaming an entry changes which branch
 * checks it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "inpaint/pde/colour/ColorEdgeFilters.h"
#include "inpaint/pde/colour/ColorPdeFilters.h"
#include "inpaint/pde/tests/ExplicitPlanes.h"

namespace {

// The single-precision 1e-8 widened to double, used as the epsilon in the expected drifts below.
const double kEps = static_cast<double>(1e-8f);

// Gives the three channels the seeds seed, seed + 1 and seed + 2, so they differ. set() copies
// each noise plane in.
std::unique_ptr<Real3CImage> noiseColour(int w, int h, uint32_t seed) {
    auto img = std::make_unique<Real3CImage>(w, h, 0.0);
    for (int c = 0; c < 3; ++c) {
        auto p = noisePlane(w, h, 0, 255, seed + c);
        img->channels[c]->set(*p);
    }
    return img;
}

using Maker = std::function<std::unique_ptr<ARColorImageFilter>()>;

struct Named {
    const char* name;
    Maker make;
};

// Each factory uses three iterations. The first number after it is 0.1 in every entry except tv,
// which uses 0.15.
const Named kFilters[] = {
    {"beltrami", [] { return std::make_unique<ColorBeltramiFilter>(3, 0.1); }},
    {"tv", [] { return std::make_unique<TVColorBeltramiFilter>(3, 0.15); }},
    {"tangIso", [] { return std::make_unique<TangColorIsotropicFilter>(3, 0.1, 0.0, 1.5); }},
    {"tangAniso", [] { return std::make_unique<TangColorAnisotropicFilter>(3, 0.1, 0.1, 1.5); }},
    {"tangChroma", [] { return std::make_unique<TangChromaticFilter>(3, 0.1, 0.1, 1.5); }},
    {"shock", [] { return std::make_unique<ColorShockFilter>(3, 0.1, 30.0); }},
    {"shapiro", [] { return std::make_unique<ColorShapiroFilter>(3, 0.1, 30.0); }},
    {"selective", [] { return std::make_unique<SelectiveDericheFilter>(3, 0.1, 30.0); }},
    {"combined", [] { return std::make_unique<CombinedDericheFilter>(3, 0.1, 30.0, 0.1, 30.0); }},
};

TEST(ColorFilters, ConstantColourImages) {
    Real3CImage flat(10, 8, 120.0, 60.0, 200.0);
    const double rgb[3] = {120.0, 60.0, 200.0};
    // The 0.1 and 900 = 30^2 match the 0.1 and 30.0 passed to the shock and combined filters. Each
    // interior sample of a one-step run drops by this amount, while the border stays put.
    const double shockDrop = 0.1 * (1 - std::exp(-1.0 / 900.0)) * std::sqrt(kEps);
    for (const auto& f : kFilters) {
        const std::string name = f.name;
        // The chromatic diffusion's source moves the interior off the border by lambda
        // eps^(p/2) per step, and its p < 2 fluxes amplify that from the second step on:
        // one step is checked; so for the shock terms, whose sign turns once the interior
        // has moved off the border.
        std::unique_ptr<ARColorImageFilter> filter = f.make();
        if (name == "tangAniso")
            filter = std::make_unique<TangColorAnisotropicFilter>(1, 0.1, 0.1, 1.5);
        if (name == "tangChroma")
            filter = std::make_unique<TangChromaticFilter>(1, 0.1, 0.1, 1.5);
        if (name == "shock")
            filter = std::make_unique<ColorShockFilter>(1, 0.1, 30.0);
        if (name == "combined")
            filter = std::make_unique<CombinedDericheFilter>(1, 0.1, 30.0, 0.1, 30.0);
        std::unique_ptr<Real3CImage> out(filter->filter(&flat, nullptr));
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 10; ++x)
                for (int y = 0; y < 8; ++y) {
                    const double v = out->channels[c]->columns[x][y];
                    const bool border = x == 0 || y == 0 || x == 9 || y == 7;
                    // Shock and combined must hit the border value or the interior drop to within
                    // 1e-12.
                    if (name == "shock" || name == "combined") {
                        EXPECT_NEAR(v, border ? rgb[c] : rgb[c] - shockDrop, 1e-12) << name;
                    } else if (name == "tangAniso" || name == "tangChroma") {
                        // With p = 1.5 the drift is lambda eps^0.75. For the 200 channel this
                        // gives 200 x 0.1 x 1e-6 x 1.01, about 2.0e-5, where 1.01 leaves one
                        // percent slack.
                        EXPECT_NEAR(v, rgb[c], rgb[c] * 0.1 * std::pow(kEps, 0.75) * 1.01)
                            << name << " " << x << "," << y;
                    } else {
                        // Every other filter must leave a constant colour exactly unchanged.
                        EXPECT_EQ(v, rgb[c]) << name << " " << x << "," << y;
                    }
                }
    }
}

// For every filter on one noise image: values stay in range, border pixels stay within 1e-9, and
// both a null-mask selectedFilter and mfilter with 0 iterations return the input exactly.
TEST(ColorFilters, RangeBorderZeroIterationsAndNoMask) {
    auto in = noiseColour(14, 11, 51);
    for (const auto& f : kFilters) {
        auto filter = f.make();
        std::unique_ptr<Real3CImage> out(filter->filter(in.get(), nullptr));
        std::unique_ptr<Real3CImage> none(filter->selectedFilter(nullptr, in.get(), nullptr));
        std::unique_ptr<Real3CImage> zero(filter->mfilter(0, in.get(), nullptr));
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 14; ++x)
                for (int y = 0; y < 11; ++y) {
                    const double v = out->channels[c]->columns[x][y];
                    const double i = in->channels[c]->columns[x][y];
                    EXPECT_GE(v, 0.0) << f.name;
                    // The chromatic family clamps the colour direction, not the value: a pixel
                    // keeps its length, at most 255 sqrt(3).
                    const bool chromatic = std::string(f.name).rfind("tangA", 0) == 0 ||
                                           std::string(f.name) == "tangChroma";
                    EXPECT_LE(v, chromatic ? 255.0 * std::sqrt(3.0) : 255.0) << f.name;
                    if (x == 0 || y == 0 || x == 13 || y == 10) {
                        EXPECT_NEAR(v, i, 1e-9) << f.name;
                    }
                    EXPECT_EQ(none->channels[c]->columns[x][y], i) << f.name;
                    EXPECT_EQ(zero->channels[c]->columns[x][y], i) << f.name;
                }
    }
}

TEST(ColorFilters, MaskedRunsChangeOnlyListedPixels) {
    auto in = noiseColour(12, 10, 61);
    // Lists the 4 x 4 block x = 4..7, y = 3..6 with value 1; everything else is 0.
    ByteImage mask(12, 10);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y)
            mask.setGrey(x, y, (x > 3 && x < 8 && y > 2 && y < 7) ? 1 : 0);
    for (const auto& f : kFilters) {
        auto filter = f.make();
        testing::internal::CaptureStdout();
        std::unique_ptr<Real3CImage> out(filter->selectedFilter(&mask, in.get(), nullptr));
        const std::string printed = testing::internal::GetCapturedStdout();
        // Of all the filters, only the shock filter prints during a masked run, and exactly this
        // text.
        EXPECT_EQ(printed, std::string(f.name) == "shock" ? "\nrestauration done\n" : "") << f.name;
        int changed = 0;
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 12; ++x)
                for (int y = 0; y < 10; ++y) {
                    const double v = out->channels[c]->columns[x][y];
                    const double i = in->channels[c]->columns[x][y];
                    if (mask.getGrey(x, y) != 1) {
                        EXPECT_NEAR(v, i, 1e-9) << f.name << " " << x << "," << y;
                    } else {
                        changed += v != i;
                    }
                }
        // At least one listed sample must change, so the masked run is not trivially a copy.
        EXPECT_GT(changed, 0) << f.name;
    }
}

TEST(ColorFilters, ExponentClampsAndTheChromaticTwin) {
    auto in = noiseColour(9, 9, 71);
    // Compares two filters' outputs on the captured input bit for bit.
    auto same = [&](ARColorImageFilter& a, ARColorImageFilter& b) {
        std::unique_ptr<Real3CImage> x(a.filter(in.get(), nullptr));
        std::unique_ptr<Real3CImage> y(b.filter(in.get(), nullptr));
        for (int c = 0; c < 3; ++c)
            for (long i = 0; i < x->channels[c]->sampleCount(); ++i)
                EXPECT_EQ(x->channels[c]->data[i], y->channels[c]->data[i]);
    };
    TangColorIsotropicFilter p3(2, 0.1, 0, 3.0), p2(2, 0.1, 0, 2.0), ph(2, 0.1, 0, 0.5),
        p1(2, 0.1, 0, 1.0);
    // p = 3 matching p = 2, and p = 0.5 matching p = 1, show the isotropic exponent is held within
    // [1, 2].
    same(p3, p2);
    same(ph, p1);
    TangColorAnisotropicFilter a05(2, 0.1, 0.1, 0.5), a1(2, 0.1, 0.1, 1.0);
    // The anisotropic exponent is held at 1 from below.
    same(a05, a1);
    TangChromaticFilter chroma(2, 0.1, 0.1, 1.5);
    TangColorAnisotropicFilter aniso(2, 0.1, 0.1, 1.5);
    // With equal arguments the chromatic filter reproduces the anisotropic one exactly.
    same(chroma, aniso);
}

TEST(ColorFilters, TvLambdaIsZeroOnTheFirstStep) {
    auto in = noiseColour(10, 10, 81);
    TVColorBeltramiFilter tv(1, 0.15);
    std::unique_ptr<Real3CImage> out(tv.filter(in.get(), nullptr));
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(tv.getLambda(c), 0.0);
    TVColorBeltramiFilter tv2(3, 0.15);
    std::unique_ptr<Real3CImage> out2(tv2.filter(in.get(), nullptr));
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(std::isfinite(tv2.getLambda(c)));
}

TEST(ColorFilters, BlackPixelsStayNearBlackUnderChromaticDiffusion) {
    auto in = noiseColour(8, 8, 91);
    for (int c = 0; c < 3; ++c)
        in->channels[c]->columns[4][4] = 0.0;
    TangColorAnisotropicFilter f(4, 0.1, 0.1, 1.5);
    std::unique_ptr<Real3CImage> out(f.filter(in.get(), nullptr));
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(out->channels[c]->columns[4][4], 1e-4);
}

}  // namespace
