// The explicit filters move the pixels of a step on the worker threads; every pixel reads only
// the previous step's planes and the sums stay in one order, so a run on all threads gives
// exactly the bytes of a run on one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/colour/ColorEdgeFilters.h"
#include "inpaint/pde/tests/ExplicitMembers.h"
#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/bases/ExplicitScheme.h"
#include "platform/parallel/RowBands.h"

namespace {

// A plane size, and whether the run goes through selectedFilter with the sieve mask or through
// filter over the whole plane.
struct Shape {
    int w, h;
    bool masked;
};

// Tall and wide enough for several bands, widths and heights that no band size divides, and
// planes of one row or one column (no interior at all).
const Shape kShapes[] = {
    {613, 211, false}, {613, 211, true}, {257, 131, false}, {131, 257, true},
    {1, 300, false},   {300, 1, false},  {1, 300, true},    {300, 1, true},
};

// Three pixels of every five, in a frame three pixels wide.
std::unique_ptr<ByteImage> sieve(int w, int h) {
    // Only x and y from 3 to size-4 are tried, so planes of one row or one column get an empty
    // mask. Residues 0, 1 and 2 out of 5 are kept: (3,3) gives 30%5=0 and is on, (5,3) gives
    // 44%5=4 and is off.
    std::vector<std::pair<int, int>> on;
    for (int x = 3; x < w - 3; ++x)
        for (int y = 3; y < h - 3; ++y)
            if ((x * 7 + y * 3) % 5 < 3)
                on.push_back({x, y});
    return maskWith(w, h, on);
}

// The filter is built fresh for each run, so nothing carries from the one-thread run to the
// all-threads run; a null output lets the filter return a new plane, which the caller then owns.
std::unique_ptr<RImage> runOn(const Member& m, RImage& in, AnImage* mask) {
    std::unique_ptr<AbsRImageFilter> f(m.make(3));
    return std::unique_ptr<RImage>(mask ? f->selectedFilter(mask, &in, nullptr)
                                        : f->filter(&in, nullptr));
}

// Counts how often each pixel is visited by the sequential walk and by the split walk; the split
// counters are atomic because worker threads increment them concurrently.
TEST(ThreadedExplicit, ASplitVisitsEveryPixelAsOftenAsOneThreadDoes) {
    using explicit_scheme::StepPixels;
    // The 298 by 198 interior gives 59004 pixels, so index 5000 used below exists.
    const int w = 300, h = 200;
    std::vector<int> xs, ys;  // every interior pixel in column order
    for (int x = 1; x < w - 1; ++x)
        for (int y = 1; y < h - 1; ++y) {
            xs.push_back(x);
            ys.push_back(y);
        }
    // The same pixel inserted at position 5000 must be visited twice by both walks, not merged
    // into one visit.
    std::vector<int> twiceX = xs, twiceY = ys;  // the same with one pixel named twice
    twiceX.insert(twiceX.begin() + 5000, xs[5000]);
    twiceY.insert(twiceY.begin() + 5000, ys[5000]);
    FilterMaskList ordered, twice, empty, negative;
    ordered.install(static_cast<int>(xs.size()), xs.data(), ys.data());
    twice.install(static_cast<int>(twiceX.size()), twiceX.data(), twiceY.data());
    // A negative count with null arrays must visit nothing, the same as an empty list.
    negative.install(-3, nullptr, nullptr);
    const std::pair<const char*, StepPixels> sets[] = {
        {"box", StepPixels::interior(w, h, 2)},      {"list", StepPixels::listed(ordered)},
        {"repeated", StepPixels::listed(twice)},     {"empty", StepPixels::listed(empty)},
        {"negative count", StepPixels::listed(negative)},
    };
    for (const auto& [name, pixels] : sets) {
        // Counters are indexed x*h+y, one column after another, to match the loop order above.
        std::vector<int> one(w * h, 0);
        explicit_scheme::forEachPixel(pixels, [&](int x, int y) { ++one[x * h + y]; });
        std::vector<std::atomic<int>> split(w * h);
        explicit_scheme::forEachPixelSplit(pixels, [&](int x, int y) { ++split[x * h + y]; });
        int differ = 0;
        for (int i = 0; i < w * h; ++i)
            differ += one[i] != split[i].load();
        EXPECT_EQ(differ, 0) << name;
    }
}

// WorkerLimit(1) applies only inside its scope, so the second run uses all threads. memcmp
// compares raw bytes, so even a different rounding or sign of zero fails the test.
TEST(ThreadedExplicit, EveryMemberGivesTheBytesOfOneThread) {
    for (const Shape& s : kShapes) {
        auto in = noisePlane(s.w, s.h, 0, 255, 11);
        auto mask = s.masked ? sieve(s.w, s.h) : nullptr;
        for (const Member& m : members()) {
            std::unique_ptr<RImage> one;
            {
                WorkerLimit limit(1);
                one = runOn(m, *in, mask.get());
            }
            std::unique_ptr<RImage> all = runOn(m, *in, mask.get());
            ASSERT_TRUE(one && all) << m.name;
            EXPECT_EQ(std::memcmp(one->data, all->data, sizeof(double) * one->sampleCount()), 0)
                << m.name << " " << s.w << "x" << s.h << (s.masked ? " masked" : "");
        }
    }
}

// Compares the three channels byte for byte and stops at the first one that differs.
bool sameColour(const Real3CImage& a, const Real3CImage& b) {
    for (int c = 0; c < 3; ++c)
        if (std::memcmp(a.channels[c]->data, b.channels[c]->data,
                        sizeof(double) * a.channels[c]->sampleCount()) != 0)
            return false;
    return true;
}

// Each entry builds a fresh filter through a captureless lambda, so both runs start from the same
// state.
TEST(ThreadedExplicit, ColourEdgeFiltersGiveTheBytesOfOneThread) {
    using Make = std::unique_ptr<ARColorImageFilter> (*)();
    const std::pair<const char*, Make> filters[] = {
        {"shock",
         [] { return std::unique_ptr<ARColorImageFilter>(new ColorShockFilter(3, 0.1, 30.0)); }},
        {"shapiro",
         [] { return std::unique_ptr<ARColorImageFilter>(new ColorShapiroFilter(3, 0.1, 30.0)); }},
        {"selective",
         [] {
             return std::unique_ptr<ARColorImageFilter>(new SelectiveDericheFilter(3, 0.1, 30.0));
         }},
        {"combined",
         [] {
             return std::unique_ptr<ARColorImageFilter>(
                 new CombinedDericheFilter(3, 0.1, 30.0, 0.1, 30.0));
         }},
    };
    for (const Shape& s : kShapes) {
        // Seeds 17, 18 and 19 give each channel different noise, so a mix-up between channels
        // would show in the comparison.
        Real3CImage in(s.w, s.h, 0.0);
        for (int c = 0; c < 3; ++c)
            in.channels[c]->set(*noisePlane(s.w, s.h, 0, 255, 17 + c));
        auto mask = s.masked ? sieve(s.w, s.h) : nullptr;
        for (const auto& [name, make] : filters) {
            auto runOnce = [&] {
                auto f = make();
                return std::unique_ptr<Real3CImage>(
                    mask ? f->selectedFilter(mask.get(), &in, nullptr) : f->filter(&in, nullptr));
            };
            std::unique_ptr<Real3CImage> one;
            {
                WorkerLimit limit(1);
                one = runOnce();
            }
            std::unique_ptr<Real3CImage> all = runOnce();
            ASSERT_TRUE(one && all) << name;
            EXPECT_TRUE(sameColour(*one, *all))
                << name << " " << s.w << "x" << s.h << (s.masked ? " masked" : "");
        }
    }
}

}  // namespace
