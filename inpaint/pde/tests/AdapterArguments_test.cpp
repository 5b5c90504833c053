// Each adapter builds its filter with its own constants: the adapter's result equals the filter
// built here by hand and run once on the same planes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "inpaint/pde/tests/AdapterImages.h"
#include "inpaint/pde/explicit/BeltramiFilters.h"
#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/colour/ColorEdgeFilters.h"
#include "inpaint/pde/colour/ColorPdeFilters.h"
#include "inpaint/pde/adapters/ColourAdapters.h"
#include "inpaint/pde/adapters/ExplicitAdapters.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/explicit/LysakerFilters.h"
#include "inpaint/pde/explicit/MinMaxFlows.h"
#include "inpaint/pde/adapters/ModelAdapters.h"
#include "inpaint/pde/explicit/PeronaFilters.h"
#include "inpaint/pde/explicit/RMarquinaTVFilter.h"
#include "inpaint/model/images/Real3CImage.h"
#include "inpaint/pde/adapters/RestorationFactory.h"
#include "inpaint/pde/explicit/TVFilters.h"

namespace {

// The same iteration count goes to both sides of every case, so any difference left between
// adapter and hand-built filter lies in the other constants.
constexpr int kN = 3;

// Holds factories rather than objects, so each case builds a fresh adapter and filter that the
// loop owns through unique_ptr.
struct GreyCase {
    const char* name;
    std::function<RPlaneAdapter*()> adapter;
    std::function<AbsRImageFilter*()> filter;
};

// The coupled filter run once on the planes of src (masked when a mask is given), written back
// as the adapters do.
std::vector<int> expectedColour(ARColorImageFilter& f, AnImage& src, AnImage* mask) {
    Real3CImage in(&src);
    // Because out is null, the filter allocates its result, and the unique_ptr takes ownership of
    // it.
    std::unique_ptr<Real3CImage> out(mask != nullptr ? f.selectedFilter(mask, &in, nullptr)
                                                     : f.filter(&in, nullptr));
    // dst starts as a copy of src so that writePlanes has an image of the same size and type to
    // write the planes into.
    std::unique_ptr<AnImage> dst(src.copy());
    writePlanes(*dst, *out, src);
    return pixels(*dst);
}

}  // namespace

// Runs each adapter on an unmasked grey texture and compares every byte with the hand-built
// filter's result. Several entries pin fallbacks. Order 9 expects the fourth-order Lysaker filter,
// and ROF variant -4 expects the same filter as variant 0. Min/max variant 5 and mode 2 both
// expect the classic flow with 0.25 and 1.
TEST(AdapterArguments, GreyEntriesBuildTheirFilterWithTheirConstants) {
    // The texture is non-square at 14 by 12, so the rows and columns of the plane differ.
    auto src = greyTexture(14, 12);
    const GreyCase cases[] = {
        {"beltrami", [] { return new IBeltramiOp(kN); },
         [] { return new BeltramiFilter(kN, 0.2); }},
        {"geodesic", [] { return new IGeodesicBeltramiOp(kN); },
         [] { return new GeodesicBeltramiFilter(kN, 0.2, 0.04); }},
        {"tv beltrami", [] { return new ITVBeltramiOp(kN); },
         [] { return new TVBeltramiFilter(kN, 0.2); }},
        {"mean curvature", [] { return new IMeanCurvatureOp(kN); },
         [] { return new RMeanCurvatureFilter(kN, 0.2, 0.0, false); }},
        {"perona malik", [] { return new IPeronaMalikOp(kN); },
         [] { return new KPeronaMalikFilter(kN, 0.2, 0.0); }},
        {"perona 1990", [] { return new IPerona1990Op(kN); },
         [] { return new Perona1990Filter(kN, 0.1, 5.0); }},
        {"regularised", [] { return new IRegularisedPeronaOp(kN); },
         [] { return new RegularisedPeronaFilter(kN, 0.1, 5.0); }},
        {"weickert", [] { return new IWeickertOp(kN); },
         [] { return new WeickertFilter(kN, 0.1, 5.0, 3.31488); }},
        {"shock", [] { return new ISimpleShockOp(kN); }, [] { return new ShockFilter(kN, 0.03); }},
        {"selective shock", [] { return new ISelectiveShockOp(kN); },
         [] { return new SelectiveShockFilter(kN, 0.03, 30.0); }},
        {"marquina", [] { return new IMarquinaTVOp(kN); },
         [] { return new RMarquinaTVFilter(kN, 0.2, 0.1, 7.0); }},
        {"lysaker 1", [] { return new ILysakerNthOrderOp(kN, 1, 0.1); },
         [] { return new RLysaker2thOrderFilter(kN, 0.1); }},
        {"lysaker 2", [] { return new ILysakerNthOrderOp(kN, 2, 0.1); },
         [] { return new RLysaker4thOrderFilter(kN, 0.1); }},
        {"lysaker 3", [] { return new ILysakerNthOrderOp(kN, 3, 0.1); },
         [] { return new RLysaker6thOrderFilter(kN, 0.1); }},
        {"lysaker other", [] { return new ILysakerNthOrderOp(kN, 9, 0.1); },
         [] { return new RLysaker4thOrderFilter(kN, 0.1); }},
        {"rof 0", [] { return new IRudinOsherFatemiOp(kN, 0, 0.2); },
         [] { return new TVFilter(kN, 0.2, false); }},
        {"rof 1", [] { return new IRudinOsherFatemiOp(kN, 1, 0.2); },
         [] { return new TVFilter(kN, 0.2, true); }},
        {"rof 2", [] { return new IRudinOsherFatemiOp(kN, 2, 0.2); },
         [] { return new RgaussJacobiROF(kN, 0.1); }},
        {"rof 3", [] { return new IRudinOsherFatemiOp(kN, 3, 0.2); },
         [] { return new RdivergentROF(kN, 0.2, 0.1); }},
        {"rof other", [] { return new IRudinOsherFatemiOp(kN, -4, 0.2); },
         [] { return new TVFilter(kN, 0.2, false); }},
        {"binary min/max", [] { return new IMinMaxFlowOp(kN, 0, 0, 164.0); },
         [] { return new RMinMaxBinaryFlow(kN, 0.2, 164.0, 1); }},
        {"grey min/max 0", [] { return new IMinMaxFlowOp(kN, 1, 0, 4.0); },
         [] { return new RMinMaxGreyFlow(ClassicMinMaxFlow, kN, 0.2, 4.0, 2); }},
        {"grey min/max 2", [] { return new IMinMaxFlowOp(kN, 1, 2, 35.0); },
         [] { return new RMinMaxGreyFlow(static_cast<VariantMinMaxFlow>(2), kN, 0.2, 35.0, 2); }},
        {"grey min/max other", [] { return new IMinMaxFlowOp(kN, 1, 5, 20.0); },
         [] { return new RMinMaxGreyFlow(ClassicMinMaxFlow, kN, 0.25, 20.0, 1); }},
        {"min/max mode 2", [] { return new IMinMaxFlowOp(kN, 2, 1, 20.0); },
         [] { return new RMinMaxGreyFlow(ClassicMinMaxFlow, kN, 0.25, 20.0, 1); }},
        {"coherence", [] { return new ICoherenceEnhancementDiffusionOp(kN, false); },
         [] { return new CoherenceEnhancementDiff(kN, 0.2, 0.5, 10.0, 0.001, 1.0); }},
        {"coherence nn", [] { return new ICoherenceEnhancementDiffusionOp(kN, true); },
         [] { return new NNCoherenceEnhancementDiff(kN, 0.2, 0.5, 10.0, 0.001, 1.0); }},
    };
    for (const GreyCase& c : cases) {
        std::unique_ptr<RPlaneAdapter> op(c.adapter());
        std::unique_ptr<AbsRImageFilter> f(c.filter());
        std::unique_ptr<AnImage> out(op->filter(src.get(), nullptr));
        // ASSERT stops the test before pixels(*out) would dereference a null result.
        ASSERT_NE(out, nullptr) << c.name;
        // With reference false, the hand-built filter gets no setI0 call.
        EXPECT_EQ(pixels(*out), expectedGrey(*f, *src, false)) << c.name;
    }
}

TEST(AdapterArguments, CoupledEntriesBuildTheirColourFilterWithTheirConstants) {
    auto src = colourTexture(14, 12);
    // Sets 1s on x 2..9 and y 3..8, which is 48 of the 168 pixels; all other pixels keep the value
    // the constructor gave them.
    ByteImage mask(14, 12);
    for (int y = 3; y < 9; ++y)
        for (int x = 2; x < 10; ++x)
            mask.setGrey(x, y, 1);
    // coupledMode and masked choose which constant set the adapter uses. The same adapter class
    // can therefore expect different constants: the selective Deriche adapter expects 0.1 and 10
    // when separate and unmasked, but 0.05 and 30 when coupled and masked.
    struct Case {
        const char* name;
        std::function<RPlaneAdapter*()> adapter;
        bool coupledMode;
        bool masked;
        std::function<ARColorImageFilter*()> filter;
    } cases[] = {
        {"beltrami", [] { return new IBeltramiOp(kN); }, true, false,
         [] { return new ColorBeltramiFilter(kN, 0.1); }},
        {"tv beltrami", [] { return new ITVBeltramiOp(kN); }, true, false,
         [] { return new TVColorBeltramiFilter(kN, 0.15); }},
        {"tang isotropic", [] { return new ITangIsotropicOp(kN); }, false, false,
         [] { return new TangColorIsotropicFilter(kN, 0.06, 0.1, 1.0); }},
        {"tang anisotropic", [] { return new ITangAnisotropicOp(kN); }, true, false,
         [] { return new TangColorAnisotropicFilter(kN, 0.1, 0.1, 1.5); }},
        {"tang chromatic", [] { return new ITangChromaticOp(kN); }, false, true,
         [] { return new TangChromaticFilter(kN, 0.1, 0.1, 1.5); }},
        {"colour shock", [] { return new IColorShockOp(kN); }, false, false,
         [] { return new ColorShockFilter(kN, 0.03, 30.0); }},
        {"shapiro", [] { return new IColorShapiroOp(kN); }, true, true,
         [] { return new ColorShapiroFilter(kN, 0.05, 30.0); }},
        {"selective deriche separate", [] { return new ISelectiveDericheOp(kN); }, false, false,
         [] { return new SelectiveDericheFilter(kN, 0.1, 10.0); }},
        {"selective deriche coupled", [] { return new ISelectiveDericheOp(kN); }, true, true,
         [] { return new SelectiveDericheFilter(kN, 0.05, 30.0); }},
        {"combined deriche scolor", [] { return new ICombinedDericheOp(kN); }, false, false,
         [] { return new CombinedDericheFilter(kN, 0.1, 15.0, 0.15, 50.0); }},
        {"combined deriche fcolor", [] { return new ICombinedDericheOp(kN); }, true, false,
         [] { return new CombinedDericheFilter(kN, 0.1, 5.0, 0.15, 30.0); }},
        {"combined deriche scolor masked", [] { return new ICombinedDericheOp(kN); }, false, true,
         [] { return new CombinedDericheFilter(kN, 0.1, 10.0, 0.05, 30.0); }},
        {"combined deriche fcolor masked", [] { return new ICombinedDericheOp(kN); }, true, true,
         [] { return new CombinedDericheFilter(kN, 0.1, 10.0, 0.05, 30.0); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<RPlaneAdapter> op(c.adapter());
        // Must be set before filtering, because the mode selects the constant set.
        op->setColourMode(c.coupledMode);
        std::unique_ptr<ARColorImageFilter> f(c.filter());
        // Masked cases go through selectedFilter with the same mask the expected run receives.
        std::unique_ptr<AnImage> out(c.masked ? op->selectedFilter(&mask, src.get(), nullptr)
                                              : op->filter(src.get(), nullptr));
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(pixels(*out), expectedColour(*f, *src, c.masked ? &mask : nullptr)) << c.name;
    }
}

// The masked separate-colour entry of the Marquina adapter runs its own constants per channel.
TEST(AdapterArguments, MarquinaMaskedColourEntryUsesItsOwnConstants) {
    auto src = colourTexture(14, 12);
    ByteImage mask(14, 12, 1);
    IMarquinaTVOp op(kN);
    std::unique_ptr<AnImage> out(op.selectedFilter(&mask, src.get(), nullptr));
    std::unique_ptr<AnImage> expected(src->copy());
    // The constants 0.07 and 15.0 differ from the grey entry's 0.1 and 7.0, so the grey set would
    // give different bytes.
    RMarquinaTVFilter f(kN, 0.2, 0.07, 15.0);
    for (int c = 0; c < 3; ++c) {
        // Rebuilt for each channel, so every channel is filtered from the untouched source and not
        // from an earlier channel's output. setI0 then makes that channel its own reference.
        Real3CImage planes(src.get());
        f.setI0(planes.channels[c]);
        std::unique_ptr<RImage> r(f.selectedFilter(&mask, planes.channels[c], nullptr));
        // Channel c goes to plane index c + 1, while expectedGrey writes the grey plane with index
        // 0.
        writePlane(*expected, *r, c + 1, *src);
    }
    EXPECT_EQ(pixels(*out), pixels(*expected));
}

// The grey min/max member takes the variant first and the iteration count second.
TEST(AdapterArguments, GreyMinMaxMemberTakesVariantThenIterations) {
    RestorationFactory factory;
    std::unique_ptr<AnImageOp> op(factory.createGreyMinMaxFlow(2, 6));
    // A reference dynamic_cast throws std::bad_cast if the factory built another type, and that
    // exception fails the test.
    auto& m = dynamic_cast<IMinMaxFlowOp&>(*op);
    EXPECT_EQ(m.getVariant(), 2);
    EXPECT_EQ(m.getIterations(), 6);
    EXPECT_EQ(m.getMode(), 1);
    // Threshold 35 matches the grey min/max variant 2 case above.
    EXPECT_EQ(m.getThreshold(), 35.0);
}
