/*
 * Checks the one-step PDE inpainters against rules they all share and against rules specific to
 * each model. A table of nine factories builds each model with fixed parameters. The shared tests
 * loop over that table under SCOPED_TRACE, so a failure names the model. Inputs come from a
 * deterministic integer texture and from rectangular masks of value 1, handed to the inpainter
 * either as a mask image or as a coordinate list; the returned plane is compared sample by sample.
 * The model-specific tests build planes whose derivatives are known by hand, so the increment,
 * flux or normal can be checked against a closed form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/inpainting/OneStepInpainters.h"

namespace {

using Maker = std::function<AbsRImageFilter*()>;

// Pairs a trace label with a factory that returns a raw pointer; each test takes it into a
// unique_ptr, so every call yields a separate inpainter.
struct Model {
    const char* name;
    Maker make;
};

// Order matters: ReportTitles indexes its expected titles by position in this list, so adding or
// moving an entry means updating that array too.
std::vector<Model> models() {
    return {
        {"Bertalmio", [] { return new RBertalmioInpainter(0.1); }},
        {"TV fast", [] { return new RTVInpainter(0.2, true); }},
        {"TV", [] { return new RTVInpainter(0.2, false); }},
        {"CDD fast", [] { return new RCDDInpainter(true, 0.4); }},
        {"CDD", [] { return new RCDDInpainter(false, 0.2); }},
        {"elastica", [] { return new REulerElasticaInpainter(true, 1.0, 0.25, 0.2, 0.0); }},
        {"axiomatic", [] { return new RAxiomaticMRInpainter(true, 1.0, 0.2, 0.2, 0.2, 0.0); }},
        {"axiomatic plain",
         [] { return new RAxiomaticMRInpainter(false, 1.0, 0.25, 0.2, 0.2, 0.0); }},
        {"fast axiomatic", [] { return new RFAxiomaticMRInpainter(1.0, 0.25, 0.2, 0.2, 0.0); }},
    };
}

// Deterministic values in 0..255 with no linear structure, so the diffusion terms are non-zero;
// for example (1, 1) gives (37 + 11 + 1) % 256 = 49.
std::unique_ptr<RImage> texture(int w, int h) {
    auto p = std::make_unique<RImage>(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p->columns[x][y] = (x * 37 + y * 11 + (x * y) % 23) % 256;
    return p;
}

// A mask of mask value 1 over the block [x0, x1] x [y0, y1].
std::unique_ptr<ByteImage> block(int w, int h, int x0, int y0, int x1, int y1) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            m->setGrey(x, y, 1);
    return m;
}

// filter, called without a mask, is expected to do nothing: it returns null and leaves the
// supplied output plane at its fill value 7.
TEST(OneStepInpainters, FilterReturnsNoneAndTouchesNothing) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<AbsRImageFilter> f(m.make());
        auto in = texture(8, 8);
        RImage out(8, 8, 7.0);
        EXPECT_EQ(f->filter(in.get(), &out), nullptr);
        EXPECT_EQ(out.columns[3][3], 7.0);
    }
}

TEST(OneStepInpainters, EmptyListAndConstantPlaneChangeNothing) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        std::unique_ptr<AbsRImageFilter> f(m.make());
        auto in = texture(10, 9);
        ByteImage none(10, 9);
        // A mask with no pixel set to 1 selects nothing, so every one of the 10 x 9 samples must
        // come back equal to the input.
        std::unique_ptr<RImage> out(f->selectedFilter(&none, in.get(), nullptr));
        for (int i = 0; i < 90; ++i)
            EXPECT_EQ(out->data[i], in->data[i]);
        // A constant plane has zero differences everywhere, so no model may move the masked block
        // away from 93.
        RImage flat(10, 9, 93.0);
        auto mask = block(10, 9, 2, 2, 7, 6);
        std::unique_ptr<RImage> same(f->selectedFilter(mask.get(), &flat, nullptr));
        for (int i = 0; i < 90; ++i)
            EXPECT_EQ(same->data[i], 93.0);
    }
}

// The order of the list does not matter (every pixel from the previous values), and a step
// without prepare prepares by itself.
TEST(OneStepInpainters, ShuffledListGivesBitIdenticalResults) {
    const int w = 12, h = 11;
    auto mask = block(w, h, 2, 2, 9, 8);
    std::vector<int> xs, ys;
    // Walks the block's columns from right to left and visits rows 2..8 in the order 5, 3, 8, 6,
    // 4, 2, 7, which is (y * 5) % 7 + 2; that is a permutation, so the list covers exactly the
    // mask's block.
    for (int x = 9; x >= 2; --x)
        for (int y = 2; y <= 8; ++y) {
            xs.push_back(x);
            ys.push_back((y * 5) % 7 + 2);
        }
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        auto in = texture(w, h);
        std::unique_ptr<AbsRImageFilter> a(m.make()), b(m.make());
        // Inpainter a is prepared and driven by the mask image; b is never prepared and receives
        // the same pixels only through setMask with a null mask.
        a->prepare(in.get());
        std::unique_ptr<RImage> ra(a->selectedFilter(mask.get(), in.get(), nullptr));
        b->setMask(static_cast<int>(xs.size()), xs.data(), ys.data());
        std::unique_ptr<RImage> rb(b->selectedFilter(nullptr, in.get(), nullptr));
        for (int i = 0; i < w * h; ++i)
            EXPECT_EQ(ra->data[i], rb->data[i]) << i;
        // Clearing twice in a row must be harmless.
        a->clear();
        a->clear();
    }
}

// Planes prepared for a smaller image, or cleared, are made again at the stepped plane's size:
// the step gives what a fresh inpainter gives.
TEST(OneStepInpainters, StepsPrepareTheirOwnPlanes) {
    const int w = 14, h = 12;
    auto mask = block(w, h, 2, 2, 11, 9);
    for (const Model& m : models()) {
        SCOPED_TRACE(m.name);
        auto in = texture(w, h);
        std::unique_ptr<AbsRImageFilter> fresh(m.make()), small(m.make()), cleared(m.make());
        // small holds planes sized 4 x 3 and cleared holds planes that were released; both must
        // match a fresh inpainter on the 14 x 12 image.
        RImage tiny(4, 3);
        small->prepare(&tiny);
        cleared->prepare(in.get());
        cleared->clear();
        std::unique_ptr<RImage> expected(fresh->selectedFilter(mask.get(), in.get(), nullptr));
        for (AbsRImageFilter* f : {small.get(), cleared.get()}) {
            std::unique_ptr<RImage> r(f->selectedFilter(mask.get(), in.get(), nullptr));
            for (int i = 0; i < w * h; ++i)
                EXPECT_EQ(r->data[i], expected->data[i]) << i;
        }
    }
}

// A smoothness operator handing back a fixed plane; reports its release.
class FixedPlane : public AbsRImageFilter {
  public:
    // released must stay valid until this object is destroyed, since the destructor writes through
    // it.
    FixedPlane(const RImage& p, bool* released) : plane(p), released(released) {}
    ~FixedPlane() override { *released = true; }
    // Both entry points return plane.copy() on each call, so the inpainter receives the same plane
    // whatever input or mask it passes.
    RImage* filter(RImage*, RImage*) override { return plane.copy(); }
    RImage* selectedFilter(AnImage*, RImage*, RImage*) override { return plane.copy(); }

  private:
    RImage plane;
    bool* released;
};

TEST(OneStepInpainters, BertalmioIncrementIsTheFourthRootWithTheSignOfBeta) {
    // I = 2x: Ix = 2, Iy = 0, G = 2; L = k y: beta = 2k, so beta G = 4k.
    for (double k : {16384.0, -16384.0, 4.0, 0.0}) {
        RImage in(5, 5), L(5, 5);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y) {
                in.columns[x][y] = 2.0 * x;
                L.columns[x][y] = k * y;
            }
        bool released = false;
        {
            // The inpainter is handed the FixedPlane as its smoothness operator; released is
            // checked after this scope ends, so the inpainter is expected to delete it.
            RBertalmioInpainter f(new FixedPlane(L, &released), 0.1);
            auto mask = block(5, 5, 2, 2, 2, 2);
            std::unique_ptr<RImage> out(f.selectedFilter(mask.get(), &in, nullptr));
            const double v = 4.0 * k;
            // Worked values: k = 16384 gives v = 65536, whose fourth root is 16, so the increment
            // is 1.6; k = -16384 gives -1.6; k = 4 gives v = 16 and 0.2; k = 0 gives 0.
            const double expected = 0.1 * (v >= 0 ? 1 : -1) * std::pow(std::fabs(v), 0.25);
            EXPECT_NEAR(out->columns[2][2] - in.columns[2][2], expected, 1e-6) << k;
        }
        EXPECT_TRUE(released);
    }
}

TEST(OneStepInpainters, TvAtAVanishingGradient) {
    // I = (x - 3)^2 + 2 (y - 3)^2 has a zero central gradient at (3, 3), where its value is 0.
    RImage in(7, 7);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
            in.columns[x][y] = (x - 3) * (x - 3) + 2 * (y - 3) * (y - 3);
    auto mask = block(7, 7, 3, 3, 3, 3);
    RTVInpainter fast(0.2, true), regular(0.2, false);
    std::unique_ptr<RImage> a(fast.selectedFilter(mask.get(), &in, nullptr));
    std::unique_ptr<RImage> b(regular.selectedFilter(mask.get(), &in, nullptr));
    // The fast variant leaves the pixel at its input value 0.
    EXPECT_EQ(a->columns[3][3], 0.0);
    // The regular variant is expected to give 0.2 times the sum of the second differences, 2 along
    // x and 4 along y, which is 1.2.
    EXPECT_DOUBLE_EQ(b->columns[3][3], 0.2 * (2.0 + 4.0));
}

// A ramp I = 3x: the half-point gradient across x is 3, along it 0.
RImage ramp(int w, int h) {
    RImage in(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            in.columns[x][y] = 3.0 * x;
    return in;
}

TEST(OneStepInpainters, CddWithoutCurvatureIsMinusTheUnitNormal) {
    RImage in = ramp(9, 9);
    auto mask = block(9, 9, 1, 1, 7, 7);
    RCDDInpainter f(false, 0.2);
    std::unique_ptr<RImage> out(f.selectedFilter(mask.get(), &in, nullptr));
    // The edge term is 9 plus 1e-8 rounded to float and then widened, so the expected normal sits
    // just below 1 and the test pins that exact rounding.
    const double n = 3.0 / std::sqrt(9.0 + static_cast<double>(1e-8f));
    // Along x the flux is minus that normal at either half-point; along y and at offset (0, 0) it
    // is zero.
    EXPECT_DOUBLE_EQ(f.getJ(4, 4, 1, 0), -n);
    EXPECT_DOUBLE_EQ(f.getJ(4, 4, -1, 0), -n);
    EXPECT_EQ(f.getJ(4, 4, 0, 1), 0.0);
    EXPECT_EQ(f.getJ(4, 4, 0, 0), 0.0);
    // The flux is equal on both sides of every interior pixel, so the ramp value at (4, 4) comes
    // back unchanged.
    EXPECT_DOUBLE_EQ(out->columns[4][4], in.columns[4][4]);
}

TEST(OneStepInpainters, WithoutCurvatureWeightsTheFluxIsAUnitNormal) {
    RImage in = ramp(9, 9);
    auto mask = block(9, 9, 1, 1, 7, 7);
    const double n = 3.0 / std::sqrt(9.0 + static_cast<double>(1e-8f));
    // With the curvature weights at zero, the third constructor argument 0.5 is the only scale
    // left on the unit normal; the same holds for the axiomatic model below.
    REulerElasticaInpainter e(false, 1.0, 0.5, 0.0, 0.0);
    std::unique_ptr<RImage> a(e.selectedFilter(mask.get(), &in, nullptr));
    EXPECT_DOUBLE_EQ(e.getV(4, 4, 1, 0), 0.5 * n);
    RAxiomaticMRInpainter x(false, 1.0, 0.5, 0.0, 0.0, 0.0);
    std::unique_ptr<RImage> b(x.selectedFilter(mask.get(), &in, nullptr));
    EXPECT_DOUBLE_EQ(x.getV(4, 4, 1, 0), 0.5 * n);
    EXPECT_EQ(x.getV(4, 4, 0, 1), 0.0);
}

// The half-point differences along the half-point are 0, so c never enters the flux.
TEST(OneStepInpainters, AxiomaticResultDoesNotDependOnC) {
    auto in = texture(12, 12);
    auto mask = block(12, 12, 2, 2, 9, 9);
    // The two inpainters differ only in their fifth argument, 0.2 against 7.0, and must agree bit
    // for bit.
    RAxiomaticMRInpainter a(true, 1.0, 0.2, 0.2, 0.2, 0.0), b(true, 1.0, 0.2, 0.2, 7.0, 0.0);
    std::unique_ptr<RImage> ra(a.selectedFilter(mask.get(), in.get(), nullptr));
    std::unique_ptr<RImage> rb(b.selectedFilter(mask.get(), in.get(), nullptr));
    for (int i = 0; i < 144; ++i)
        EXPECT_EQ(ra->data[i], rb->data[i]);
}

TEST(OneStepInpainters, FastAxiomaticIgnoresItsFlag) {
    auto in = texture(10, 10);
    auto mask = block(10, 10, 3, 3, 6, 6);
    // The step 0.5 comes from the first argument; operation is expected to equal divergentV, and
    // each masked pixel should move by exactly 0.5 times it.
    RFAxiomaticMRInpainter f(0.5, 0.25, 0.2, 0.2, 0.0);
    std::unique_ptr<RImage> out(f.selectedFilter(mask.get(), in.get(), nullptr));
    for (int x = 3; x <= 6; ++x)
        for (int y = 3; y <= 6; ++y) {
            EXPECT_EQ(f.operation(x, y), f.divergentV(x, y));
            EXPECT_DOUBLE_EQ(out->columns[x][y], in->columns[x][y] + 0.5 * f.divergentV(x, y));
        }
}

TEST(OneStepInpainters, ReportTitles) {
    // Indexed in the order of models(); the first six entries share one title.
    const char* titles[] = {"Real Bertalmio Inpainter\n", "Real Bertalmio Inpainter\n",
                            "Real Bertalmio Inpainter\n", "Real Bertalmio Inpainter\n",
                            "Real Bertalmio Inpainter\n", "Real Bertalmio Inpainter\n",
                            "Real Axiomatic MR Inpainter\n", "Real Axiomatic MR Inpainter\n",
                            "Real Fast Axiomatic MR Inpainter\n"};
    const auto all = models();
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::unique_ptr<AbsRImageFilter> f(all[i].make());
        // Zero-filled, so the buffer holds a terminated string once fclose flushes the title; 64
        // bytes fits the longest title.
        char buf[64] = {};
        FILE* s = fmemopen(buf, sizeof buf, "w");
        f->report(s);
        std::fclose(s);
        EXPECT_STREQ(buf, titles[i]);
    }
}

}  // namespace
