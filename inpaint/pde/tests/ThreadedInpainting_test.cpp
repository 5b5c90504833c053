// The inpainting models that step the damaged pixels (total variation, curvature-driven
// diffusion, elastica, axiomatic) share each step's list among the worker threads, and their
// planes are read and written back in row blocks on them. Every pixel reads only the previous
// step, so a run on all threads must give exactly the bytes of a run on one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "tests/support/DirtyBlocks.h"
#include "inpaint/pde/adapters/InpaintingFactory.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/pde/inpainting/OneStepInpainters.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"
#include "platform/parallel/RowBands.h"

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
// row, one column, and one whose every pixel is listed.
const Case kCases[] = {
    {"colour 160x400 scattered", 160, 400, true, Damage::Scattered},
    {"grey 97x301 with borders", 97, 301, false, Damage::WithBorders},
    {"colour 700x1 everything", 700, 1, true, Damage::Everything},
    {"grey 1x300 everything", 1, 300, false, Damage::Everything},
    // More listed pixels than one range of the copy back holds.
    {"grey 520x520 everything", 520, 520, false, Damage::Everything},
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

namespace {

// A 300 x 300 plane of uneven values and a list of 40 000 interior pixels drawn with
// repeats, long enough for the step to be split.
std::unique_ptr<RImage> unevenPlane() {
    auto p = std::make_unique<RImage>(300, 300);
    for (int x = 0; x < p->width; ++x)
        for (int y = 0; y < p->height; ++y)
            p->columns[x][y] = static_cast<double>(hash(x, y) % 251);
    return p;
}

void listWithRepeats(std::vector<int>& xs, std::vector<int>& ys) {
    for (unsigned i = 0; i < 40000; ++i) {
        xs.push_back(3 + static_cast<int>(hash(static_cast<int>(i), 1) % 294));
        ys.push_back(3 + static_cast<int>(hash(static_cast<int>(i), 2) % 294));
    }
}

struct Stepper {
    const char* name;
    std::unique_ptr<ROneStepInpainter> (*make)();
};

const Stepper kSteppers[] = {
    {"total variation",
     [] { return std::unique_ptr<ROneStepInpainter>(new RTVInpainter(0.1, false)); }},
    {"curvature", [] { return std::unique_ptr<ROneStepInpainter>(new RCDDInpainter(false, 0.1)); }},
    {"elastica",
     [] {
         return std::unique_ptr<ROneStepInpainter>(
             new REulerElasticaInpainter(false, 0.05, 1, 1, 0));
     }},
    {"axiomatic",
     [] {
         return std::unique_ptr<ROneStepInpainter>(
             new RAxiomaticMRInpainter(false, 0.05, 1, 1, 1, 0));
     }},
};

// Three steps of a caller's list, into a separate plane or in place.
std::vector<double> stepped(const Stepper& s, bool inPlace, std::vector<int>& xs,
                            std::vector<int>& ys) {
    auto in = unevenPlane();
    std::unique_ptr<RImage> out(inPlace ? nullptr : in->copy());
    auto f = s.make();
    f->setMask(static_cast<int>(xs.size()), xs.data(), ys.data());
    for (int i = 0; i < 3; ++i) {
        f->selectedFilter(nullptr, in.get(), inPlace ? in.get() : out.get());
        if (!inPlace)
            in->set(*out);
    }
    return std::vector<double>(in->data, in->data + in->sampleCount());
}

}  // namespace

// A caller may list a pixel twice and may step a plane in place, where the order of the list
// decides what each pixel reads: all threads give the bytes of one.
TEST(ThreadedInpainting, RepeatedAndInPlaceListsGiveTheBytesOfOneThread) {
    std::vector<int> xs, ys;
    listWithRepeats(xs, ys);
    for (const Stepper& s : kSteppers) {
        for (bool inPlace : {false, true}) {
            std::vector<double> one;
            {
                WorkerLimit limit(1);
                one = stepped(s, inPlace, xs, ys);
            }
            const std::vector<double> all = stepped(s, inPlace, xs, ys);
            ASSERT_EQ(one.size(), all.size());
            EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size() * sizeof(double)), 0)
                << s.name << (inPlace ? ", in place" : ", separate planes");
        }
    }
}

// Two documents inpainting at once share the worker threads: each gets its one-thread bytes.
TEST(ThreadedInpainting, TwoCallsAtOnceEachGiveTheBytesOfOneThread) {
    const Case kinds[2] = {{"colour", 300, 300, true, Damage::Scattered},
                           {"grey", 300, 300, false, Damage::WithBorders}};
    for (int model = 4; model <= 6; ++model) {
        std::unique_ptr<AnImage> src[2], mask[2], one[2], all[2];
        for (int i = 0; i < 2; ++i) {
            src[i] = picture(kinds[i].width, kinds[i].height, kinds[i].colour);
            mask[i] = damage(kinds[i].width, kinds[i].height, kinds[i].kind);
            WorkerLimit limit(1);
            InpaintingFactory factory;
            std::unique_ptr<AnImageOp> op(factory.createModel(model, 5));
            one[i].reset(op->selectedFilter(mask[i].get(), src[i].get(), nullptr));
        }
        std::vector<std::thread> documents;
        for (int i = 0; i < 2; ++i) {
            documents.emplace_back([&, i] {
                InpaintingFactory factory;
                std::unique_ptr<AnImageOp> op(factory.createModel(model, 5));
                all[i].reset(op->selectedFilter(mask[i].get(), src[i].get(), nullptr));
            });
        }
        for (auto& t : documents)
            t.join();
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(one[i] && all[i]);
            EXPECT_EQ(differingSamples(*one[i], *all[i]), 0)
                << kinds[i].name << ", model " << model;
        }
    }
}

// Planes come from the block pool, whose blocks keep what was last written in them: a run
// after the pool's blocks were filled with 0xA5 gives the bytes of a run on fresh memory.
TEST(ThreadedInpainting, ReusedBlocksGiveTheBytesOfFreshMemory) {
    const int w = 1024, h = 640;  // planes of 5 MB, from the pool
    auto src = picture(w, h, true);
    auto mask = damage(w, h, Damage::Scattered);
    for (int model : {4, 6}) {
        InpaintingFactory factory;
        std::unique_ptr<AnImageOp> op(factory.createModel(model, 2));
        const std::size_t kept = setLargeBlockPoolLimit(0);
        std::unique_ptr<AnImage> fresh(op->selectedFilter(mask.get(), src.get(), nullptr));
        setLargeBlockPoolLimit(kept);
        dirtyKeptBlocks(std::size_t{w} * h * sizeof(double));
        std::unique_ptr<AnImage> reused(op->selectedFilter(mask.get(), src.get(), nullptr));
        ASSERT_TRUE(fresh && reused);
        EXPECT_EQ(differingSamples(*fresh, *reused), 0) << "model " << model;
    }
}
