/*
 * Tests RestorationFactory and FastRestorationFactory. Each model index must build the expected
 * adapter class with the iteration count and parameters it was given. The models that have no
 * operator, and the indices outside the range, must give null or the default class. The name
 * tables are checked for fixed 64-byte rows with their stored texts, and modelContext must point
 * each model to its family name. The last test runs every model from both factories on grey and
 * colour images, checks that colour-only models give null on grey, and checks that flat images
 * stay within one grey level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include "inpaint/pde/tests/AdapterImages.h"
#include "inpaint/pde/adapters/ColourAdapters.h"
#include "inpaint/pde/adapters/ExplicitAdapters.h"
#include "inpaint/pde/adapters/FFastRestorationFactory.h"
#include "inpaint/pde/adapters/FastRestorationFactory.h"
#include "inpaint/pde/adapters/ModelAdapters.h"
#include "inpaint/pde/adapters/RestorationFactory.h"
#include "inpaint/pde/adapters/SchemeAdapters.h"

namespace {

// Each row is its text followed by NUL bytes up to 64.
template <int N>
void expectPaddedRows(const char (&rows)[N][64]) {
    // Each row's strlen must be under 64, so a terminator lies inside the row, and every byte
    // after the text must be NUL.
    for (int i = 0; i < N; ++i) {
        const std::size_t len = std::strlen(rows[i]);
        ASSERT_LT(len, 64u) << i;
        for (std::size_t k = len; k < 64; ++k)
            ASSERT_EQ(rows[i][k], '\0') << i;
    }
}

}  // namespace

TEST(RestorationFactoryModels, EachIndexBuildsItsAdapter) {
    RestorationFactory factory;
    // Entry i is the expected dynamic type for model index i; entry 30 holds void only to keep the
    // positions aligned, since that index yields null.
    const std::type_index types[33] = {
        typeid(IMinMaxFlowOp),
        typeid(IMinMaxFlowOp),
        typeid(IMinMaxFlowOp),
        typeid(IMinMaxFlowOp),
        typeid(IPerona1990Op),
        typeid(IRegularisedPeronaOp),
        typeid(IWeickertOp),
        typeid(IMeanCurvatureOp),
        typeid(IPeronaMalikOp),
        typeid(IBeltramiOp),
        typeid(IGeodesicBeltramiOp),
        typeid(IPeronaMalikOp),
        typeid(IMarquinaTVOp),
        typeid(IRudinOsherFatemiOp),
        typeid(IRudinOsherFatemiOp),
        typeid(IRudinOsherFatemiOp),
        typeid(IRudinOsherFatemiOp),
        typeid(ILysakerNthOrderOp),
        typeid(ILysakerNthOrderOp),
        typeid(ILysakerNthOrderOp),
        typeid(ITVBeltramiOp),
        typeid(ISimpleShockOp),
        typeid(ISelectiveShockOp),
        typeid(IColorShockOp),
        typeid(IColorShapiroOp),
        typeid(ISelectiveDericheOp),
        typeid(ICombinedDericheOp),
        typeid(ICoherenceEnhancementDiffusionOp),
        typeid(ICoherenceEnhancementDiffusionOp),
        typeid(ICoherenceEnhancementDiff55Op),
        typeid(void),
        typeid(ITangAnisotropicOp),
        typeid(ITangChromaticOp),
    };
    for (int i = 0; i < 33; ++i) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 9));
        // Index 30 builds no operator.
        if (i == 30) {
            EXPECT_EQ(op, nullptr);
            continue;
        }
        ASSERT_NE(op, nullptr) << i;
        // typeid of the dereferenced pointer gives the dynamic type, so the exact class is
        // checked, not just a base class.
        EXPECT_EQ(std::type_index(typeid(*op)), types[i]) << i;
        auto* adapter = dynamic_cast<RPlaneAdapter*>(op.get());
        ASSERT_NE(adapter, nullptr) << i;
        // The count of 9 reaches the adapter; every model starts in grey mode, with mask value 255
        // and no parameter block.
        EXPECT_EQ(adapter->getIterations(), 9) << i;
        EXPECT_FALSE(adapter->getColourMode()) << i;
        EXPECT_EQ(op->getMaskValue(), 255) << i;
        EXPECT_EQ(op->getParameters(), nullptr) << i;
    }
    // 33 and −1 are out of range and 9 is Beltrami's own index; all three give an IBeltramiOp.
    for (int i : {33, -1, 9}) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 9));
        EXPECT_NE(dynamic_cast<IBeltramiOp*>(op.get()), nullptr) << i;
    }
}

TEST(RestorationFactoryModels, OwnFieldsAsStored) {
    RestorationFactory factory;
    struct MinMax {
        int index, mode, variant;
        double threshold;
    } minMax[] = {{0, 0, 0, 164.0}, {1, 1, 0, 4.0}, {2, 1, 1, 20.0}, {3, 1, 2, 35.0}};
    for (const MinMax& c : minMax) {
        std::unique_ptr<AnImageOp> op(factory.createModel(c.index, 4));
        auto* m = dynamic_cast<IMinMaxFlowOp*>(op.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getMode(), c.mode);
        EXPECT_EQ(m->getVariant(), c.variant);
        EXPECT_EQ(m->getThreshold(), c.threshold);
    }
    for (int i = 13; i <= 16; ++i) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 4));
        auto* r = dynamic_cast<IRudinOsherFatemiOp*>(op.get());
        ASSERT_NE(r, nullptr);
        // Indices 13–16 give variants 0–3, all with time step 0.2.
        EXPECT_EQ(r->getVariant(), i - 13);
        EXPECT_EQ(r->getTimeStep(), 0.2);
    }
    for (int i = 17; i <= 19; ++i) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 4));
        auto* l = dynamic_cast<ILysakerNthOrderOp*>(op.get());
        ASSERT_NE(l, nullptr);
        // Indices 17–19 give orders 1–3, all with time step 0.1.
        EXPECT_EQ(l->getOrder(), i - 16);
        EXPECT_EQ(l->getTimeStep(), 0.1);
    }
    std::unique_ptr<AnImageOp> std27(factory.createModel(27, 4));
    std::unique_ptr<AnImageOp> nn28(factory.createModel(28, 4));
    // Indices 27 and 28 build the same class and differ only in the non-negative flag.
    EXPECT_FALSE(dynamic_cast<ICoherenceEnhancementDiffusionOp&>(*std27).getNonNegative());
    EXPECT_TRUE(dynamic_cast<ICoherenceEnhancementDiffusionOp&>(*nn28).getNonNegative());
    // createGreyMinMaxFlow gives null for 3 and −1, and createTangIsotropicFilter gives null.
    EXPECT_EQ(factory.createGreyMinMaxFlow(3, 4), nullptr);
    EXPECT_EQ(factory.createGreyMinMaxFlow(-1, 4), nullptr);
    EXPECT_EQ(factory.createTangIsotropicFilter(4), nullptr);
}

TEST(RestorationFactoryModels, Index11FiltersAsIndex8) {
    RestorationFactory factory;
    auto grey = greyTexture(20, 14);
    auto colour = colourTexture(20, 14);
    std::unique_ptr<AnImageOp> a(factory.createModel(8, 5));
    std::unique_ptr<AnImageOp> b(factory.createModel(11, 5));
    // Both adapters are run on a grey and a colour texture of the same size.
    for (AnImage* src : {static_cast<AnImage*>(grey.get()), static_cast<AnImage*>(colour.get())}) {
        std::unique_ptr<AnImage> ra(a->filter(src, nullptr));
        std::unique_ptr<AnImage> rb(b->filter(src, nullptr));
        // The two outputs are checked for equality, and below each is checked to differ from the
        // source, so the equality does not come from both leaving the image untouched.
        EXPECT_EQ(pixels(*ra), pixels(*rb));
        EXPECT_NE(pixels(*ra), pixels(*src));
    }
}

TEST(RestorationFactoryModels, TablesAsStored) {
    // model holds 33 rows of 64 characters and context holds 7.
    EXPECT_EQ(sizeof(RestorationFactory::model), 33u * 64u);
    EXPECT_EQ(sizeof(RestorationFactory::context), 7u * 64u);
    expectPaddedRows(RestorationFactory::model);
    expectPaddedRows(RestorationFactory::context);
    EXPECT_STREQ(RestorationFactory::model[0],
                 "Sethian binary Min/Max Flow punctual denoiser/posterize");
    EXPECT_STREQ(RestorationFactory::model[27],
                 "Coherence Enhancement Diffusion, 3x3 standart stencil (testing)");
    EXPECT_STREQ(RestorationFactory::model[32],
                 "Color Tang Chromatic Direction Diffusion (in testing,unstable?)");
    // modelContext maps a model index to its row in context.
    EXPECT_STREQ(RestorationFactory::context[RestorationFactory::modelContext[26]],
                 "Combined Anisotropy");
    EXPECT_STREQ(RestorationFactory::context[RestorationFactory::modelContext[29]],
                 "anisotropic general filter");
    EXPECT_STREQ(RestorationFactory::context[6], "Color Direction Diffusion");

    EXPECT_EQ(sizeof(FastRestorationFactory::model), 10u * 64u);
    expectPaddedRows(FastRestorationFactory::model);
    EXPECT_STREQ(FastRestorationFactory::model[1], "Strang Alternate LOD on Perona/Malik ");
    EXPECT_STREQ(FastRestorationFactory::model[8],
                 "Pyramidal AOS Perona/Malik Flow: strong edge (not optimal)");
    // The last two rows name each other's family.
    EXPECT_STREQ(FastRestorationFactory::context[FastRestorationFactory::modelContext[8]],
                 "implicit AOS/Crank Nicolson scheme");
    EXPECT_STREQ(FastRestorationFactory::context[FastRestorationFactory::modelContext[9]],
                 "multi-resolution, semi-implicit parallel Pyramidal AOS scheme");
    // The fast factory's context table has 5 rows.
    EXPECT_EQ(sizeof(FastRestorationFactory::context), 5u * 64u);
    EXPECT_STREQ(FastRestorationFactory::context[0], "semi-implicit sequential LOD scheme");
}

TEST(FastRestorationFactoryModels, EachIndexBuildsItsAdapterWithItsFields) {
    FastRestorationFactory factory;
    // p1 is the time step and p2 is sigma; p3 is the contrast for the Perona–Malik schemes and the
    // fidelity for TV.
    const double p1 = 0.25, p2 = 1.5, p3 = 4.0;
    {
        const std::type_index split[3] = {typeid(IThomasPeronaOp), typeid(IStrangPeronaOp),
                                          typeid(IAfiPeronaOp)};
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<AnImageOp> op(factory.createModel(i, 20, p1, p2, p3));
            ASSERT_NE(op, nullptr);
            EXPECT_EQ(std::type_index(typeid(*op)), split[i]);
            auto& s = dynamic_cast<RSplitPeronaAdapter&>(*op);
            EXPECT_EQ(s.getSchemeIterations(), 20);
            EXPECT_EQ(s.getTimeStep(), p1);
            EXPECT_EQ(s.getContrast(), p3);
            // The iteration count goes to the scheme, and the adapter's own count stays 1.
            EXPECT_EQ(s.getIterations(), 1);
        }
    }
    for (int i = 3; i <= 5; ++i) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 20, p1, p2, p3));
        auto& a = dynamic_cast<IAosPeronaOp&>(*op);
        // Indices 3–5 give AOS variants 0–2, with no flag set.
        EXPECT_EQ(a.getVariant(), i - 3);
        EXPECT_EQ(a.getSchemeIterations(), 20);
        EXPECT_EQ(a.getTimeStep(), p1);
        EXPECT_EQ(a.getContrast(), p3);
        EXPECT_EQ(a.getSigma(), p2);
        EXPECT_FALSE(a.getFlag());
        EXPECT_EQ(a.getIterations(), 1);
    }
    std::unique_ptr<AnImageOp> rof(factory.createModel(6, 20, p1, p2, p3));
    auto& r = dynamic_cast<IAosRofOp&>(*rof);
    EXPECT_EQ(r.getTimeStep(), p1);
    EXPECT_EQ(r.getSigma(), p2);
    std::unique_ptr<AnImageOp> tv(factory.createModel(7, 20, p1, p2, p3));
    auto& t = dynamic_cast<IAosTvOp&>(*tv);
    EXPECT_EQ(t.getFidelity(), p3);
    EXPECT_EQ(t.getSigma(), p2);
    std::unique_ptr<AnImageOp> pyr(factory.createModel(8, 20, p1, p2, p3));
    auto& p = dynamic_cast<IAosPyramidOp&>(*pyr);
    EXPECT_EQ(p.getSchemeIterations(), 20);
    EXPECT_EQ(p.getTimeStep(), p1);
    EXPECT_EQ(p.getContrast(), p3);
    EXPECT_EQ(p.getSigma(), p2);

    // Index 9 has no operator; 10 and −1 fall back to index 0's class.
    EXPECT_EQ(factory.createModel(9, 20, p1, p2, p3), nullptr);
    for (int i : {10, -1}) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 20, p1, p2, p3));
        EXPECT_NE(dynamic_cast<IThomasPeronaOp*>(op.get()), nullptr) << i;
    }
    // No parameter block is reported for index 0.
    EXPECT_EQ(factory.infoParameters(0), nullptr);
}

TEST(FastRestorationFactoryModels, SetIterationsLeavesTheSchemesAlone) {
    FastRestorationFactory factory;
    auto src = greyTexture(16, 16);
    for (int i = 0; i <= 8; ++i) {
        std::unique_ptr<AnImageOp> op(factory.createModel(i, 3, 0.5, 1.0, 4.0));
        std::unique_ptr<AnImage> before(op->filter(src.get(), nullptr));
        // Changing the adapter's count after construction leaves the output unchanged, so the
        // result follows the scheme count fixed by createModel.
        dynamic_cast<RPlaneAdapter&>(*op).setIterations(7);
        std::unique_ptr<AnImage> after(op->filter(src.get(), nullptr));
        EXPECT_EQ(pixels(*before), pixels(*after)) << i;
    }
}

TEST(FastRestorationFactoryModels, ReportIsSilent) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    FastRestorationFactory factory;
    factory.report(f);
    // An ftell of 0 after report means nothing was written.
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
}

// Every model runs on grey and colour images of an odd size; colour-only models give null on
// grey. A constant image stays within one level: the round-off of the schemes (99.99...)
// truncates toward zero.
TEST(RestorationFactoryModels, EveryModelRunsOnGreyAndColour) {
    RestorationFactory factory;
    FastRestorationFactory fast;
    auto grey = greyTexture(13, 11);
    auto colour = colourTexture(13, 11);
    ByteImage flatGrey(13, 11, static_cast<unsigned char>(100));
    RGBImage flatColour(13, 11, 100, 150, 200);
    std::vector<std::unique_ptr<AnImageOp>> ops;
    // ops holds the 33 main models at positions 0–32 and the 10 fast ones at 33–42.
    for (int i = 0; i < 33; ++i)
        ops.emplace_back(factory.createModel(i, 3));
    for (int i = 0; i < 10; ++i)
        ops.emplace_back(fast.createModel(i, 3, 0.25, 1.0, 4.0));
    // These are main-factory positions (colour shock, colour Shapiro, both Deriche models and both
    // Tang models); no fast model is colour-only.
    const std::size_t colourOnly[] = {23, 24, 25, 26, 31, 32};
    for (std::size_t k = 0; k < ops.size(); ++k) {
        // Null entries, main index 30 and fast index 9, are skipped.
        if (!ops[k])
            continue;
        const bool onlyColour =
            std::find(std::begin(colourOnly), std::end(colourOnly), k) != std::end(colourOnly);
        for (AnImage* src :
             {static_cast<AnImage*>(grey.get()), static_cast<AnImage*>(colour.get()),
              static_cast<AnImage*>(&flatGrey), static_cast<AnImage*>(&flatColour)}) {
            std::unique_ptr<AnImage> out(ops[k]->filter(src, nullptr));
            if (src->channels == 1 && onlyColour) {
                EXPECT_EQ(out, nullptr) << k;
                continue;
            }
            ASSERT_NE(out, nullptr) << k;
            // Every output has the same channel count as its source.
            ASSERT_EQ(out->channels, src->channels) << k;
            if (src == &flatGrey || src == &flatColour) {
                const auto a = pixels(*out);
                const auto b = pixels(*src);
                int worst = 0;
                for (std::size_t i = 0; i < a.size(); ++i)
                    worst = std::max(worst, std::abs(a[i] - b[i]));
                // A flat image must stay within one level of its source on every channel.
                EXPECT_LE(worst, 1) << k << " channels " << src->channels;
            }
        }
    }
}
