// Every inpainting model restores a damaged colour frame: dust discs and a scratch on smooth
// texture with noise. Pixels outside the damage come back byte-identical; the damaged pixels
// come closer to the clean frame (PSNR over the damaged pixels only).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/adapters/InpaintingFactory.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// maskedPsnr loops over these same constants, so it only measures frames of exactly this size.
constexpr int kW = 256;
constexpr int kH = 192;

// damagedCount counts distinct masked pixels, so pixels where discs overlap each other or the
// scratch are counted once.
struct Frame {
    std::unique_ptr<RGBImage> clean;
    std::unique_ptr<RGBImage> damaged;
    std::unique_ptr<ByteImage> mask;  // 255 where damaged
    int damagedCount = 0;
};

Frame makeFrame() {
    Frame f;
    f.clean = std::make_unique<RGBImage>(kW, kH);
    // A fixed seed makes the noise and the disc placement the same on every run.
    std::mt19937 rng(20261214u);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double base = 120.0 + 50.0 * std::sin(x / 17.0) * std::cos(y / 23.0) +
                                30.0 * std::sin((x + 2 * y) / 41.0);
            // n lies in -3..3; it is added to red and green and subtracted from blue.
            const int n = static_cast<int>(rng() % 7) - 3;
            f.clean->setRed(x, y, static_cast<int>(base) + n);
            f.clean->setGreen(x, y, static_cast<int>(base * 0.8 + 20) + n);
            f.clean->setBlue(x, y, static_cast<int>(base * 0.6 + 40) - n);
        }
    }
    f.damaged.reset(static_cast<RGBImage*>(f.clean->copy()));
    f.mask = std::make_unique<ByteImage>(kW, kH);
    auto damage = [&](int x, int y, int v) {
        if (f.mask->getGrey(x, y) == 0) {
            ++f.damagedCount;
        }
        f.mask->setGrey(x, y, 255);
        f.damaged->setRed(x, y, v);
        f.damaged->setGreen(x, y, v);
        f.damaged->setBlue(x, y, v);
    };
    // Columns 101 and 102 for y 30..159 give 260 scratch pixels.
    for (int y = 30; y < 160; ++y) {  // a bright 2-pixel scratch
        damage(101, y, 245);
        damage(102, y, 245);
    }
    // 2% of the frame: 49152 / 50 = 983 pixels, scratch included. Discs of radius 1..4 are added
    // until the count is reached, so the last disc may overshoot it.
    const int target = kW * kH / 50;
    while (f.damagedCount < target) {
        const int r = 1 + static_cast<int>(rng() % 4);
        // Centres lie at least 8 pixels from every edge, so a disc of radius 4 or less never
        // touches the border.
        const int cx = 8 + static_cast<int>(rng() % (kW - 16));
        const int cy = 8 + static_cast<int>(rng() % (kH - 16));
        // Each disc is either near black (8) or near white (250), far from the texture's mid-range
        // values.
        const int v = rng() % 2 ? 8 : 250;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r)
                    damage(cx + dx, cy + dy, v);
    }
    return f;
}

double maskedPsnr(const AnImage& a, const AnImage& b, const AnImage& mask) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (mask.getGrey(x, y) == 255) {
                const int d[3] = {a.getRed(x, y) - b.getRed(x, y),
                                  a.getGreen(x, y) - b.getGreen(x, y),
                                  a.getBlue(x, y) - b.getBlue(x, y)};
                for (int v : d) {
                    sum += v * v;
                    ++n;
                }
            }
    // Squared error is averaged over the three channels of every masked pixel; the mask is never
    // empty, so n is never 0.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / n));
}

TEST(InpaintingModels, EveryModelRestoresTheFrame) {
    const Frame f = makeFrame();
    const double before = maskedPsnr(*f.damaged, *f.clean, *f.mask);
    InpaintingFactory factory;
    for (int model = 0; model <= 6; ++model) {
        // The model's name from the factory's table labels any failure in this round.
        SCOPED_TRACE(InpaintingFactory::model[model]);
        std::unique_ptr<AnImageOp> op(factory.createModel(model, 300));
        ASSERT_NE(op, nullptr);
        std::unique_ptr<AnImage> out(op->selectedFilter(f.mask.get(), f.damaged.get(), nullptr));
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->channels, 3);
        int changedOutside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (f.mask->getGrey(x, y) == 0 && out->getRGB(x, y) != f.damaged->getRGB(x, y))
                    ++changedOutside;
        EXPECT_EQ(changedOutside, 0);
        const double after = maskedPsnr(*out, *f.clean, *f.mask);
        std::printf("model %d: masked PSNR %.2f dB (damaged %.2f dB)\n", model, after, before);
        // Rows 0 and 1 must gain at least 10 dB over the damaged frame, all others at least 3 dB.
        EXPECT_GE(after - before, model <= 1 ? 10.0 : 3.0);
    }
}

}  // namespace
