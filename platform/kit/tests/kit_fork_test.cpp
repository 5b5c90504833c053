// A process forks while another of its threads works in the kit: the child finds the kit's
// process-wide locks free (the WMF player's, the kept pixel blocks', the random source's, the
// font face's) and does the same work to the same result. A child that hangs is killed at a
// deadline and fails the test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitPixelBlock.h"
#include "platform/kit/ops/KitFontFace.h"
#include "platform/kit/ops/KitRandom.h"
#include "platform/kit/tests/support/KitMetafileBytes.h"
#include "tests/support/ForkedChild.h"

namespace {

uint64_t pixelSum(const KitImage& image) {
    uint64_t sum = image.GetWidth() * 7919ull + image.GetHeight();
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetBits(y);
        for (uint32_t x = 0; x < image.GetWidth() * 3; ++x)
            sum = sum * 31 + row[x];
    }
    return sum;
}

uint64_t decodeWmf() {
    static const std::vector<uint8_t> bytes = kittest::WmfBytes(true, 960, 720, 1440, 1)
                                                  .record(0x02FC, {0, 0x00FF, 0, 0})
                                                  .record(0x012D, {0})
                                                  .record(0x041B, {600, 800, 100, 200})
                                                  .finish();
    KitImage image;
    return image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_WMF) ? pixelSum(image) : 0;
}

// Large pixel blocks, kept for reuse when freed and taken again, their bytes left unset.
uint64_t largeBlocks() {
    KitPixelBlock first, second;
    const bool made = first.allocate(KitPixelBlock::kLargeFrom, false) &&
                      second.allocate(KitPixelBlock::kLargeFrom, false);
    return made ? first.size() + second.size() : 0;
}

uint64_t randomStream() {
    kitops::RandomStream stream = kitops::newRandomStream();
    stream.next();
    return 1;
}

uint64_t fontFile() {
    int index = 0;
    return std::hash<std::string>()(kitops::fontFileFor("DejaVu Sans", 700, false, &index));
}

struct ForkCase {
    const char* name;
    uint64_t (*work)();
};

class KitFork : public ::testing::TestWithParam<ForkCase> {};

TEST_P(KitFork, AChildForkedDuringTheWorkOfAnotherThreadDoesItToo) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const ForkCase& c = GetParam();
    const uint64_t expected = c.work();
    ASSERT_NE(expected, 0u);
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::thread other([&] {
        while (!stop) {
            if (c.work() != expected)
                std::abort();
            ++rounds;
        }
    });
    int failed = 0;
    for (int run = 0; run < 12 && failed == 0; ++run) {
        const long before = rounds;
        failed = runInForkedChild([&] { return c.work() == expected ? 0 : 1; }, 10);
        EXPECT_EQ(failed, 0) << c.name << ", fork " << run;
        while (rounds == before)
            std::this_thread::yield();  // fork again in another round of the work
    }
    stop = true;
    other.join();
}

INSTANTIATE_TEST_SUITE_P(Locks, KitFork,
                         ::testing::Values(ForkCase{"wmf_player", decodeWmf},
                                           ForkCase{"kept_pixel_blocks", largeBlocks},
                                           ForkCase{"random_source", randomStream},
                                           ForkCase{"font_face", fontFile}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
