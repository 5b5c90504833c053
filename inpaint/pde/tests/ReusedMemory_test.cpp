// Planes and line buffers come from reused memory whose old contents are left in place. A run
// over memory full of garbage (NaN or 0xA5 in every reused large block, 0xA5 in every small
// block from malloc) gives exactly the bytes and values of a run over fresh memory: every
// value is written before it is read, at every size.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/aos/F4ThomasHeatOp.h"
#include "inpaint/pde/adapters/FFastRestorationFactory.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/pde/aos/FThomasHeatOp.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/pde/aos/RThomasHeatOp.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::unique_ptr<AnImage> picture(int w, int h, bool colour) {
    std::unique_ptr<AnImage> img;
    if (colour) {
        img = std::make_unique<RGBImage>(w, h);
    } else {
        img = std::make_unique<ByteImage>(w, h);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (colour) {
                img->setRed(x, y, (x * 37 + y * 11 + (x * y) % 29) % 256);
                img->setGreen(x, y, (x * 5 + y * 53) % 256);
                img->setBlue(x, y, (x > w / 2 ? 200 : 40) + (x * y) % 17);
            } else {
                img->setGrey(x, y, (x * 37 + y * 11 + (x * y) % 29) % 256);
            }
        }
    return img;
}

std::vector<int> bytesOf(const AnImage& a) {
    std::vector<int> v;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            v.push_back(a.getRed(x, y));
            v.push_back(a.getGreen(x, y));
            v.push_back(a.getBlue(x, y));
        }
    return v;
}

// Empties the pool: the next large blocks are fresh pages (all zero).
void dropKeptBlocks() {
    const std::size_t limit = setLargeBlockPoolLimit(0);
    setLargeBlockPoolLimit(limit);
}

// Takes every block the pool keeps, fills it with `word` and gives it back: the next calls
// get their large blocks full of that pattern.
void spoilKeptBlocks(std::uint32_t word) {
    std::vector<std::pair<void*, std::size_t>> taken;
    std::vector<void*> fresh;
    for (std::size_t mib = 64; mib >= 4 && largeBlockPoolBytes() > 0; mib -= 2) {
        while (largeBlockPoolBytes() > 0) {
            const std::size_t before = largeBlockPoolBytes();
            void* block = allocateLargeBlock(mib * kMiB);
            ASSERT_NE(block, nullptr);
            if (largeBlockPoolBytes() >= before) {
                fresh.push_back(block);  // not one the pool kept; never touched
                break;
            }
            taken.emplace_back(block, mib * kMiB);
        }
    }
    for (void* block : fresh) {
        freeLargeBlock(block);
    }
    dropKeptBlocks();
    for (auto [block, bytes] : taken) {
        auto* words = static_cast<std::uint32_t*>(block);
        std::fill(words, words + bytes / sizeof(word), word);
        freeLargeBlock(block);
    }
}

// Every small block malloc hands out is full of 0xA5 while alive.
class SpoiledMalloc {
  public:
    SpoiledMalloc() { mallopt(M_PERTURB, 0xA5 ^ 0xFF); }
    ~SpoiledMalloc() { mallopt(M_PERTURB, 0); }
};

constexpr std::uint32_t kNaN = 0x7FC0A5A5u;
constexpr std::uint32_t kA5 = 0xA5A5A5A5u;

// Sizes: single pixels, single rows and columns, rows and columns that are not a multiple
// of four lanes, and (outside the sanitizer build, whose allocator fills nothing and where it
// takes minutes) a frame whose planes come from the large-block pool.
const std::pair<int, int> kSizes[] = {{1, 1},   {1, 9},   {9, 1}, {6, 5}, {37, 23},
#if !defined(__SANITIZE_ADDRESS__)
                                      {1030, 1021}
#endif
};

}  // namespace

TEST(ReusedMemory, AosModelsGiveTheBytesOfFreshMemory) {
    for (auto [w, h] : kSizes) {
        for (bool colour : {true, false}) {
            if (!colour && w > 100) {
                continue;
            }
            auto src = picture(w, h, colour);
            for (int model = 4; model <= 8; ++model) {
                FFastRestorationFactory factory;
                std::unique_ptr<AnImageOp> op(factory.createModel(model, 1, 0.25f, 1.0f, 4.0f));
                dropKeptBlocks();
                std::unique_ptr<AnImage> fresh(op->filter(src.get(), nullptr));
                ASSERT_TRUE(fresh);
                const auto expected = bytesOf(*fresh);
                fresh.reset();
                for (std::uint32_t word : {kNaN, kA5}) {
                    spoilKeptBlocks(word);
                    std::unique_ptr<AnImage> spoiled;
                    {
                        SpoiledMalloc garbage;
                        spoiled.reset(op->filter(src.get(), nullptr));
                    }
                    ASSERT_TRUE(spoiled);
                    EXPECT_EQ(bytesOf(*spoiled), expected)
                        << "model " << model << " " << w << "x" << h << (colour ? " RGB" : " grey")
                        << " pattern " << std::hex << word;
                }
            }
        }
    }
}

TEST(ReusedMemory, HeatStepsGiveTheValuesOfFreshMemory) {
    for (auto [w, h] : kSizes) {
        FImage f(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                f.columns[x][y] = static_cast<float>((x * 31 + y * 7) % 256);
        FThomasHeatOp heat(2, 3.0f);
        F4ThomasHeatOp heat4(2, 3.0f);
        dropKeptBlocks();
        std::unique_ptr<FImage> a(heat.filter(&f, nullptr));
        std::unique_ptr<FImage> b(heat4.filter(&f, nullptr));
        for (std::uint32_t word : {kNaN, kA5}) {
            spoilKeptBlocks(word);
            std::unique_ptr<FImage> a2, b2;
            {
                SpoiledMalloc garbage;
                a2.reset(heat.filter(&f, nullptr));
                b2.reset(heat4.filter(&f, nullptr));
            }
            for (long i = 0; i < f.sampleCount(); ++i) {
                ASSERT_EQ(std::memcmp(&a->data[i], &a2->data[i], sizeof(float)), 0)
                    << w << "x" << h << " sample " << i;
                ASSERT_EQ(std::memcmp(&b->data[i], &b2->data[i], sizeof(float)), 0)
                    << w << "x" << h << " sample " << i;
            }
        }
    }
}
