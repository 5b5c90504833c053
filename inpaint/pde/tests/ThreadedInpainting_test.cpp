// The inpainting models that step the damaged pixels (total variation, curvature-driven
// diffusion, elastica, axiomatic) share each step's list among the worker threads, and their
// planes are read and written back in row blocks on them. Every pixel reads only the previous
// step, so a run on all threads must give exactly the bytes of a run on one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ByteImage.h"
#include "InpaintingFactory.h"
#include "RGBImage.h"
#include "RowBands.h"

namespace {

unsigned hash(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

std::unique_ptr<AnImage> picture(int w, int h, bool colour) {
    std::unique_ptr<AnImage> img;
    if (colour) {
        img = std::make_unique<RGBImage>(w, h);
    } else {
        img = std::make_unique<ByteImage>(w, h);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v =
                (x * 37 + y * 11 + (x * y) % 29 + static_cast<int>(hash(x, y) % 23)) % 256;
            if (colour) {
                img->setRed(x, y, v);
                img->setGreen(x, y, (x * 5 + y * 53) % 256);
                img->setBlue(x, y, (x > w / 2 ? 200 : 40) + (x * y) % 17);
            } else {
                img->set(x, y, v);
            }
        }
    return img;
}

enum class Damage { Scattered, WithBorders, Everything };

// 255 at the damaged pixels: about one in seven scattered, a scratch across the middle, and
// for WithBorders the whole outer frame as well.
std::unique_ptr<ByteImage> damage(int w, int h, Damage kind) {
    auto mask = std::make_unique<ByteImage>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const bool hit = kind == Damage::Everything || hash(x, y) % 7 == 0 || y == h / 2 ||
                             (kind == Damage::WithBorders && border);
            mask->set(x, y, hit ? 255 : 0);
        }
    return mask;
}

struct Case {
    const char* name;
    int width, height;
    bool colour;
    Damage kind;
};

// Tall enough for many row blocks and list ranges, a grey one with a damaged outer frame, one
// row and one column.
const Case kCases[] = {
    {"colour 160x400 scattered", 160, 400, true, Damage::Scattered},
    {"grey 97x301 with borders", 97, 301, false, Damage::WithBorders},
    {"colour 700x1 everything", 700, 1, true, Damage::Everything},
    {"grey 1x300 everything", 1, 300, false, Damage::Everything},
};

int differingSamples(const AnImage& a, const AnImage& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += (a.getRed(x, y) != b.getRed(x, y)) + (a.getGreen(x, y) != b.getGreen(x, y)) +
                 (a.getBlue(x, y) != b.getBlue(x, y));
    return n;
}

}  // namespace

TEST(ThreadedInpainting, SteppedModelsGiveTheBytesOfOneThread) {
    for (const Case& c : kCases) {
        auto src = picture(c.width, c.height, c.colour);
        auto mask = damage(c.width, c.height, c.kind);
        for (int model = 3; model <= 6; ++model) {
            const std::string what = std::string(c.name) + ", model " + std::to_string(model);
            InpaintingFactory factory;
            std::unique_ptr<AnImageOp> op(factory.createModel(model, 7));
            std::unique_ptr<AnImage> one;
            {
                WorkerLimit limit(1);
                one.reset(op->selectedFilter(mask.get(), src.get(), nullptr));
            }
            std::unique_ptr<AnImage> all(op->selectedFilter(mask.get(), src.get(), nullptr));
            ASSERT_TRUE(one && all) << what;
            ASSERT_EQ(all->width, c.width) << what;
            ASSERT_EQ(all->height, c.height) << what;
            EXPECT_EQ(differingSamples(*one, *all), 0) << what;
            if (c.height > 1 && c.width > 1) {
                // The comparison is not between two untouched copies of the source.
                EXPECT_GT(differingSamples(*src, *all), 0) << what;
            }
        }
    }
}
