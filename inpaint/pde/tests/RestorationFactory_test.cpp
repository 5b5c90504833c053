/*
 * Tests FFastRestorationFactory and the float AOS adapters. Indices with no operator must give
 * null, and the constructor arguments must reach each scheme in the right order. Each colour
 * channel of an adapter's output must match the same float filter run by hand on that plane. The
 * write-back, read and copy helpers are checked as well: values saturate to 0–255, a NaN keeps the
 * source byte, and readPlane reads channels as FImage does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/pde/adapters/FFastRestorationFactory.h"
#include "inpaint/pde/adapters/IFAosOps.h"
#include "inpaint/pde/bases/PlaneBytes.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/pde/tests/AdapterImages.h"

namespace {

// The filter run on one plane, written back as the adapters do.
std::vector<unsigned char> expectedChannel(AbsFImageFilter& f, const AnImage& src, int channel) {
    // FImage(&src, channel) reads one channel; for a grey image, the plane is overwritten with the
    // grey reading FImage(&src).
    FImage plane(&src, channel);
    if (src.channels == 1) {
        FImage grey(&src);
        plane.set(grey);
    }
    // The plane is set as the filter's reference before filtering, as the adapters do.
    f.setI0(&plane);
    std::unique_ptr<FImage> out(f.filter(&plane, nullptr));
    std::vector<unsigned char> v;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            v.push_back(static_cast<unsigned char>(planeValueToByte(out->columns[x][y], 0)));
    return v;
}

}  // namespace

TEST(RestorationFactory, ModelsWithoutOperatorGiveNull) {
    FFastRestorationFactory factory;
    // Indices 0–2, 9–11 and −1 give null; indices 3–8 each give an operator.
    for (int index : {0, 1, 2, 9, 10, 11, -1}) {
        EXPECT_EQ(factory.createModel(index, 20, 0.25f, 1.5f, 4.0f), nullptr) << index;
    }
    for (int index = 3; index <= 8; ++index) {
        std::unique_ptr<AnImageOp> op(factory.createModel(index, 20, 0.25f, 1.5f, 4.0f));
        EXPECT_NE(op, nullptr) << index;
    }
    EXPECT_EQ(factory.infoParameters(3), nullptr);
    EXPECT_STREQ(FFastRestorationFactory::model[4],
                 "SSE1 optimised AOS Perona/Malik Flow: medium edge sensitive ");
    // Model 9 belongs to context row 4.
    EXPECT_EQ(FFastRestorationFactory::modelContext[9], 4);
    EXPECT_STREQ(FFastRestorationFactory::context[FFastRestorationFactory::modelContext[10]],
                 "multi-resolution, semi-implicit parallel Pyramidal AOS scheme");
    EXPECT_EQ(sizeof(FFastRestorationFactory::model[0]), 64u);
}

TEST(RestorationFactory, ParametersReachTheSchemeInItsOrder) {
    FFastRestorationFactory factory;
    struct Case {
        int index;
        int variant;
    } cases[] = {{3, 0}, {4, 1}, {5, 3}, {6, 2}};
    for (const Case& c : cases) {
        std::unique_ptr<AnImageOp> op(factory.createModel(c.index, 20, 0.25f, 1.5f, 4.0f));
        auto* pm = dynamic_cast<IFAosPeronaOp*>(op.get());
        ASSERT_NE(pm, nullptr);
        EXPECT_EQ(pm->getVariant(), c.variant);
        EXPECT_EQ(pm->getSchemeIterations(), 20);
        EXPECT_EQ(pm->getTimeStep(), 0.25f);
        EXPECT_EQ(pm->getContrast(), 4.0f);
        EXPECT_EQ(pm->getSigma(), 1.5f);
        // Every variant has mask value 255.
        EXPECT_EQ(pm->getMaskValue(), 255);
    }
    std::unique_ptr<AnImageOp> rof(factory.createModel(7, 20, 0.25f, 1.5f, 4.0f));
    auto* r = dynamic_cast<IFAosRofOp*>(rof.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getTimeStep(), 0.25f);
    EXPECT_EQ(r->getSigma(), 1.5f);
    std::unique_ptr<AnImageOp> tv(factory.createModel(8, 20, 0.25f, 1.5f, 4.0f));
    auto* t = dynamic_cast<IFAosTvOp*>(tv.get());
    ASSERT_NE(t, nullptr);
    // The fourth argument, 4.0, is stored as the TV fidelity, and the third as sigma.
    EXPECT_EQ(t->getFidelity(), 4.0);
    EXPECT_EQ(t->getSigma(), 1.5);
}

TEST(RestorationFactory, VariantsRunTheirFilterOnEveryChannel) {
    auto colour = colourTexture(11, 9);
    struct Case {
        int variant;
        std::function<AbsFImageFilter*()> make;
    } cases[] = {
        {0, [] { return new FAosPeronaOp(2, 0.5f, 8.0f, 1.0f, false); }},
        {1, [] { return new F4AosPerona1Op(2, 0.5f, 8.0f, 1.0f, false); }},
        {2, [] { return new FAosPerona2Op(2, 0.5f, 8.0f, 1.0f, false); }},
        {7, [] { return new FAosPerona1Op(2, 0.5f, 8.0f, 1.0f, false); }},
    };
    for (const Case& c : cases) {
        IFAosPeronaOp op(c.variant, 2, 0.5f, 8.0f, 1.0f, false);
        op.setIterations(7);  // the base count does not change the scheme's
        std::unique_ptr<AnImage> out(op.filter(colour.get(), nullptr));
        // Channel ch is at byte offset ch − 1 within each interleaved three-byte pixel at (y·11 +
        // x)·3.
        for (int ch = 1; ch <= 3; ++ch) {
            std::unique_ptr<AbsFImageFilter> f(c.make());
            const auto want = expectedChannel(*f, *colour, ch);
            for (int y = 0, k = 0; y < 9; ++y)
                for (int x = 0; x < 11; ++x, ++k)
                    ASSERT_EQ(out->getData()[(y * 11 + x) * 3 + ch - 1], want[k])
                        << "variant " << c.variant << " channel " << ch;
        }
    }
    // TV: the grey plane is its own reference, and the mask is not read.
    auto grey = greyTexture(10, 8);
    IFAosTvOp tv(3, 0.5, 0.2, 1.0, false);
    ByteImage mask(10, 8);
    // A mask is passed in, but the grey output must still equal the direct filter result byte for
    // byte.
    std::unique_ptr<AnImage> out(tv.selectedFilter(&mask, grey.get(), nullptr));
    FAosTvOp f(3, 0.5f, 0.2f, 1.0f, false);
    const auto want = expectedChannel(f, *grey, 0);
    EXPECT_EQ(std::memcmp(out->getData(), want.data(), want.size()), 0);
}

TEST(RestorationFactory, WriteBackSaturatesAndKeepsTheSourceForNaN) {
    auto src = greyTexture(3, 1);
    FImage plane(3, 1);
    // 256.5 must saturate to 255, −3 to 0, and the NaN at x = 2 must keep the source byte.
    plane.columns[0][0] = 256.5f;
    plane.columns[1][0] = -3.0f;
    plane.columns[2][0] = std::numeric_limits<float>::quiet_NaN();
    ByteImage dst(3, 1);
    writePlane(dst, plane, 0, *src);
    EXPECT_EQ(dst.getGrey(0, 0), 255);
    EXPECT_EQ(dst.getGrey(1, 0), 0);
    EXPECT_EQ(dst.getGrey(2, 0), src->getGrey(2, 0));
    // 254.9 becomes 254, so conversion truncates rather than rounds.
    EXPECT_EQ(planeValueToByte(254.9f, 0), 254);

    auto colour = colourTexture(3, 1);
    // All three planes hold 100.7 and only the green plane has a NaN at x = 2: red becomes 100
    // there and green keeps the source value.
    Float3CImage planes(3, 1, 100.7f);
    planes.channels[1]->columns[2][0] = std::numeric_limits<float>::quiet_NaN();
    RGBImage out(3, 1, colour->getData());
    writePlanes(out, planes, *colour);
    EXPECT_EQ(out.getRed(2, 0), 100);
    EXPECT_EQ(out.getGreen(2, 0), colour->getGreen(2, 0));
    EXPECT_EQ(out.getBlue(1, 0), 100);

    std::unique_ptr<AnImage> copied(copyImage(*colour));
    EXPECT_NE(dynamic_cast<RGBImage*>(copied.get()), nullptr);
    // The copy is still an RGBImage, and its 9 bytes (3 pixels × 3 channels) match the source.
    EXPECT_EQ(std::memcmp(copied->getData(), colour->getData(), 9), 0);
}

TEST(RestorationFactory, PlanesReadAsTheImageModelReadsThem) {
    auto colour = colourTexture(5, 4);
    auto grey = greyTexture(5, 4);
    for (const AnImage* src : {static_cast<const AnImage*>(colour.get()),
                               static_cast<const AnImage*>(grey.get())}) {
        // Channels 0–3 are read from both images; channel 0 is compared with the grey reading and
        // the others with the per-channel reading.
        for (int channel = 0; channel < 4; ++channel) {
            FImage got(5, 4);
            readPlane(*src, channel, got);
            // channel 0 is the grey value, as FImage(image) reads it
            const std::unique_ptr<FImage> want(channel == 0 ? new FImage(src)
                                                            : new FImage(src, channel));
            for (int x = 0; x < 5; ++x)
                for (int y = 0; y < 4; ++y)
                    ASSERT_EQ(got.columns[x][y], want->columns[x][y])
                        << src->channels << " channels, channel " << channel;
        }
    }
}
