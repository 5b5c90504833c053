// The viewer's restoration sequence on a synthetic damaged frame: defects painted pure red,
// the mask made by value selection, the red pixels blackened, then filled by transport.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "inpaint/operators/fmm/DTransportFMM.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/operators/point/SelectiveValueOp.h"

namespace {

// A smooth frame (no pure red, no black) as an interleaved buffer.
std::vector<unsigned char> smoothFrame(int w, int h) {
    std::vector<unsigned char> buf(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &buf[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(40 + 150 * x / w);
            p[1] = static_cast<unsigned char>(60 + 120 * y / h);
            p[2] = static_cast<unsigned char>(90 + 40 * std::sin(x * 0.05 + y * 0.03));
        }
    }
    return buf;
}

// Paints dust discs and thin scratches pure red; returns which pixels were painted.
std::vector<bool> paintDefects(std::vector<unsigned char>& buf, int w, int h) {
    std::vector<bool> painted(static_cast<size_t>(w) * h, false);
    auto paint = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return;
        }
        unsigned char* p = &buf[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = 255;
        p[1] = 0;
        p[2] = 0;
        painted[static_cast<size_t>(y) * w + x] = true;
    };
    std::mt19937 rng(2024);
    for (int k = 0; k < 40; ++k) {
        const int cx = static_cast<int>(rng() % w);
        const int cy = static_cast<int>(rng() % h);
        const int r = 1 + static_cast<int>(rng() % 6);
        for (int dx = -r; dx <= r; ++dx) {
            for (int dy = -r; dy <= r; ++dy) {
                if (dx * dx + dy * dy <= r * r) {
                    paint(cx + dx, cy + dy);
                }
            }
        }
    }
    for (int y = 0; y < h; ++y) {  // a scratch across the frame, touching top and bottom
        paint(w / 3 + y / 7, y);
    }
    for (int x = 0; x < w / 2; ++x) {  // a hair along the top border
        paint(x, 0);
    }
    paint(w - 1, h - 1);  // the corner
    return painted;
}

}  // namespace

TEST(ViewerInpaint, RestoresEveryDefectOfADamagedFrame) {
    const int w = 240;
    const int h = 160;
    const std::vector<unsigned char> clean = smoothFrame(w, h);
    std::vector<unsigned char> damaged = clean;
    const std::vector<bool> painted = paintDefects(damaged, w, h);

    RGBImage image(w, h, damaged.data());
    SelectiveValueOp select(255, 0, 0, 255);
    std::unique_ptr<AnImage> mask(select.filter(&image, nullptr));
    image.replace(255, 0, 0, 0, 0, 0);
    DTransportFMM inpaint(true, true);
    std::unique_ptr<AnImage> restored(inpaint.selectedFilter(mask.get(), &image, nullptr));

    int defects = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* c = &clean[(static_cast<size_t>(y) * w + x) * 3];
            const int r = restored->getRed(x, y);
            const int g = restored->getGreen(x, y);
            const int b = restored->getBlue(x, y);
            if (!painted[static_cast<size_t>(y) * w + x]) {
                ASSERT_EQ(c[0], r) << x << "," << y;
                ASSERT_EQ(c[1], g) << x << "," << y;
                ASSERT_EQ(c[2], b) << x << "," << y;
                continue;
            }
            ++defects;
            // Filled from the smooth surround: close to the undamaged frame.
            ASSERT_LE(std::abs(r - c[0]), 10) << x << "," << y;
            ASSERT_LE(std::abs(g - c[1]), 10) << x << "," << y;
            ASSERT_LE(std::abs(b - c[2]), 10) << x << "," << y;
        }
    }
    EXPECT_GT(defects, 1000);
}
