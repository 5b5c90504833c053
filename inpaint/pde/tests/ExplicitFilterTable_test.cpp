// Properties every explicit filter shares, checked over one table of all members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "inpaint/pde/tests/ExplicitMembers.h"
#include "inpaint/pde/tests/ExplicitPlanes.h"

namespace {

using Plane = std::unique_ptr<RImage>;

// Builds a fresh filter with the given iteration count and passes a null out, so the filter
// allocates the result and the caller owns it. The filter itself is destroyed on return. A
// non-null mask takes the selectedFilter path.
Plane run(const Member& m, int iterations, RImage& in, AnImage* mask = nullptr) {
    std::unique_ptr<AbsRImageFilter> f(m.make(iterations));
    return Plane(mask ? f->selectedFilter(mask, &in, nullptr) : f->filter(&in, nullptr));
}

// True on the one-pixel frame, which every member is expected to leave untouched.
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
                // Example: a non-sinking member has dropPerStep 0, so every pixel must still be
                // 200 after 3 steps. For Shock, after its single step, the interior must be 200 -
                // kShockDrop while the frame stays at 200.
                const double expected = border(*out, x, y) ? 200.0 : 200.0 - m.dropPerStep;
                EXPECT_NEAR(out->columns[x][y], expected, 1e-12) << m.name << " " << x << "," << y;
            }
    }
}

TEST(ExplicitFilterTable, BorderKeptAndInteriorInRange) {
    // noisePlane draws from [0, 256), so inputs can lie just under 256. The pair at (5,5) and
    // (6,5) adds a full 255-to-0 jump inside the plane.
    auto in = noisePlane(14, 11, 0, 256, 21);
    in->columns[5][5] = 255.0;
    in->columns[6][5] = 0.0;
    for (const Member& m : members()) {
        auto out = run(m, 4, *in);
        for (int x = 0; x < 14; ++x)
            for (int y = 0; y < 11; ++y) {
                const double v = out->columns[x][y];
                // The frame must match the input bit for bit. The interior range is checked only
                // for clamping members, and because inputs may slightly exceed 255, the run itself
                // has to bring them into [0, 255].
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
            // data holds all 14 x 11 samples, so comparing it index by index covers every pixel of
            // the mirrored pair.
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
    // About a third of the interior pixels (rng() % 3 == 0) are listed; the frame is never listed.
    for (int x = 1; x < w - 1; ++x)
        for (int y = 1; y < h - 1; ++y)
            if (rng() % 3 == 0)
                on.emplace_back(x, y);
    auto mask = maskWith(w, h, on);
    // The mask is built before the shuffle. The mask run therefore uses the loader's own order,
    // while the setMask run below gets the shuffled one.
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
        // Only listed pixels can change, so moved > 0 shows that the masked run really acted.
        EXPECT_GT(moved, 0) << m.name;

        std::unique_ptr<AbsRImageFilter> f(m.make(3));
        f->setMask(int(xs.size()), xs.data(), ys.data());
        Plane shuffled(f->selectedFilter(nullptr, in.get(), nullptr));
        // Bit equality with the mask run shows that the result does not depend on the order of the
        // pixel list.
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(shuffled->data[i], out->data[i]) << m.name << " sample " << i;
        // The caller's arrays stay installed, in the caller's order.
        EXPECT_EQ(xs[0], on[0].first);
        // The installed list stays installed and a null mask with no list changes nothing.
        Plane again(f->selectedFilter(nullptr, in.get(), nullptr));
        EXPECT_EQ(again->columns[on[0].first][on[0].second],
                  shuffled->columns[on[0].first][on[0].second]);
        // A filter with neither a mask nor a list must return an exact copy of its input.
        std::unique_ptr<AbsRImageFilter> bare(m.make(3));
        Plane unchanged(bare->selectedFilter(nullptr, in.get(), nullptr));
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(unchanged->data[i], in->data[i]) << m.name;
    }
}

TEST(ExplicitFilterTable, ZeroIterationsAndAGivenOut) {
    auto in = noisePlane(9, 9, 0, 255, 2);
    for (const Member& m : members()) {
        // Zero iterations must give back an exact copy.
        auto copy = run(m, 0, *in);
        for (int i = 0; i < 81; ++i)
            ASSERT_EQ(copy->data[i], in->data[i]) << m.name;
        std::unique_ptr<AbsRImageFilter> f(m.make(2));
        RImage out(*in);
        // A given out is filled and returned as is. Its starting contents, a copy of in, must not
        // change the result compared with a fresh run.
        EXPECT_EQ(f->filter(in.get(), &out), &out) << m.name;
        auto fresh = run(m, 2, *in);
        for (int i = 0; i < 81; ++i)
            ASSERT_EQ(out.data[i], fresh->data[i]) << m.name;
    }
}

}  // namespace
