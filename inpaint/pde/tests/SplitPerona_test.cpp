/*
 * Tests three split smoothing operators (RThomasPeronaOp, RStrangPeronaOp and RAfiPeronaOp)
 * against a Python reference on a noisy plane, then checks their behaviour without it: constant
 * planes stay put, outputs are clamped to 0..255, a caller's output plane is returned, zero
 * iterations give a clamped copy, the AFI variant is symmetric under transposition, and the
 * diffusivity matches hand-computed values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "inpaint/pde/tests/ExplicitPlanes.h"
#include "inpaint/pde/smoothing/RSplitPeronaOps.h"
#include "inpaint/pde/tests/ReferencePlanes.h"

namespace {

// The reference is requested by the method name plus the constructor's three arguments as text, so
// each string must match the operator built in the same case.
TEST(SplitPerona, EqualScipyLineSystems) {
    auto in = noisePlane(13, 11, -10, 265, 31);
    struct Case {
        const char* name;
        std::unique_ptr<RSplitPeronaOp> op;
    };
    Case cases[] = {{"LOD", std::make_unique<RThomasPeronaOp>(2, 0.7, 20.0)},
                    {"STRANG", std::make_unique<RStrangPeronaOp>(2, 0.7, 20.0)},
                    {"AFI", std::make_unique<RAfiPeronaOp>(2, 0.7, 20.0)}};
    for (auto& c : cases) {
        auto ref = scipyReference(*in, "split", std::string(c.name) + " 2 0.7 20");
        // A null reference means no Python interpreter is configured; the whole test is skipped at
        // the first case, before any comparison.
        if (!ref)
            GTEST_SKIP() << "SUITE_PYTHON not set";
        std::unique_ptr<RImage> out(c.op->filter(in.get(), nullptr));
        for (long i = 0; i < out->sampleCount(); ++i)
            ASSERT_NEAR(out->data[i], ref->data[i], 1e-9) << c.name << " " << i;
    }
}

// The inputs range from -40 to 300, so the clamp to 0..255 changes real samples and a plain copy
// would fail.
TEST(SplitPerona, ConstantsStayZeroIterationsClampAndSmallPlanes) {
    RImage flat(12, 9, 140.0);
    auto in = noisePlane(9, 9, -40, 300, 32);
    auto tiny = noisePlane(6, 20, -40, 300, 33);
    std::unique_ptr<RSplitPeronaOp> ops[] = {std::make_unique<RThomasPeronaOp>(3, 2.0, 5.0),
                                             std::make_unique<RStrangPeronaOp>(3, 2.0, 5.0),
                                             std::make_unique<RAfiPeronaOp>(3, 2.0, 5.0)};
    for (auto& op : ops) {
        std::unique_ptr<RImage> a(op->filter(&flat, nullptr));
        for (long i = 0; i < a->sampleCount(); ++i)
            EXPECT_NEAR(a->data[i], 140.0, 1e-9);
        // The test expects the 6x20 plane back unsmoothed, only clamped, and compares exactly
        // rather than within a tolerance.
        std::unique_ptr<RImage> t(op->filter(tiny.get(), nullptr));
        for (long i = 0; i < t->sampleCount(); ++i)
            EXPECT_EQ(t->data[i], std::clamp(tiny->data[i], 0.0, 255.0));
        // A null mask with a caller's plane must return that same plane; sample 5 is expected to
        // keep its 1.0.
        RImage given(9, 9, 1.0);
        EXPECT_EQ(op->selectedFilter(nullptr, in.get(), &given), &given);
        EXPECT_EQ(given.data[5], 1.0);
    }
    // Zero iterations skip every step, so the output is the input clamped: -40 becomes 0 and 300
    // becomes 255.
    RThomasPeronaOp none(0, 1.0, 5.0);
    std::unique_ptr<RImage> z(none.filter(in.get(), nullptr));
    for (long i = 0; i < z->sampleCount(); ++i)
        EXPECT_EQ(z->data[i], std::clamp(in->data[i], 0.0, 255.0));
}

// The plane is built as the transpose of the 10x8 input, so out(x,y) of one run must equal
// out(y,x) of the other.
TEST(SplitPerona, AfiCommutesWithTransposition) {
    auto in = noisePlane(10, 8, 0, 255, 34);
    auto tr = planeOf(8, 10, [&](int x, int y) { return in->columns[y][x]; });
    RAfiPeronaOp op(2, 1.0, 15.0);
    std::unique_ptr<RImage> a(op.filter(in.get(), nullptr));
    std::unique_ptr<RImage> b(op.filter(tr.get(), nullptr));
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_NEAR(a->columns[x][y], b->columns[y][x], 1e-9);
}

// Both 2.9 and a value a hair below 0.3f times the lambda of 10 must give exactly 1.0, while 20
// lies above that point.
TEST(SplitPerona, Diffusivity) {
    RThomasPeronaOp op(1, 1.0, 10.0);
    EXPECT_EQ(op.gDirGrad(2.9), 1.0);
    EXPECT_EQ(op.gDirGrad(double(0.3f) * 10 * (1 - 1e-12)), 1.0);
    EXPECT_DOUBLE_EQ(op.gDirGrad(20.0), 1 - std::exp(-double(3.315f) / 16.0));
}

}  // namespace
