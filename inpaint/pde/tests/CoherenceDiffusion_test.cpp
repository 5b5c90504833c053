/*
 * Checks coherence-enhancing diffusion at two levels. First, the diffusionTensor function is
 * compared with hand-worked structure tensors, including the cases below its eigenvalue floors.
 * Then the 3 x 3, nonnegative 3 x 3 and 5 x 5 filters are run on flat, noise and stripe planes to
 * check constants, zero iterations, saturation, border pixels and masked runs. A Probe subclass
 * writes into the tensor planes between prepare() and clear() so the stencil weights computeA()
 * returns can be pinned one neighbour at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/tests/ExplicitPlanes.h"

namespace {

using coherence::diffusionTensor;

TEST(CoherenceDiffusion, TensorOfHandPickedStructureTensors) {
    // The same alpha and C feed every hand case below.
    const double alpha = 0.001, C = 1.0;
    // Gap D = 3, eigenvector (0, 6): a = lambda2 36, b = 0, c = alpha 36.
    auto t = diffusionTensor(1, 0, 4, alpha, C, coherence::kFloor33, false);
    // The exponent's 9 is the gap squared, 3 * 3.
    const double l2 = alpha + (1 - alpha) * std::exp(-C / 9);
    EXPECT_DOUBLE_EQ(t.a, l2 * 36);
    EXPECT_EQ(t.b, 0);
    EXPECT_DOUBLE_EQ(t.c, alpha * 36);
    // J12 = 2, J11 = J22: D = 4, v = (4, 4).
    t = diffusionTensor(1, 2, 1, alpha, C, coherence::kFloor33, false);
    // Here the gap is sqrt((1 - 1)^2 + 4 * 2^2) = 4, so the exponent uses 16. With |v|^2 = 32
    // split evenly, the diagonal entries each get alpha 16 + m2 16.
    const double m2 = alpha + (1 - alpha) * std::exp(-C / 16);
    EXPECT_DOUBLE_EQ(t.a, alpha * 16 + m2 * 16);
    EXPECT_DOUBLE_EQ(t.b, (alpha - m2) * 16);
    EXPECT_DOUBLE_EQ(t.c, alpha * 16 + m2 * 16);
    // v = (0, 0) when J12 = 0 and J11 >= J22: the tensor vanishes.
    t = diffusionTensor(5, 0, 2, alpha, C, coherence::kFloor33, false);
    EXPECT_EQ(t.a, 0);
    EXPECT_EQ(t.c, 0);
    // Below the floors lambda2 stays alpha: the tensor is alpha |v|^2 times the identity.
    const double gap33 = coherence::kFloor33 * 0.5, gap55 = coherence::kFloor55 * 0.5;
    t = diffusionTensor(0, 0, gap33, alpha, C, coherence::kFloor33, false);
    EXPECT_DOUBLE_EQ(t.a, alpha * 4 * gap33 * gap33);
    t = diffusionTensor(0, 0, gap55, alpha, C, coherence::kFloor55, true);
    EXPECT_DOUBLE_EQ(t.a, alpha * 4 * gap55 * gap55);
    // At twice the floor with C = 1e-12, exp(-C / gap^2) is almost 1, so lambda2 rises well above
    // alpha. The tensor then exceeds alpha |v|^2 = alpha 16 floor^2.
    t = diffusionTensor(0, 0, 2 * coherence::kFloor55, alpha, 1e-12, coherence::kFloor55, true);
    EXPECT_GT(t.a, alpha * 4 * 4 * coherence::kFloor55 * coherence::kFloor55);
}

// A flat plane is a fixed point of both the standard and the nonnegative filter. With zero
// iterations the 3 x 3 filter returns exactly the presmoothed plane from convolveHV(3, 10, 3). The
// 5 x 5 filter returns the input itself, up to the scaling round trip.
TEST(CoherenceDiffusion, ConstantPlanesStayAndZeroIterations) {
    RImage flat(12, 10, 77.0);
    CoherenceEnhancementDiff std33(5, 0.2, 0.5, 10.0, 0.001, 1.0);
    NNCoherenceEnhancementDiff nn33(5, 0.2, 0.5, 10.0, 0.001, 1.0);
    for (AbsRImageFilter* f :
         {static_cast<AbsRImageFilter*>(&std33), static_cast<AbsRImageFilter*>(&nn33)}) {
        std::unique_ptr<RImage> out(f->filter(&flat, nullptr));
        for (long i = 0; i < out->sampleCount(); ++i)
            EXPECT_NEAR(out->data[i], 77.0, 1e-12);
    }
    auto in = noisePlane(9, 9, 0, 255, 41);
    CoherenceEnhancementDiff none(0, 0.2, 0.5, 10.0, 0.001, 1.0);
    std::unique_ptr<RImage> a(none.filter(in.get(), nullptr));
    RImage smoothed(*in);
    smoothed.convolveHV(3, 10, 3);
    for (long i = 0; i < a->sampleCount(); ++i)
        EXPECT_EQ(a->data[i], smoothed.data[i]);
    CoherenceEnhancementDiff55 none55(0, 0.25, 0.5, 10.0, 0.001, 1.0);
    std::unique_ptr<RImage> b(none55.filter(in.get(), nullptr));
    for (long i = 0; i < b->sampleCount(); ++i)
        EXPECT_NEAR(b->data[i], in->data[i], 1e-7 * in->data[i]);  // 1/255 in single precision
}

// The stencil's y weights come from the opposite side of the neighbour.
struct Probe : CoherenceEnhancementDiff {
    // A single-iteration filter; the Probe is only used for its stencil, never run.
    Probe() : CoherenceEnhancementDiff(1, 0.2, 0.5, 10.0, 0.001, 1.0) {}
    // Writes straight into the protected tensor plane, which exists only after prepare() and until
    // clear().
    void setC(int x, int y, double v) { tensorC->columns[x][y] = v; }
    void setB(int x, int y, double v) { tensorB->columns[x][y] = v; }
};

TEST(CoherenceDiffusion, StencilTakesYWeightsFromTheOppositeSide) {
    Probe p;
    RImage plane(5, 5, 0.0);
    // prepare() sizes the tensor planes to the 5 x 5 zero plane and must come before the setters.
    p.prepare(&plane);
    p.setC(2, 1, 3.0);
    p.setC(2, 3, 7.0);
    p.setB(2, 3, 5.0);
    // Each y neighbour's weight averages a constant 1 with c taken from the pixel on the opposite
    // side. Offset (0, -1) uses c at (2, 3) = 7, and (0, 1) uses c at (2, 1) = 3.
    EXPECT_EQ(p.computeA(2, 2, 0, -1), (1.0 + 7.0) / 2);  // the upper neighbour, c below
    EXPECT_EQ(p.computeA(2, 2, 0, 1), (1.0 + 3.0) / 2);
    // The diagonal (-1, -1) takes b from (2, 3), again the opposite side in y, as -(1 + 5) / 4.
    EXPECT_EQ(p.computeA(2, 2, -1, -1), -(1.0 + 5.0) / 4);
    // An offset beyond one pixel falls outside the 3 x 3 stencil and weighs 0.
    EXPECT_EQ(p.computeA(2, 2, 2, 0), 0.0);
    double sum = 0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            sum += p.computeA(2, 2, i, j);
    // The nine weights cancel exactly, so a constant plane gets no update from the stencil.
    EXPECT_EQ(sum, 0.0);
    // Releases what prepare() set up.
    p.clear();
}

TEST(CoherenceDiffusion, SaturatesIntoRangeAndKeepsTheBorder) {
    // Diagonal stripes of 0 and 255 give strong gradients everywhere.
    auto edge = planeOf(16, 16, [](int x, int y) { return (x + 2 * y) % 7 < 3 ? 0.0 : 255.0; });
    CoherenceEnhancementDiff std33(3, 0.2, 0.5, 10.0, 0.001, 1.0);
    std::unique_ptr<RImage> out(std33.filter(edge.get(), nullptr));
    RImage smoothed(*edge);
    smoothed.convolveHV(3, 10, 3);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 16; ++y) {
            EXPECT_GE(out->columns[x][y], 0.0);
            EXPECT_LE(out->columns[x][y], 255.0);
            // Border pixels are not diffused and come back as their presmoothed values.
            if (x == 0 || y == 0 || x == 15 || y == 15) {
                EXPECT_EQ(out->columns[x][y], smoothed.columns[x][y]);
            }
        }
    // The unnormalised tensor grows with the gradient squared: most interior pixels saturate.
    int saturated = 0;
    for (int x = 1; x < 15; ++x)
        for (int y = 1; y < 15; ++y)
            saturated += out->columns[x][y] == 0.0 || out->columns[x][y] == 255.0;
    EXPECT_GT(saturated, 0);
}

// Values pass through the run's 1/255 scale (single precision) and back: 3e-5 at most.
TEST(CoherenceDiffusion, MaskedRuns) {
    auto in = noisePlane(12, 12, 0, 255, 42);
    auto mask = maskWith(12, 12, {{4, 4}, {5, 4}, {6, 7}});
    CoherenceEnhancementDiff std33(2, 0.2, 0.5, 10.0, 0.001, 1.0);
    // A null mask returns a fresh plane.
    std::unique_ptr<RImage> unmasked(std33.selectedFilter(nullptr, in.get(), nullptr));
    EXPECT_EQ(unmasked->columns[5][5], in->columns[5][5]);  // a copy of in, not null
    // No out: unlisted pixels come back smoothed (scaled down and up again).
    std::unique_ptr<RImage> a(std33.selectedFilter(mask.get(), in.get(), nullptr));
    RImage smoothed(*in);
    smoothed.convolveHV(3, 10, 3);
    // An unlisted interior pixel such as (8, 2) equals its presmoothed value, while the corner (0,
    // 0) equals the input.
    EXPECT_NEAR(a->columns[8][2], smoothed.columns[8][2], 3e-5);
    EXPECT_NEAR(a->columns[0][0], in->columns[0][0], 3e-5);
    // A given out keeps its unlisted values.
    RImage given(*in);
    // The given plane starts as a copy of in, so its unlisted pixels must still equal in after the
    // run.
    std33.selectedFilter(mask.get(), in.get(), &given);
    EXPECT_NEAR(given.columns[8][2], in->columns[8][2], 3e-5);
    EXPECT_NEAR(given.columns[0][0], in->columns[0][0], 3e-5);

    // 5 x 5: a given out equals none, masked or not.
    CoherenceEnhancementDiff55 ced(2, 0.25, 0.5, 10.0, 0.001, 1.0);
    std::unique_ptr<RImage> b(ced.filter(in.get(), nullptr));
    RImage b2(*in);
    ced.filter(in.get(), &b2);
    std::unique_ptr<RImage> c(ced.selectedFilter(mask.get(), in.get(), nullptr));
    RImage c2(*in);
    ced.selectedFilter(mask.get(), in.get(), &c2);
    for (long i = 0; i < in->sampleCount(); ++i) {
        EXPECT_EQ(b->data[i], b2.data[i]);
        EXPECT_EQ(c->data[i], c2.data[i]);
        EXPECT_GE(b->data[i], 0.0);
        EXPECT_LE(b->data[i], 255.0);
        EXPECT_LE(c->data[i], 255.0);
    }
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y)
            if (mask->getGrey(x, y) != 1) {
                EXPECT_NEAR(c->columns[x][y], in->columns[x][y], 3e-5);
            }
    // prepare() and clear() are also paired directly, outside a run.
    ced.prepare(in.get());
    ced.clear();
}

}  // namespace
