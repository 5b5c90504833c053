/*
 * Checks the adapters that wrap per-plane real filters into operators on byte images. Stub filter
 * and adapter classes inject out-of-range values, a NaN or a throw, so the tests can see how
 * results are written back into bytes and that each plane filter gets deleted. The other tests
 * build each adapter beside the real filter it is expected to run and compare whole pixel lists
 * from the shared test images. They also cover grey versus colour input, masks, colour mode,
 * setting iterations, reporting, and the colour-converter forms of filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "inpaint/pde/tests/AdapterImages.h"
#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/adapters/ColourAdapters.h"
#include "inpaint/pde/adapters/ExplicitAdapters.h"
#include "inpaint/pde/adapters/ModelAdapters.h"
#include "inpaint/pde/aos/RAosMembers.h"
#include "inpaint/pde/smoothing/RPyramidalAosOp.h"
#include "inpaint/pde/smoothing/RRecursiveBlurOps.h"
#include "inpaint/pde/smoothing/RRedBlackWvltOp.h"
#include "inpaint/pde/smoothing/RSplitPeronaOps.h"
#include "inpaint/pde/aos/RThomasHeatOp.h"
#include "inpaint/model/images/Real3CImage.h"
#include "inpaint/pde/adapters/SchemeAdapters.h"
#include "inpaint/pde/bases/StencilOperators.h"

namespace {

// Writes fixed values into the plane: 300 at (0, 0), -5 at (1, 0), NaN at (2, 0); throws when
// asked to. Counts the live instances.
class StubFilter : public AbsRImageFilter {
  public:
    // Incremented by the constructor and decremented by the destructor, so a value of 0 after a
    // test means every plane filter the adapter made was deleted, even after a throw.
    static int live;
    explicit StubFilter(bool fail) : fail(fail) { ++live; }
    ~StubFilter() override { --live; }
    RImage* filter(RImage* in, RImage* out) override {
        if (fail)
            throw std::runtime_error("stub");
        // With no output plane given, the stub writes into a copy of the input, so all other
        // samples keep their input values.
        if (out == nullptr)
            out = in->copy();
        out->columns[0][0] = 300.0;
        out->columns[1][0] = -5.0;
        out->columns[2][0] = std::numeric_limits<double>::quiet_NaN();
        return out;
    }

  private:
    bool fail;
};
int StubFilter::live = 0;

class StubAdapter : public RPlaneAdapter {
  public:
    explicit StubAdapter(bool fail) : RPlaneAdapter(1), fail(fail) {}
    const AdapterMarks& marks() const override { return marks::kScheme; }
    // Each call returns a new StubFilter, and fail is forwarded to it, so either every plane
    // filter throws or none does.
    AbsRImageFilter* makePlaneFilter(Entry) const override { return new StubFilter(fail); }

  private:
    bool fail;
};

// Passes null as the destination so that op allocates the result; the unique_ptr then takes
// ownership.
std::unique_ptr<AnImage> run(AnImageOp& op, AnImage& src) {
    return std::unique_ptr<AnImage>(op.filter(&src, nullptr));
}

}  // namespace

TEST(OperatorAdapters, PlaneValuesSaturateAndNaNKeepsTheSource) {
    for (int channels : {1, 3}) {
        std::unique_ptr<AnImage> src;
        if (channels == 1)
            src = greyTexture(8, 4);
        else
            src = colourTexture(8, 4);
        StubAdapter op(false);
        auto out = run(op, *src);
        ASSERT_NE(out, nullptr);
        if (channels == 1) {
            // 300 saturates to 255, -5 saturates to 0, and NaN leaves the source byte in place.
            EXPECT_EQ(out->getGrey(0, 0), 255);
            EXPECT_EQ(out->getGrey(1, 0), 0);
            EXPECT_EQ(out->getGrey(2, 0), src->getGrey(2, 0));
        } else {
            // On colour input each channel is written the same way; red, green and blue are
            // sampled at the three stub pixels.
            EXPECT_EQ(out->getRed(0, 0), 255);
            EXPECT_EQ(out->getGreen(1, 0), 0);
            EXPECT_EQ(out->getBlue(2, 0), src->getBlue(2, 0));
        }
        // A pixel the stub did not touch must round-trip through the real plane unchanged.
        EXPECT_EQ(out->getGrey(3, 1), src->getGrey(3, 1));
    }
    EXPECT_EQ(StubFilter::live, 0);
}

TEST(OperatorAdapters, FilterIsReleasedWhenItThrows) {
    auto grey = greyTexture(8, 4);
    auto colour = colourTexture(8, 4);
    StubAdapter op(true);
    // Both the grey path and the colour path must pass the exception on; live then shows the
    // filter was not leaked.
    EXPECT_THROW(op.filter(grey.get(), nullptr), std::runtime_error);
    EXPECT_THROW(op.filter(colour.get(), nullptr), std::runtime_error);
    EXPECT_EQ(StubFilter::live, 0);
}

TEST(OperatorAdapters, ColourOnlyAdaptersGiveNullOnGrey) {
    auto grey = greyTexture(12, 10);
    auto colour = colourTexture(12, 10);
    std::unique_ptr<RPlaneAdapter> ops[] = {
        std::make_unique<ITangIsotropicOp>(2),   std::make_unique<ITangAnisotropicOp>(2),
        std::make_unique<ITangChromaticOp>(2),   std::make_unique<IColorShockOp>(2),
        std::make_unique<IColorShapiroOp>(2),    std::make_unique<ISelectiveDericheOp>(2),
        std::make_unique<ICombinedDericheOp>(2),
    };
    for (auto& op : ops) {
        // Grey input yields null from both entry points instead of an image.
        EXPECT_EQ(op->filter(grey.get(), nullptr), nullptr);
        EXPECT_EQ(op->selectedFilter(grey.get(), grey.get(), nullptr), nullptr);
        auto out = run(*op, *colour);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->channels, 3);
    }
}

TEST(OperatorAdapters, BaseAdaptersReturnColourUnchangedInColourMode1) {
    auto colour = colourTexture(12, 10);
    std::unique_ptr<RPlaneAdapter> ops[] = {
        std::make_unique<IPerona1990Op>(3),
        std::make_unique<IRegularisedPeronaOp>(3),
        std::make_unique<IWeickertOp>(3),
        std::make_unique<ICoherenceEnhancementDiffusionOp>(3, false),
        std::make_unique<ICoherenceEnhancementDiffusionOp>(3, true),
        std::make_unique<ICoherenceEnhancementDiff55Op>(3),
    };
    for (auto& op : ops) {
        // Colour mode set to true makes these adapters hand back a colour image pixel for pixel;
        // the default mode filters it, as the last check shows.
        op->setColourMode(true);
        auto out = run(*op, *colour);
        EXPECT_EQ(pixels(*out), pixels(*colour));
    }
    IPerona1990Op perona(3);
    EXPECT_NE(pixels(*run(perona, *colour)), pixels(*colour));  // colour mode 0 filters
}

TEST(OperatorAdapters, CoherenceDiff55RunsAHundredIterations) {
    auto src = greyTexture(12, 10);
    ICoherenceEnhancementDiff55Op op(5);
    // The adapter's argument 5 does not set the count: its result must equal that of a
    // 100-iteration filter with these parameters.
    CoherenceEnhancementDiff55 f(100, 0.25, 0.5, 10.0, 0.001, 1.0);
    EXPECT_EQ(pixels(*run(op, *src)), expectedGrey(f, *src, false));
}

TEST(OperatorAdapters, AdaptersRunTheirFilterOnce) {
    auto src = greyTexture(16, 16);
    // Each case pairs an adapter factory with the plane filter and arguments it is expected to run
    // once; reference is passed straight on to expectedGrey.
    struct Case {
        std::function<RPlaneAdapter*()> adapter;
        std::function<AbsRImageFilter*()> filter;
        bool reference;
    } cases[] = {
        {[] { return new IAosPeronaOp(2, 3, 0.5, 4.0, 1.0, false); },
         [] { return new RAosPerona2Op(3, 0.5, 4.0, 1.0, false); }, false},
        {[] { return new IAosPeronaOp(7, 3, 0.5, 4.0, 1.0, false); },
         [] { return new RAosPeronaOp(3, 0.5, 4.0, 1.0, false); }, false},
        {[] { return new IAosTvOp(3, 0.5, 0.2, 1.0, false); },
         [] { return new RAosTvOp(3, 0.5, 0.2, 1.0, false); }, true},
        {[] { return new IThomasPeronaOp(3, 0.5, 4.0); },
         [] { return new RThomasPeronaOp(3, 0.5, 4.0); }, false},
        {[] { return new IThomasHeatOp(3, 0.5); }, [] { return new RThomasHeatOp(3, 0.5); }, false},
        {[] { return new IRecursiveBlurOp(2, 0.5); },
         [] { return new RSimpleRecursive2dBlurOp(0.5); }, false},
        {[] { return new IRecursiveBlurOp(4, 1.5); }, [] { return new RRecursive4dBlurOp(1.5); },
         false},
        {[] { return new ISharpenOp(2, 2, 0.3); }, [] { return new RSharpenOp(2, 2, 0.3); }, false},
        {[] { return new ISharpenOp(2, 5, 0.3); }, [] { return new RSharpenOp(1, 2, 0.1); }, false},
        {[] { return new IRedBlackWvltOp(false, 2, true, true, 12.0); },
         [] { return new RRedBlackWvltOp(false, 2, true, 12.0); }, false},
        // The pyramid runs n iterations on every level, contrast as the fidelity weight.
        {[] { return new IAosPyramidOp(3, 0.5, 0.2, 1.0, false); },
         [] { return new RPyramidalAosOp(3, 3, 0.5, 0.2, 1.0); }, true},
    };
    // Arguments need not match one to one: the first IAosPeronaOp argument picks RAosPerona2Op (2)
    // or RAosPeronaOp (7), and ISharpenOp(2, 5, 0.3) is expected to equal RSharpenOp(1, 2, 0.1).
    for (const Case& c : cases) {
        std::unique_ptr<RPlaneAdapter> op(c.adapter());
        std::unique_ptr<AbsRImageFilter> f(c.filter());
        EXPECT_EQ(pixels(*run(*op, *src)), expectedGrey(*f, *src, c.reference));
    }
}

TEST(OperatorAdapters, SchemeVariantRunsPerChannelOnColour) {
    auto colour = colourTexture(12, 10);
    IAosPeronaOp op(2, 3, 0.5, 4.0, 1.0, false);
    auto out = run(op, *colour);
    // Each channel of the colour result must equal the grey result of filtering that channel
    // alone, so the scheme runs independently per channel.
    for (int c = 1; c <= 3; ++c) {
        ByteImage channel(12, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                channel.setGrey(x, y,
                                c == 1   ? colour->getRed(x, y)
                                : c == 2 ? colour->getGreen(x, y)
                                         : colour->getBlue(x, y));
        auto grey = run(op, channel);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const int v = c == 1   ? out->getRed(x, y)
                              : c == 2 ? out->getGreen(x, y)
                                       : out->getBlue(x, y);
                ASSERT_EQ(v, grey->getGrey(x, y)) << c << " " << x << " " << y;
            }
    }
}

TEST(OperatorAdapters, AosTvMaskedEntryFiltersEverything) {
    auto src = greyTexture(12, 10);
    ByteImage mask(12, 10);
    // One mask pixel is set to 255; the TV entry filters the whole image anyway, giving the same
    // bytes as the unmasked call and bytes that differ from the source.
    mask.setGrey(3, 3, 255);
    IAosTvOp op(3, 0.5, 0.2, 1.0, false);
    std::unique_ptr<AnImage> masked(op.selectedFilter(&mask, src.get(), nullptr));
    EXPECT_EQ(pixels(*masked), pixels(*run(op, *src)));
    EXPECT_NE(pixels(*masked), pixels(*src));
}

// The masked entries pass the mask on as it is; the filters select the pixels of value 1, so
// a mask of 0 and 255 selects nothing.
TEST(OperatorAdapters, MaskedEntriesSelectMaskValue1) {
    auto src = greyTexture(12, 10);
    ByteImage white(12, 10, 255);
    ByteImage ones(12, 10, 1);
    IBeltramiOp op(3);
    std::unique_ptr<AnImage> none(op.selectedFilter(&white, src.get(), nullptr));
    std::unique_ptr<AnImage> all(op.selectedFilter(&ones, src.get(), nullptr));
    EXPECT_EQ(pixels(*none), pixels(*src));
    EXPECT_NE(pixels(*all), pixels(*src));
}

TEST(OperatorAdapters, SeparateColourOfLysakerRofAndWaveletGivesANewImage) {
    auto colour = colourTexture(16, 16);
    std::unique_ptr<RPlaneAdapter> ops[] = {
        std::make_unique<ILysakerNthOrderOp>(2, 2, 0.1),
        std::make_unique<IRudinOsherFatemiOp>(2, 0, 0.2),
        std::make_unique<IRedBlackWvltOp>(false, 2, true, false, 10.0),
    };
    for (auto& op : ops) {
        Real3CImage in(colour.get());
        Real3CImage dst(16, 16, -1.0);
        // The Lysaker, Rudin-Osher-Fatemi and wavelet adapters return a new image from
        // scolorFilter and leave dst at its fill value -1; Beltrami returns dst itself.
        std::unique_ptr<Real3CImage> out(op->scolorFilter(&in, &dst));
        ASSERT_NE(out.get(), &dst);
        EXPECT_EQ(dst.channels[0]->columns[5][5], -1.0);
        EXPECT_EQ(dst.channels[2]->columns[15][15], -1.0);
    }
    IBeltramiOp beltrami(2);
    Real3CImage in(colour.get());
    Real3CImage dst(16, 16, -1.0);
    EXPECT_EQ(beltrami.scolorFilter(&in, &dst), &dst);
}

TEST(OperatorAdapters, SetIterationsLeavesSchemeAdaptersAlone) {
    auto src = greyTexture(12, 10);
    IAosRofOp op(4, 0.5, 1.0, false);
    auto before = pixels(*run(op, *src));
    // setIterations has no effect on the AOS scheme adapter, which keeps its constructor's count,
    // while the Perona adapter gives a different result at 30 iterations than at 1.
    op.setIterations(7);
    EXPECT_EQ(pixels(*run(op, *src)), before);
    IPerona1990Op perona(1);
    auto one = pixels(*run(perona, *src));
    perona.setIterations(30);
    EXPECT_NE(pixels(*run(perona, *src)), one);
}

TEST(OperatorAdapters, ReportIsSilent) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // report on these adapters writes nothing, so the file position stays at 0.
    IBeltramiOp(2).report(f);
    IAosPyramidOp(2, 0.5, 0.2, 1.0, false).report(f);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

namespace {

// Copies the planes into the space; back from it, adds `offset`.
class OffsetConverter : public AR3ChannelConverter {
  public:
    explicit OffsetConverter(double offset) : offset(offset) {}
    // Either returns a copy of in or fills out with it, so the round trip changes values only by
    // offset.
    Real3CImage* toSpace(Real3CImage* in, Real3CImage* out) override {
        if (out == nullptr)
            return in->copy();
        out->set(*in);
        return out;
    }
    Real3CImage* fromSpace(Real3CImage* in, Real3CImage* out) override {
        if (out == nullptr)
            out = in->copy();
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < in->width; ++x)
                for (int y = 0; y < in->height; ++y)
                    out->channels[c]->columns[x][y] = in->channels[c]->columns[x][y] + offset;
        return out;
    }

  private:
    double offset;
};

}  // namespace

TEST(OperatorAdapters, ConverterFormsSaturateTheWriteBack) {
    auto colour = colourTexture(12, 10);
    IPerona1990Op op(3);
    // An offset of 0 makes the converter form equal the plain filter; 400 pushes every value past
    // 255, so each written byte saturates.
    OffsetConverter same(0.0);
    std::unique_ptr<AnImage> plain(op.filter(colour.get(), nullptr));
    std::unique_ptr<AnImage> converted(op.filter(&same, colour.get(), nullptr));
    EXPECT_EQ(pixels(*converted), pixels(*plain));
    OffsetConverter bright(400.0);
    std::unique_ptr<AnImage> white(op.filter(&bright, colour.get(), nullptr));
    for (int v : pixels(*white))
        ASSERT_EQ(v, 255);
    auto grey = greyTexture(12, 10);
    // Grey input ignores the converter: the result matches the plain grey filter even with the 400
    // offset.
    std::unique_ptr<AnImage> g(op.filter(&bright, grey.get(), nullptr));
    EXPECT_EQ(pixels(*g), pixels(*std::unique_ptr<AnImage>(op.filter(grey.get(), nullptr))));
}
