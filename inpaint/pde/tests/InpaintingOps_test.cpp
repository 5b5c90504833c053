/*
 * Tests the inpainting operators and their factory. A table of makers builds each operator, which
 * is checked for the shared contracts: no plain filter, a fixed report, border masks, other
 * channel counts. Specific operators are then checked in detail: Oliveira's kernels on a 3×3
 * neighbourhood, multi-resolution levels against one Oliveira pass, saturation and NaN through a
 * fake inpainter, Bertalmio's adopted filters and stencil plane, and list-parameter constructors.
 * The factory's rows and fixed-width name tables are read back, and IShadowOp's stretch and
 * brightness are checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "inpaint/model/tests/support/OddChannelImage.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/inpainting/IShadowOp.h"
#include "inpaint/pde/adapters/InpaintingFactory.h"
#include "inpaint/pde/inpainting/InpaintingOps.h"
#include "inpaint/pde/inpainting/OneStepInpainters.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/pde/bases/StencilOperators.h"
#include "inpaint/pde/tests/AdapterImages.h"

namespace {

// Marks exactly the listed pixels with 255 on an otherwise zero mask.
std::unique_ptr<ByteImage> maskAt(int w, int h, std::initializer_list<std::pair<int, int>> px) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (auto [x, y] : px)
        m->setGrey(x, y, 255);
    return m;
}

// Compares size, channel count and red, green and blue per pixel, so a change in any colour
// channel shows.
bool sameImage(const AnImage& a, const AnImage& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels)
        return false;
    for (int x = 0; x < a.width; ++x)
        for (int y = 0; y < a.height; ++y)
            if (a.getRed(x, y) != b.getRed(x, y) || a.getGreen(x, y) != b.getGreen(x, y) ||
                a.getBlue(x, y) != b.getBlue(x, y))
                return false;
    return true;
}

struct Op {
    const char* name;
    std::function<AnInpaintingOp*()> make;
};

// Every entry runs 20 iterations except Bertalmio (2, 15, 2); the two Axiomatic entries differ
// only in the second argument, 1 and 2.
std::vector<Op> operators() {
    return {
        {"Oliveira", [] { return new OliveiraInpainting(20, 1); }},
        {"multi-resolution", [] { return new MultiResolutionInpainting(1, 20); }},
        {"Bertalmio", [] { return new BertalmioInpainting(2, 15, 2); }},
        {"TV", [] { return new TVInpainting(20, true); }},
        {"CDD", [] { return new CDDInpainting(20, true); }},
        {"elastica", [] { return new EulerElasticaInpainting(20, true); }},
        {"axiomatic", [] { return new AxiomaticMRInpainting(20, 1); }},
        {"fast axiomatic", [] { return new AxiomaticMRInpainting(20, 2); }},
    };
}

// Plain filter without a mask must return null and leave dst untouched, as the marker 9 at (3, 3)
// shows.
TEST(InpaintingOps, UnmaskedFilterReturnsNoneAndReportsAreSilent) {
    for (const Op& o : operators()) {
        SCOPED_TRACE(o.name);
        std::unique_ptr<AnInpaintingOp> op(o.make());
        auto src = greyTexture(8, 8);
        auto dst = greyTexture(8, 8);
        dst->setGrey(3, 3, 9);
        EXPECT_EQ(op->filter(src.get(), dst.get()), nullptr);
        EXPECT_EQ(dst->getGrey(3, 3), 9);
        char buf[32] = {};
        // fmemopen writes into the zeroed buf, which is read only after fclose flushes it. The two
        // report calls together must leave exactly one "inpainting" line.
        FILE* s = fmemopen(buf, sizeof buf, "w");
        op->report(s);
        op->AnInpaintingOp::report(s);
        std::fclose(s);
        EXPECT_STREQ(buf, "inpainting\n");
    }
}

// Damaged pixels on the border stay; other channel counts come back unchanged; an empty
// mask changes nothing.
TEST(InpaintingOps, BorderEmptyMaskAndOddChannelCounts) {
    // Every masked pixel lies on an image edge (x 0 or 11, y 0 or 9), and the output must equal
    // the source exactly.
    for (const Op& o : operators()) {
        SCOPED_TRACE(o.name);
        std::unique_ptr<AnInpaintingOp> op(o.make());
        auto src = colourTexture(12, 10);
        auto border = maskAt(12, 10, {{0, 4}, {11, 2}, {5, 0}, {6, 9}});
        std::unique_ptr<AnImage> out(op->selectedFilter(border.get(), src.get(), nullptr));
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(sameImage(*out, *src));
        // With 2 or 4 channels dst holds the same pattern as the source. Pixel (5, 5) must keep 5
        // × 7 + 5 = 40 whether the call returns null, dst or a new image, which is then deleted.
        for (int channels : {2, 4}) {
            OddChannelImage odd(12, 10, channels);
            for (int x = 0; x < 12; ++x)
                for (int y = 0; y < 10; ++y)
                    odd.setGrey(x, y, x * 7 + y);
            auto inner = maskAt(12, 10, {{5, 5}});
            OddChannelImage dst(12, 10, channels);
            for (int x = 0; x < 12; ++x)
                for (int y = 0; y < 10; ++y)
                    dst.setGrey(x, y, x * 7 + y);
            AnImage* r = op->selectedFilter(inner.get(), &odd, &dst);
            if (r != nullptr && r != &dst)
                delete r;
            EXPECT_EQ(dst.getGrey(5, 5), 40);
        }
    }
}

TEST(InpaintingOps, OliveiraKernelsGive45) {
    // The eight neighbours of 200 sum to 360 and 360 >> 3 = 45 for kernel 1. Kernel 3 and zero
    // iterations must both leave the centre at its source value 200.
    struct Case {
        int kernel;
        int iterations;
        int expected;
        bool edgesOnly;
    } cases[] = {{1, 1, 45, false}, {2, 1, 45, false}, {3, 1, 200, false}, {1, 0, 200, false},
                 // Diagonals 0, edges 48: kernel 1 192 >> 3; kernel 2 (7 * 192 >> 4) / 3.
                 {1, 1, 24, true}, {2, 1, 28, true}};
    // Diagonals 10, 30, 60, 80; edges 20, 40, 50, 70.
    const int values[3][3] = {{10, 20, 30}, {40, 200, 50}, {60, 70, 80}};
    const int edges[3][3] = {{0, 48, 0}, {48, 200, 48}, {0, 48, 0}};
    for (const Case& c : cases) {
        // The 3×3 block sits at 1..3 in a zero 5×5 image, so the masked centre (2, 2) has its full
        // neighbourhood inside the image.
        ByteImage src(5, 5, static_cast<unsigned char>(0));
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                src.setGrey(1 + dx, 1 + dy, c.edgesOnly ? edges[dy][dx] : values[dy][dx]);
        auto mask = maskAt(5, 5, {{2, 2}});
        OliveiraInpainting op(c.iterations, c.kernel);
        std::unique_ptr<AnImage> out(op.selectedFilter(mask.get(), &src, nullptr));
        EXPECT_EQ(out->getGrey(2, 2), c.expected) << c.kernel << " " << c.iterations;
    }
}

// The same four pixels as a mask and as a list in another order must give identical images, so no
// update may see a neighbour already changed in the same iteration. The arrays are allocated with
// new[] and are not freed here.
TEST(InpaintingOps, OliveiraUsesThePreviousIterationEverywhere) {
    auto src = greyTexture(9, 9);
    auto mask = maskAt(9, 9, {{3, 4}, {4, 4}, {5, 4}, {4, 5}});
    OliveiraInpainting a(3, 2), b(3, 2);
    std::unique_ptr<AnImage> ra(a.selectedFilter(mask.get(), src.get(), nullptr));
    int* xs = new int[4]{4, 5, 4, 3};
    int* ys = new int[4]{5, 4, 4, 4};
    b.setMask(4, xs, ys);
    std::unique_ptr<AnImage> rb(b.selectedFilter(nullptr, src.get(), nullptr));
    EXPECT_TRUE(sameImage(*ra, *rb));
}

TEST(InpaintingOps, MultiResolutionLevels) {
    auto src = greyTexture(16, 12);
    auto mask = maskAt(16, 12, {{5, 5}, {6, 5}, {9, 7}});
    // dst is filled with 3 so a call that refuses can be seen to leave it alone.
    ByteImage dst(16, 12, static_cast<unsigned char>(3));
    MultiResolutionInpainting none(-1, 10);
    EXPECT_EQ(none.selectedFilter(mask.get(), src.get(), &dst), nullptr);
    EXPECT_EQ(dst.getGrey(0, 0), 3);

    OliveiraInpainting alone(10, 1);
    std::unique_ptr<AnImage> expected(alone.selectedFilter(mask.get(), src.get(), nullptr));
    MultiResolutionInpainting level0(0, 10);
    std::unique_ptr<AnImage> r0(level0.selectedFilter(mask.get(), src.get(), nullptr));
    EXPECT_TRUE(sameImage(*r0, *expected));
    // With the damage marked 255 and the images' own mask value 1, the coarse levels seed
    // nothing: every level starts from the subsampled source, so the finest level decides.
    MultiResolutionInpainting level3(3, 10);
    EXPECT_EQ(level3.selectedFilter(mask.get(), src.get(), &dst), &dst);
    EXPECT_TRUE(sameImage(dst, *expected));
    // Far more levels than the image can be halved: capped, still the same result.
    MultiResolutionInpainting deep(40, 10);
    std::unique_ptr<AnImage> rd(deep.selectedFilter(mask.get(), src.get(), nullptr));
    EXPECT_TRUE(sameImage(*rd, *expected));
}

// An inpainter writing 300, -5 and NaN in turn.
class WildValues : public AbsRImageFilter {
  public:
    // Writes only into out, at the listed pixels, cycling 300, -5 and NaN by list index and
    // ignoring in. The operator's conversion back to bytes therefore sees one value too large, one
    // negative and one NaN.
    RImage* filter(RImage*, RImage*) override { return nullptr; }
    RImage* selectedFilter(AnImage*, RImage* in, RImage* out) override {
        const double v[3] = {300.0, -5.0, std::numeric_limits<double>::quiet_NaN()};
        for (int i = 0; i < list.maskCount; ++i)
            out->columns[list.maskX[i]][list.maskY[i]] = v[i % 3];
        (void)in;
        return out;
    }
};

class WildInpainting : public RepeatedStepInpainting {
  public:
    // Null parameter list and one step, with the wild filter as the inpainter.
    WildInpainting() : RepeatedStepInpainting(nullptr, 1, new WildValues) {}
};

TEST(InpaintingOps, PlaneValuesSaturateAndNaNKeepsTheSource) {
    auto src = colourTexture(8, 8);
    auto mask = maskAt(8, 8, {{2, 3}, {3, 3}, {4, 3}});
    WildInpainting op;
    std::unique_ptr<AnImage> out(op.selectedFilter(mask.get(), src.get(), nullptr));
    // Column order: (2, 3), (3, 3), (4, 3).
    EXPECT_EQ(out->getRed(2, 3), 255);
    // 300 saturates to 255 and -5 to 0; the NaN pixel (4, 3) keeps its source value, checked in
    // blue and red.
    EXPECT_EQ(out->getGreen(3, 3), 0);
    EXPECT_EQ(out->getBlue(4, 3), src->getBlue(4, 3));
    EXPECT_EQ(out->getRed(4, 3), src->getRed(4, 3));
}

// The adopted smoothness and diffusion filters are released with the operator (asan).
TEST(InpaintingOps, BertalmioOwnsWhatItIsHanded) {
    auto src = colourTexture(10, 10);
    auto mask = maskAt(10, 10, {{4, 4}, {5, 4}, {5, 5}});
    // Three constructor forms: a smoothness operator alone, smoothness and diffusion filters, and
    // neither.
    BertalmioInpainting a(new RLaplacianOp, 1, 3, 1);
    BertalmioInpainting b(new RLaplacianOp, new RMeanCurvatureFilter(2, 0.2, 0.0, false), 2, 3, 2);
    BertalmioInpainting c(1, 3, 1);
    for (BertalmioInpainting* op : {&a, &b, &c}) {
        std::unique_ptr<AnImage> out(op->selectedFilter(mask.get(), src.get(), nullptr));
        // (1, 1) is outside the mask, so it must be unchanged in every form.
        EXPECT_EQ(out->getRGB(1, 1), src->getRGB(1, 1));
    }
}

// Hands the Laplacian's plane over as any other smoothness operator would: a new plane.
class PlainLaplacian : public AbsRImageFilter {
  public:
    RImage* filter(RImage* in, RImage* out) override { return op.filter(in, out); }
    // The mask list is copied into the wrapped Laplacian before each call, so it works on the same
    // pixels the operator was given.
    RImage* selectedFilter(AnImage* mask, RImage* in, RImage* out) override {
        op.setMask(list.maskCount, list.maskX, list.maskY);
        return op.selectedFilter(mask, in, out);
    }

  private:
    RLaplacianOp op;
};

// Bertalmio given the Laplacian directly and given it wrapped in PlainLaplacian must produce
// identical images. The result must also differ from the source, so the equality is not met by
// doing nothing.
TEST(InpaintingOps, BertalmioStencilPlaneKeptBetweenStepsGivesTheSameImage) {
    auto src = colourTexture(24, 20);
    auto mask = maskAt(24, 20, {{5, 5}, {6, 5}, {7, 5}, {6, 6}, {12, 9}, {13, 10}, {20, 17}});
    BertalmioInpainting kept(new RLaplacianOp, new RMeanCurvatureFilter(2, 0.2, 0.0, false), 3,
                             15, 2);
    BertalmioInpainting fresh(new PlainLaplacian, new RMeanCurvatureFilter(2, 0.2, 0.0, false),
                              3, 15, 2);
    std::unique_ptr<AnImage> a(kept.selectedFilter(mask.get(), src.get(), nullptr));
    std::unique_ptr<AnImage> b(fresh.selectedFilter(mask.get(), src.get(), nullptr));
    EXPECT_TRUE(sameImage(*a, *b));
    EXPECT_FALSE(sameImage(*a, *src));
}

// Zero iterations for TV, zero cycles for Bertalmio and zeros for Axiomatic must each return the
// source unchanged.
TEST(InpaintingOps, ZeroIterationsAndZeroCyclesKeepTheSource) {
    auto src = colourTexture(10, 10);
    auto mask = maskAt(10, 10, {{4, 4}, {5, 5}});
    std::unique_ptr<AnInpaintingOp> ops[] = {
        std::make_unique<TVInpainting>(0, true), std::make_unique<BertalmioInpainting>(0, 15, 2),
        std::make_unique<AxiomaticMRInpainting>(0, 0)};
    for (auto& op : ops) {
        std::unique_ptr<AnImage> out(op->selectedFilter(mask.get(), src.get(), nullptr));
        EXPECT_TRUE(sameImage(*out, *src));
    }
}

// A minimal list that returns the same pair for every index: first as the primary value, second as
// the secondary. V answers both asBool and asInt from one int.
class Params : public ListParameters {
  public:
    struct V : ParameterValue {
        int v;
        explicit V(int v) : v(v) {}
        bool asBool() const override { return v != 0; }
        int asInt() const override { return v; }
    };
    Params(int a, int b) : first(a), second(b) {}
    const ParameterValue& primaryParameter(int) const override { return first; }
    const ParameterValue& secondaryParameter(int) const override { return second; }
    V first, second;
};

TEST(InpaintingOps, ListConstructorsReadTheirEntries) {
    // p1 is compared by address with getParameters, so the operator keeps this very list.
    auto* p1 = new Params(30, 2);
    OliveiraInpainting o(p1);
    EXPECT_EQ(o.getIterations(), 30);
    EXPECT_EQ(o.getKernel(), 2);
    EXPECT_EQ(o.getParameters(), p1);
    // The list form: n / 15 cycles of 12 steps and 3 diffusion steps (the factory: 15 and 2).
    BertalmioInpainting b(new Params(47, 0));
    // 47 / 15 = 3 by integer division.
    EXPECT_EQ(b.getCycles(), 3);
    EXPECT_EQ(b.getSteps(), 12);
    EXPECT_EQ(b.getDiffusionIterations(), 3);
    // A secondary value of 2 must select the RF inpainter, as in the "fast axiomatic" entry of the
    // table above.
    AxiomaticMRInpainting a(new Params(9, 2));
    EXPECT_EQ(a.getIterations(), 9);
    EXPECT_NE(dynamic_cast<RFAxiomaticMRInpainter*>(a.getInpainter()), nullptr);
    CDDInpainting c(new Params(5, 1));
    EXPECT_NE(dynamic_cast<RCDDInpainter*>(c.getInpainter()), nullptr);
    TVInpainting t(new Params(4, 0));
    EXPECT_EQ(t.getIterations(), 4);
    EulerElasticaInpainting e(new Params(6, 1));
    EXPECT_NE(dynamic_cast<REulerElasticaInpainter*>(e.getInpainter()), nullptr);
}

TEST(InpaintingFactory, RowsAndTables) {
    InpaintingFactory f;
    std::unique_ptr<AnImageOp> ops[8];
    for (int i = 0; i < 8; ++i)
        ops[i].reset(f.createModel(i, 29));
    EXPECT_NE(dynamic_cast<DTransportFMM*>(ops[0].get()), nullptr);
    auto* oliveira = dynamic_cast<OliveiraInpainting*>(ops[1].get());
    ASSERT_NE(oliveira, nullptr);
    EXPECT_EQ(oliveira->getIterations(), 29);
    EXPECT_EQ(oliveira->getKernel(), 1);
    auto* bertalmio = dynamic_cast<BertalmioInpainting*>(ops[2].get());
    ASSERT_NE(bertalmio, nullptr);
    // Row 2 with 29: 29 / 15 = 1 cycle of 15 steps and 2 diffusion iterations; with 14, 14 / 15
    // gives 0 cycles.
    EXPECT_EQ(bertalmio->getCycles(), 1);
    EXPECT_EQ(bertalmio->getSteps(), 15);
    EXPECT_EQ(bertalmio->getDiffusionIterations(), 2);
    std::unique_ptr<AnImageOp> b14(f.createModel(2, 14));
    EXPECT_EQ(dynamic_cast<BertalmioInpainting*>(b14.get())->getCycles(), 0);
    EXPECT_NE(dynamic_cast<TVInpainting*>(ops[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<RCDDInpainter*>(
                  dynamic_cast<CDDInpainting*>(ops[4].get())->getInpainter()),
              nullptr);
    EXPECT_NE(dynamic_cast<EulerElasticaInpainting*>(ops[5].get()), nullptr);
    auto* ax = dynamic_cast<AxiomaticMRInpainting*>(ops[6].get());
    ASSERT_NE(ax, nullptr);
    // typeid, not dynamic_cast: row 6 must create exactly RAxiomaticMRInpainter, not any class
    // derived from it.
    const AbsRImageFilter* axInpainter = ax->getInpainter();
    EXPECT_EQ(typeid(*axInpainter), typeid(RAxiomaticMRInpainter));
    // Rows outside 0..6, here 7 and -1, must fall back to Oliveira with kernel 1.
    for (int other : {7, -1}) {
        std::unique_ptr<AnImageOp> op(f.createModel(other, 5));
        auto* o = dynamic_cast<OliveiraInpainting*>(op.get());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->getKernel(), 1);
    }
    // Each name is a fixed 64-char row; the loops below check that every byte after its text is
    // zero.
    static_assert(sizeof(InpaintingFactory::model[0]) == 64);
    static_assert(sizeof(InpaintingFactory::context[0]) == 64);
    const char* models[7] = {"Superfast Fast Marching inpainting, OK",
                             "Fast Digital Oliveira inpainting, OK",
                             "Bertalmio Inpainting with Laplacian (Problems)",
                             "TV Rudin/Osher/Fatemi Inpainting (Some instabilities)",
                             "Curvature Drive Diffusion Inpainting(Marquina's), Weaker",
                             "Euler Elastica Inpainting (Marquina's seems better), OK",
                             "Axiomatic Morph./Rotation Invar.Inpainting(Marquina),Best"};
    const char* contextTexts[4] = {"Simple discrete inpainting", "Transport inpainting",
                                   "Diffusive inpainting", "Transport & Diffusive inpainting"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(InpaintingFactory::model[i], models[i]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(InpaintingFactory::context[i], contextTexts[i]);
        const char* row = InpaintingFactory::context[i];
        for (std::size_t k = std::strlen(row); k < 64; ++k)
            EXPECT_EQ(row[k], '\0');
    }
    // Fast marching and Oliveira map to context 0, Bertalmio to 1, TV and CDD to 2, elastica and
    // axiomatic to 3.
    const int contexts[7] = {0, 0, 1, 2, 2, 3, 3};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(InpaintingFactory::modelContext[i], contexts[i]);
        const char* row = InpaintingFactory::model[i];
        for (std::size_t k = std::strlen(row); k < 64; ++k)
            EXPECT_EQ(row[k], '\0');
    }
}

TEST(IShadowOp, StretchesTheDetailToTheFullRange) {
    auto src = colourTexture(16, 12);
    // Three steps with the luma brightness; the output must be one channel whose minimum reaches
    // 0.
    IShadowOp op(3, true);
    std::unique_ptr<AnImage> out(op.filter(src.get(), nullptr));
    ASSERT_EQ(out->channels, 1);
    int lo = 255, hi = 0;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 12; ++y) {
            lo = std::min(lo, out->getGrey(x, y));
            hi = std::max(hi, out->getGrey(x, y));
        }
    EXPECT_EQ(lo, 0);
    EXPECT_GE(hi, 254);  // the largest difference: (max - min) / (max - min) * 255, truncated

    // A black image: the shock steps' regularised gradient norm cannot push the clamped 0
    // anywhere, so every difference is 0 and the equal extremes give 0 everywhere. (On other
    // constant images that norm moves the inner pixels by about 1e-4 per step, and the stretch
    // shows that as the full range.)
    ByteImage flat(9, 9, static_cast<unsigned char>(0));
    ByteImage dst(9, 9, static_cast<unsigned char>(5));
    // dst, filled with 5, must be returned with every pixel set to 0.
    EXPECT_EQ(op.filter(&flat, &dst), &dst);
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            EXPECT_EQ(dst.getGrey(x, y), 0);
}

// On a grey pixel the luma weights sum to 1, and the root mean square of three equal channels is
// the value itself, so both forms give 200. The luma result is compared with the weighted sum so
// that its rounding matches exactly.
TEST(IShadowOp, BrightnessOfAGreyPixel) {
    ByteImage grey(3, 3, static_cast<unsigned char>(200));
    IShadowOp luma(1, true), rms(1, false);
    std::unique_ptr<RImage> a(luma.brightness(&grey)), b(rms.brightness(&grey));
    EXPECT_DOUBLE_EQ(a->columns[1][1], 0.299 * 200 + 0.587 * 200 + 0.114 * 200);
    EXPECT_NEAR(b->columns[1][1], 200.0, 1e-12);
}

}  // namespace
