// Properties every explicit filter shares, checked over one table of all members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "BeltramiFilters.h"
#include "ExplicitPlanes.h"
#include "FlowFilters.h"
#include "LysakerFilters.h"
#include "MinMaxFlows.h"
#include "PeronaFilters.h"
#include "RMarquinaTVFilter.h"
#include "TVFilters.h"

namespace {

struct Member {
    const char* name;
    std::function<AbsRImageFilter*(int iterations)> make;
    double dropPerStep = 0.0;    // how far a constant plane sinks per step
    bool clampsUnmasked = true;  // interior kept in [0, 255] by the unmasked run
    bool symmetric = true;       // commutes with x and y mirrors
};

const double kShockDrop = 0.03 * std::sqrt(static_cast<double>(1e-8f));

std::vector<Member> members() {
    return {
        {"Beltrami", [](int it) { return new BeltramiFilter(it, 0.2); }},
        {"GeodesicBeltrami", [](int it) { return new GeodesicBeltramiFilter(it, 0.2, 0.04); }},
        {"TVBeltrami", [](int it) { return new TVBeltramiFilter(it, 0.2); }},
        {"MeanCurvature", [](int it) { return new RMeanCurvatureFilter(it, 0.2, 0.0, false); }},
        {"KimmelCurvature", [](int it) { return new RMeanCurvatureFilter(it, 0.2, 0.05, true); }},
        {"BetaCurvature", [](int it) { return new RMeanCurvatureFilter(it, 0.2, 0.0, 2.0); }},
        {"KPeronaMalik", [](int it) { return new KPeronaMalikFilter(it, 0.2, 0.0); }},
        {"GPeronaMalik", [](int it) { return new KPeronaMalikFilter(it, 0.2, 0.0, 3.0); }},
        {"Shock", [](int it) { return new ShockFilter(it, 0.03); }, kShockDrop},
        {"SelectiveShock", [](int it) { return new SelectiveShockFilter(it, 0.03, 30.0); }},
        {"Perona1990", [](int it) { return new Perona1990Filter(it, 0.1, 5.0); }},
        {"RegularisedPerona", [](int it) { return new RegularisedPeronaFilter(it, 0.1, 5.0); }},
        {"Weickert", [](int it) { return new WeickertFilter(it, 0.1, 5.0, 3.31488); }},
        {"TV", [](int it) { return new TVFilter(it, 0.1, false); }},
        {"TVConstrained", [](int it) { return new TVFilter(it, 0.1, true); }},
        {"DivergentROF", [](int it) { return new RdivergentROF(it, 0.2, 0.1); }},
        {"DivergentROFConstrained", [](int it) { return new RdivergentROF(it, 0.1); }},
        {"GaussJacobiROF", [](int it) { return new RgaussJacobiROF(it, 0.1); }},
        {"Lysaker2", [](int it) { return new RLysaker2thOrderFilter(it, 0.1); }, 0, true, false},
        {"Lysaker4", [](int it) { return new RLysaker4thOrderFilter(it, 0.1); }},
        {"Lysaker6", [](int it) { return new RLysaker6thOrderFilter(it, 0.1); }},
        {"MarquinaTV", [](int it) { return new RMarquinaTVFilter(it, 0.2, 0.1, 7.0); }},
        {"MinMaxBinary", [](int it) { return new RMinMaxBinaryFlow(it, 0.2, 128.0, 1); }, 0, false},
        {"MinMaxGrey0",
         [](int it) { return new RMinMaxGreyFlow(ClassicMinMaxFlow, it, 0.2, 20.0, 2); }, 0, false,
         false},
        {"MinMaxGrey1", [](int it) { return new RMinMaxGreyFlow(RofMinMaxFlow, it, 0.2, 20.0, 2); },
         0, false, false},
        {"MinMaxGrey2",
         [](int it) { return new RMinMaxGreyFlow(BeltramiMinMaxFlow, it, 0.25, 4.0, 1); }, 0, false,
         false},
    };
}

using Plane = std::unique_ptr<RImage>;

Plane run(const Member& m, int iterations, RImage& in, AnImage* mask = nullptr) {
    std::unique_ptr<AbsRImageFilter> f(m.make(iterations));
    return Plane(mask ? f->selectedFilter(mask, &in, nullptr) : f->filter(&in, nullptr));
}

bool border(const RImage& p, int x, int y) {
    return x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1;
}

TEST(ExplicitFilterTable, AConstantPlaneStaysConstant) {
    auto flat = planeOf(12, 10, [](int, int) { return 200.0; });
    for (const Member& m : members()) {
        // A sinking plane is constant for one step only: then the border stands above it.
        const int steps = m.dropPerStep > 0.0 ? 1 : 3;
        auto out = run(m, steps, *flat);
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 10; ++y) {
                const double expected = border(*out, x, y) ? 200.0 : 200.0 - m.dropPerStep;
                EXPECT_NEAR(out->columns[x][y], expected, 1e-12) << m.name << " " << x << "," << y;
            }
    }
}

TEST(ExplicitFilterTable, BorderKeptAndInteriorInRange) {
    auto in = noisePlane(14, 11, 0, 256, 21);
    in->columns[5][5] = 255.0;
    in->columns[6][5] = 0.0;
    for (const Member& m : members()) {
        auto out = run(m, 4, *in);
        for (int x = 0; x < 14; ++x)
            for (int y = 0; y < 11; ++y) {
                const double v = out->columns[x][y];
                if (border(*out, x, y)) {
                    EXPECT_EQ(v, in->columns[x][y]) << m.name;
                } else if (m.clampsUnmasked) {
                    EXPECT_TRUE(v >= 0.0 && v <= 255.0) << m.name << " " << v;
                }
            }
    }
}

TEST(ExplicitFilterTable, MirrorSymmetry) {
    auto in = noisePlane(14, 11, 20, 235, 4);
    for (const Member& m : members()) {
        if (!m.symmetric)
            continue;
        auto out = run(m, 3, *in);
        for (bool flipX : {true, false}) {
            auto mirroredIn = mirrored(*in, flipX);
            auto outOfMirror = run(m, 3, *mirroredIn);
            auto mirrorOfOut = mirrored(*out, flipX);
            for (int i = 0; i < 14 * 11; ++i)
                ASSERT_NEAR(outOfMirror->data[i], mirrorOfOut->data[i], 1e-7)
                    << m.name << (flipX ? " x" : " y") << " sample " << i;
        }
    }
}

TEST(ExplicitFilterTable, MaskedRunsTouchOnlyListedPixelsInAnyListOrder) {
    const int w = 15, h = 12;
    auto in = noisePlane(w, h, 0, 256, 8);
    std::vector<std::pair<int, int>> on;
    std::mt19937 rng(5);
    for (int x = 1; x < w - 1; ++x)
        for (int y = 1; y < h - 1; ++y)
            if (rng() % 3 == 0)
                on.emplace_back(x, y);
    auto mask = maskWith(w, h, on);
    std::shuffle(on.begin(), on.end(), rng);
    std::vector<int> xs, ys;
    for (auto [x, y] : on) {
        xs.push_back(x);
        ys.push_back(y);
    }
    for (const Member& m : members()) {
        auto out = run(m, 3, *in, mask.get());
        int moved = 0;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                const double v = out->columns[x][y];
                if (mask->getGrey(x, y) != 1)
                    EXPECT_EQ(v, in->columns[x][y]) << m.name << " " << x << "," << y;
                else
                    EXPECT_TRUE(v >= 0.0 && v <= 255.0) << m.name;
                moved += v != in->columns[x][y];
            }
        EXPECT_GT(moved, 0) << m.name;

        std::unique_ptr<AbsRImageFilter> f(m.make(3));
        f->setMask(int(xs.size()), xs.data(), ys.data());
        Plane shuffled(f->selectedFilter(nullptr, in.get(), nullptr));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(shuffled->data[i], out->data[i]) << m.name << " sample " << i;
        // The caller's arrays stay installed, in the caller's order.
        EXPECT_EQ(xs[0], on[0].first);
        // The installed list stays installed and a null mask with no list changes nothing.
        Plane again(f->selectedFilter(nullptr, in.get(), nullptr));
        EXPECT_EQ(again->columns[on[0].first][on[0].second],
                  shuffled->columns[on[0].first][on[0].second]);
        std::unique_ptr<AbsRImageFilter> bare(m.make(3));
        Plane unchanged(bare->selectedFilter(nullptr, in.get(), nullptr));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(unchanged->data[i], in->data[i]) << m.name;
    }
}

TEST(ExplicitFilterTable, ZeroIterationsAndAGivenOut) {
    auto in = noisePlane(9, 9, 0, 255, 2);
    for (const Member& m : members()) {
        auto copy = run(m, 0, *in);
        for (int i = 0; i < 81; ++i)
            ASSERT_EQ(copy->data[i], in->data[i]) << m.name;
        std::unique_ptr<AbsRImageFilter> f(m.make(2));
        RImage out(*in);
        EXPECT_EQ(f->filter(in.get(), &out), &out) << m.name;
        auto fresh = run(m, 2, *in);
        for (int i = 0; i < 81; ++i)
            ASSERT_EQ(out.data[i], fresh->data[i]) << m.name;
    }
}

}  // namespace
