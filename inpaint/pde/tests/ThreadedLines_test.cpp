// The line solves of the AOS models and of the heat steps are shared among the worker
// threads; a line's result never depends on the thread that solved it, so a run on all
// threads gives exactly the bytes of a run on one.
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/pde/aos/F4ThomasHeatOp.h"
#include "inpaint/pde/adapters/FFastRestorationFactory.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/pde/aos/FThomasHeatOp.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/pde/aos/RThomasHeatOp.h"
#include "platform/parallel/RowBands.h"

namespace {

std::unique_ptr<RGBImage> picture(int w, int h) {
    auto img = std::make_unique<RGBImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            img->setRed(x, y, (x * 37 + y * 11 + (x * y) % 29) % 256);
            img->setGreen(x, y, (x * 5 + y * 53) % 256);
            img->setBlue(x, y, (x > w / 2 ? 200 : 40) + (x * y) % 17);
        }
    return img;
}

bool sameBytes(const AnImage& a, const AnImage& b) {
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.getRed(x, y) != b.getRed(x, y) || a.getGreen(x, y) != b.getGreen(x, y) ||
                a.getBlue(x, y) != b.getBlue(x, y))
                return false;
    return true;
}

}  // namespace

// Sizes that leave partial row blocks and partial groups of four; and a frame with the
// export's parameters, large enough that the line solves and the byte conversions (blocks of
// 64 rows) are cut into several bands as well. Its whole-plane fills and copies (under 1 Mi
// samples) stay one band; their split is checked on larger planes in the plane tests.
TEST(ThreadedLines, AosModelsGiveTheBytesOfOneThread) {
    struct Case {
        int w, h, firstModel, iterations;
        float step, sigma, contrast;
    };
    for (const Case& c :
         {Case{131, 97, 3, 3, 2.0f, 1.5f, 6.0f}, Case{64, 301, 3, 3, 2.0f, 1.5f, 6.0f},
          Case{1283, 709, 4, 2, 0.25f, 1.0f, 4.0f}}) {
        auto src = picture(c.w, c.h);
        for (int model = c.firstModel; model <= 8; ++model) {
            FFastRestorationFactory factory;
            std::unique_ptr<AnImageOp> op(
                factory.createModel(model, c.iterations, c.step, c.sigma, c.contrast));
            std::unique_ptr<AnImage> one;
            {
                WorkerLimit limit(1);
                one.reset(op->filter(src.get(), nullptr));
            }
            std::unique_ptr<AnImage> all(op->filter(src.get(), nullptr));
            ASSERT_TRUE(one && all) << model;
            EXPECT_FALSE(sameBytes(*one, *src)) << "model " << model << " left the frame as it was";
            EXPECT_TRUE(sameBytes(*one, *all)) << "model " << model << " " << c.w << "x" << c.h;
        }
    }
}

TEST(ThreadedLines, HeatStepsGiveTheValuesOfOneThread) {
    FImage f(203, 77);
    RImage r(203, 77);
    for (int x = 0; x < 203; ++x)
        for (int y = 0; y < 77; ++y) {
            f.columns[x][y] = static_cast<float>((x * 31 + y * 7) % 256);
            r.columns[x][y] = (x * 31 + y * 7) % 256;
        }
    FThomasHeatOp heat(2, 3.0f);
    F4ThomasHeatOp heat4(2, 3.0f);
    RThomasHeatOp heatR(2, 3.0);
    std::unique_ptr<FImage> a1, b1;
    std::unique_ptr<RImage> c1;
    {
        WorkerLimit limit(1);
        a1.reset(heat.filter(&f, nullptr));
        b1.reset(heat4.filter(&f, nullptr));
        c1.reset(heatR.filter(&r, nullptr));
    }
    std::unique_ptr<FImage> a(heat.filter(&f, nullptr));
    std::unique_ptr<FImage> b(heat4.filter(&f, nullptr));
    std::unique_ptr<RImage> c(heatR.filter(&r, nullptr));
    for (long i = 0; i < f.sampleCount(); ++i) {
        ASSERT_EQ(a->data[i], a1->data[i]);
        ASSERT_EQ(b->data[i], b1->data[i]);
        ASSERT_EQ(c->data[i], c1->data[i]);
    }
}
