// Calls that a program linking the classes can make with unusual arguments: very large steps,
// masks of another size, missing masks and lists, empty planes and parameters that are not
// numbers. Each must give a sound result and stay inside its planes (the sanitizer build
// checks the latter).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/colour/ColorPdeFilters.h"
#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/pde/aos/F4ThomasHeatOp.h"
#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/pde/aos/FThomasHeatOp.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/adapters/InpaintingFactory.h"
#include "inpaint/pde/inpainting/InpaintingOps.h"
#include "inpaint/pde/explicit/MinMaxFlows.h"
#include "inpaint/pde/aos/RGradientOp.h"
#include "inpaint/pde/smoothing/RRedBlackWvltOp.h"
#include "inpaint/model/images/Real3CImage.h"

namespace {

// Quiet NaN used as a step or weight parameter; any arithmetic with it gives NaN, and that is the
// input the colour and coherence cases below feed to the filters.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a grey byte image whose value at (x, y) is (37x + 91y + (xy mod 23)) mod 256. For
// example, (1, 1) gives 129 and (2, 3) gives (74 + 273 + 6) mod 256 = 97, so neighbouring pixels
// differ and any smoothing or filling shows.
std::unique_ptr<ByteImage> textured(int w, int h) {
    auto img = std::make_unique<ByteImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->setGrey(x, y, (x * 37 + y * 91 + (x * y) % 23) % 256);
    return img;
}

// Same pattern as textured, written straight into the plane's columns indexed [x][y], so the grey
// and the real tests see identical values.
std::unique_ptr<RImage> texturedPlane(int w, int h) {
    auto p = std::make_unique<RImage>(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            p->columns[x][y] = (x * 37 + y * 91 + (x * y) % 23) % 256;
    return p;
}

// A mask marking a block of pixels with the operators' mask value.
std::unique_ptr<ByteImage> blockMask(int w, int h, int value) {
    auto m = std::make_unique<ByteImage>(w, h);
    // The block covers the middle third in each direction, from w/3 up to but not including 2w/3.
    // For 20×16 that is x 6..12 and y 5..9, which leaves a ring of unmasked pixels around it.
    for (int y = h / 3; y < 2 * h / 3; ++y)
        for (int x = w / 3; x < 2 * w / 3; ++x)
            m->setGrey(x, y, value);
    return m;
}

// Compares sizes and the getGrey value of each pixel only; it is used here on grey byte images,
// where that is the whole content.
bool sameBytes(const AnImage& a, const AnImage& b) {
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.getGrey(x, y) != b.getGrey(x, y))
                return false;
    return true;
}

}  // namespace

// Implicit steps of any length are averagings: values stay finite and within the input's range.
TEST(LargeSteps, AosMembersAndHeatStepsStayFiniteAndInRange) {
    const auto sourcePlane = texturedPlane(40, 30);
    const RImage& source = *sourcePlane;
    // The AOS and heat operators take float images, so the pattern is copied into one; every input
    // lies in 0..255, which is the range the output is held to.
    FImage in(40, 30);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            in.columns[x][y] = static_cast<float>(source.columns[x][y]);
    // Steps of 1e3 and 1e5 are far past any explicit stability limit; the small margins below 0
    // and above 255 allow float rounding while still catching overshoot.
    for (float tau : {1e3f, 1e5f}) {
        FAosRofOp rof(1, tau, 1.0f, false);
        FAosPeronaOp perona(1, tau, 6.0f, 1.0f, false);
        for (AbsFImageFilter* op : {static_cast<AbsFImageFilter*>(&rof),
                                    static_cast<AbsFImageFilter*>(&perona)}) {
            // With a null output each filter allocates its result, which the unique_ptr then owns.
            std::unique_ptr<FImage> out(op->filter(&in, nullptr));
            for (long i = 0; i < out->sampleCount(); ++i) {
                ASSERT_TRUE(std::isfinite(out->data[i])) << tau;
                ASSERT_GE(out->data[i], -1e-3f) << tau;
                ASSERT_LE(out->data[i], 255.001f) << tau;
            }
        }
    }
    for (float sigma : {1e4f, 1e5f}) {
        // The second argument is sigma² / 2, e.g. 5e7 for sigma 1e4; only the [0, 255] bound is
        // checked, not how far the plane was flattened.
        FThomasHeatOp heat(1, sigma * sigma * 0.5f);
        F4ThomasHeatOp heat4(1, sigma * sigma * 0.5f);
        std::unique_ptr<FImage> a(heat.filter(&in, nullptr));
        std::unique_ptr<FImage> b(heat4.filter(&in, nullptr));
        for (long i = 0; i < a->sampleCount(); ++i) {
            ASSERT_TRUE(a->data[i] >= 0.0f && a->data[i] <= 255.001f) << sigma;
            ASSERT_TRUE(b->data[i] >= 0.0f && b->data[i] <= 255.001f) << sigma;
        }
    }
}

// Radii -1 and -5 must give the binary flow exactly the radius-0 result sample by sample, and must
// not change the grey flow's output size. Variant values outside the named ones must reproduce the
// classic flow exactly.
TEST(HostileCalls, MinMaxFlowsTakeANegativeRadiusAsZeroAndAnyVariantAsClassic) {
    auto inPlane = texturedPlane(12, 10);
    RImage& in = *inPlane;
    for (int radius : {-1, -5}) {
        RMinMaxBinaryFlow binary(2, 0.2, 128.0, radius);
        std::unique_ptr<RImage> a(binary.filter(&in, nullptr));
        // The radius-0 reference is rebuilt each round from a temporary operator; only its result,
        // owned by b, outlives the statement.
        std::unique_ptr<RImage> b(RMinMaxBinaryFlow(2, 0.2, 128.0, 0).filter(&in, nullptr));
        for (long i = 0; i < a->sampleCount(); ++i)
            ASSERT_EQ(a->data[i], b->data[i]) << radius;
        RMinMaxGreyFlow grey(ClassicMinMaxFlow, 2, 0.2, 4.0, radius);
        std::unique_ptr<RImage> c(grey.filter(&in, nullptr));
        EXPECT_EQ(c->sampleCount(), in.sampleCount());
    }
    std::unique_ptr<RImage> classic(
        RMinMaxGreyFlow(ClassicMinMaxFlow, 2, 0.2, 1000.0, 1).filter(&in, nullptr));
    // 3, 7 and -2 are cast into VariantMinMaxFlow without naming any enumerator; all other
    // constructor arguments match those of classic.
    for (int variant : {3, 7, -2}) {
        RMinMaxGreyFlow odd(static_cast<VariantMinMaxFlow>(variant), 2, 0.2, 1000.0, 1);
        std::unique_ptr<RImage> out(odd.filter(&in, nullptr));
        for (long i = 0; i < out->sampleCount(); ++i)
            ASSERT_EQ(out->data[i], classic->data[i]) << variant;
    }
}

// Without a mask an inpainting operator has nothing to inpaint: the source comes back.
TEST(HostileCalls, InpaintingWithoutMaskReturnsTheSource) {
    const auto srcImage = textured(32, 24);
    const ByteImage& src = *srcImage;
    // Three levels and five iterations. With a null mask and a null dst a new image equal to src
    // is expected; with a given dst, that same pointer must come back holding src's bytes.
    MultiResolutionInpainting multi(3, 5);
    // const_cast only because selectedFilter takes non-const pointers; the comparison afterwards
    // shows src was not written.
    std::unique_ptr<AnImage> out(multi.selectedFilter(nullptr, const_cast<ByteImage*>(&src), nullptr));
    ASSERT_TRUE(out);
    EXPECT_TRUE(sameBytes(*out, src));
    ByteImage given(32, 24);
    EXPECT_EQ(multi.selectedFilter(nullptr, const_cast<ByteImage*>(&src), &given), &given);
    EXPECT_TRUE(sameBytes(given, src));

    // Row 0 of the inpainting factory (fast marching), as rows 1 to 6: the installed list,
    // empty by default.
    InpaintingFactory factory;
    // Each created op is owned here and, given no mask, must hand back an image byte-equal to src.
    for (int row = 0; row <= 6; ++row) {
        std::unique_ptr<AnImageOp> op(factory.createModel(row, 3));
        std::unique_ptr<AnImage> r(op->selectedFilter(nullptr, const_cast<ByteImage*>(&src), nullptr));
        ASSERT_TRUE(r) << row;
        EXPECT_TRUE(sameBytes(*r, src)) << row;
    }
}

// The same mask is passed once as an argument and once installed with loadMask before a call with
// a null mask. The installed-list call must both change the block and keep every pixel where the
// mask is 0. byMask is only checked for being non-null.
TEST(HostileCalls, FastMarchingWithoutMaskMarchesTheInstalledList) {
    auto srcImage = textured(20, 16);
    ByteImage& src = *srcImage;
    const auto maskImage = blockMask(20, 16, 255);
    const ByteImage& mask = *maskImage;
    std::unique_ptr<AnImage> byMask(DTransportFMM(true, true).selectedFilter(
        const_cast<ByteImage*>(&mask), &src, nullptr));
    DTransportFMM listed(true, true);
    listed.loadMask(mask);
    std::unique_ptr<AnImage> byList(listed.selectedFilter(nullptr, &src, nullptr));
    ASSERT_TRUE(byMask && byList);
    EXPECT_FALSE(sameBytes(*byList, src));  // the block was filled
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            if (mask.getGrey(x, y) == 0) {
                ASSERT_EQ(byList->getGrey(x, y), src.getGrey(x, y)) << x << "," << y;
            }
}

// A mask of another size would list pixels outside the image: it is refused, dst untouched.
TEST(HostileCalls, MasksOfAnotherSizeAreRefused) {
    auto srcImage = textured(16, 12);
    ByteImage& src = *srcImage;
    // A 40×30 mask against a 16×12 source: its block covers x 13..25 and y 10..19, mostly beyond
    // the source. The second copy is marked 1 instead of 255 and is handed to the plane filters
    // below.
    auto bigImage = blockMask(40, 30, 255);
    ByteImage& big = *bigImage;
    auto bigOneImage = blockMask(40, 30, 1);
    ByteImage& bigOne = *bigOneImage;
    InpaintingFactory factory;
    for (int row = 0; row <= 6; ++row) {
        std::unique_ptr<AnImageOp> op(factory.createModel(row, 3));
        // dst starts equal to src, so after a refused call it must still equal src. The same call
        // with no dst must return null.
        auto dstImage = textured(16, 12);
        ByteImage& dst = *dstImage;
        EXPECT_EQ(op->selectedFilter(&big, &src, &dst), &dst) << row;
        EXPECT_TRUE(sameBytes(dst, src)) << row;
        EXPECT_EQ(op->selectedFilter(&big, &src, nullptr), nullptr) << row;
    }
    MultiResolutionInpainting multi(2, 3);
    auto dstImage = textured(16, 12);
    ByteImage& dst = *dstImage;
    EXPECT_EQ(multi.selectedFilter(&big, &src, &dst), &dst);
    EXPECT_TRUE(sameBytes(dst, src));

    // out starts as a copy of plane; each refused filter must return out and leave it equal to
    // plane sample by sample.
    auto planeImage = texturedPlane(16, 12);
    RImage& plane = *planeImage;
    auto outImage = texturedPlane(16, 12);
    RImage& out = *outImage;
    RMeanCurvatureFilter curvature(2, 0.2, 0.0, false);
    CoherenceEnhancementDiff coherence(2, 0.2, 1.0, 2.0, 0.001, 1.0);
    RGradientOp gradient(3);
    for (AbsRImageFilter* f : {static_cast<AbsRImageFilter*>(&curvature),
                               static_cast<AbsRImageFilter*>(&coherence),
                               static_cast<AbsRImageFilter*>(&gradient)}) {
        EXPECT_EQ(f->selectedFilter(&bigOne, &plane, &out), &out);
        for (long i = 0; i < out.sampleCount(); ++i)
            ASSERT_EQ(out.data[i], plane.data[i]);
    }
}

namespace {

// Pairs a name for the failure message with a maker, so each operator built from a null list is
// created fresh inside the loop and owned by a unique_ptr.
struct NullListOp {
    const char* name;
    AnImageOp* (*make)();
};

}  // namespace

// A null parameter list gives the defaults: no iteration, so the source comes back.
TEST(HostileCalls, NullParameterListsGiveTheDefaults) {
    // Captureless lambdas convert to the plain function pointer make expects; the casts give all
    // six the same AnImageOp* return type.
    const NullListOp ops[] = {
        {"Oliveira", [] { return static_cast<AnImageOp*>(new OliveiraInpainting(nullptr)); }},
        {"Bertalmio", [] { return static_cast<AnImageOp*>(new BertalmioInpainting(nullptr)); }},
        {"TV", [] { return static_cast<AnImageOp*>(new TVInpainting(nullptr)); }},
        {"CDD", [] { return static_cast<AnImageOp*>(new CDDInpainting(nullptr)); }},
        {"Elastica", [] { return static_cast<AnImageOp*>(new EulerElasticaInpainting(nullptr)); }},
        {"Axiomatic", [] { return static_cast<AnImageOp*>(new AxiomaticMRInpainting(nullptr)); }},
    };
    auto srcImage = textured(16, 12);
    ByteImage& src = *srcImage;
    auto maskImage = blockMask(16, 12, 255);
    ByteImage& mask = *maskImage;
    // Each op gets a real 255 block mask, so an output equal to src shows zero iterations ran, not
    // that there was nothing to fill.
    for (const NullListOp& o : ops) {
        std::unique_ptr<AnImageOp> op(o.make());
        std::unique_ptr<AnImage> out(op->selectedFilter(&mask, &src, nullptr));
        ASSERT_TRUE(out) << o.name;
        EXPECT_TRUE(sameBytes(*out, src)) << o.name;
    }
}

// Zero width, zero height or both. Each filter given a null output must still return an image,
// with the same empty size.
TEST(HostileCalls, EmptyPlanesComeBackAsCopies) {
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        FImage f(w, h);
        std::unique_ptr<FImage> heat(FThomasHeatOp(1, 2.0f).filter(&f, nullptr));
        std::unique_ptr<FImage> heat4(F4ThomasHeatOp(1, 2.0f).filter(&f, nullptr));
        RImage r(w, h);
        std::unique_ptr<RImage> gradient(RGradientOp(3).filter(&r, nullptr));
        std::unique_ptr<RImage> wavelet(RRedBlackWvltOp(false, 2).filter(&r, nullptr));
        std::unique_ptr<RImage> forward(RRedBlackWvltOp(true, 2).filter(&r, nullptr));
        for (const auto* p : {static_cast<const void*>(heat.get()), static_cast<const void*>(heat4.get())})
            ASSERT_NE(p, nullptr);
        EXPECT_EQ(heat->width, w);
        EXPECT_EQ(heat4->height, h);
        EXPECT_EQ(gradient->width, w);
        EXPECT_EQ(wavelet->height, h);
        EXPECT_EQ(forward->width, w);
    }
}

// A parameter that is not a number makes every step result not a number: the step keeps the
// previous value, as the grey explicit schemes do.
TEST(HostileCalls, NaNParametersLeaveColourAndCoherenceStepsFinite) {
    // Only channel 0 is overwritten with a pattern; channels 1 and 2 keep what the constructor
    // gave them.
    Real3CImage colour(12, 10, 120.0, 60.0, 200.0);
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y)
            colour.channels[0]->columns[x][y] = (x * 29 + y * 13) % 256;
    // NaN as the last constructor argument of each colour filter. Every output sample must equal
    // the input, so each NaN step result is dropped rather than stored.
    ColorBeltramiFilter beltrami(2, kNaN);
    TangColorIsotropicFilter tang(2, 0.1, 0.0, kNaN);
    for (RColorExplicitFilter* f : {static_cast<RColorExplicitFilter*>(&beltrami),
                                    static_cast<RColorExplicitFilter*>(&tang)}) {
        std::unique_ptr<Real3CImage> out(f->filter(&colour, nullptr));
        for (int c = 0; c < 3; ++c)
            for (long i = 0; i < out->channels[c]->sampleCount(); ++i)
                ASSERT_EQ(out->channels[c]->data[i], colour.channels[c]->data[i]);
    }
    auto planeImage = texturedPlane(14, 12);
    RImage& plane = *planeImage;
    // A one-element loop over bad values: each run puts NaN once in the time step and once in the
    // alpha argument, and only finite samples are accepted.
    for (double bad : {kNaN}) {
        CoherenceEnhancementDiff dt(2, bad, 1.0, 2.0, 0.001, 1.0);
        CoherenceEnhancementDiff alpha(2, 0.2, 1.0, 2.0, bad, 1.0);
        for (CoherenceEnhancementDiff* f : {&dt, &alpha}) {
            std::unique_ptr<RImage> out(f->filter(&plane, nullptr));
            for (long i = 0; i < out->sampleCount(); ++i)
                ASSERT_TRUE(std::isfinite(out->data[i]));
        }
    }
}
