// Planes of several megabytes come from the block pool, whose blocks keep what was last
// written in them. Every way of making a plane must write each of its samples, copies and
// destruction must give the blocks back, and a copy must not share its source's block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "inpaint/model/images/ByteImage.h"
#include "tests/support/DirtyBlocks.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/model/images/RImage.h"

namespace {

constexpr int kW = 1024, kH = 640;  // 5 MB of doubles

void dirtyThePool() {
    dirtyKeptBlocks(std::size_t{kW} * kH * sizeof(double));
}

int grey(int x, int y) {
    return (x * 7 + y * 13) % 256;
}

// Samples that differ from expected(x, y).
template <class F>
long wrongSamples(const RImage& p, F expected) {
    long n = 0;
    for (int x = 0; x < p.width; ++x)
        for (int y = 0; y < p.height; ++y)
            n += p.columns[x][y] != expected(x, y);
    return n;
}

}  // namespace

TEST(RImagePool, EveryConstructorWritesEverySampleOfAReusedBlock) {
    ByteImage g(kW, kH);
    RGBImage c(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            g.set(x, y, grey(x, y));
            c.setRed(x, y, grey(x, y));
            c.setGreen(x, y, 255 - grey(x, y));
            c.setBlue(x, y, 9);
        }
    const auto zero = [](int, int) { return 0.0; };
    dirtyThePool();
    EXPECT_EQ(wrongSamples(RImage(kW, kH), zero), 0);
    dirtyThePool();
    EXPECT_EQ(wrongSamples(RImage(kW, kH, 2.5), [](int, int) { return 2.5; }), 0);
    dirtyThePool();
    EXPECT_EQ(wrongSamples(RImage(&g), [](int x, int y) { return double(grey(x, y)); }), 0);
    dirtyThePool();
    EXPECT_EQ(wrongSamples(RImage(&c, 2), [](int x, int y) { return double(255 - grey(x, y)); }),
              0);
    dirtyThePool();
    const RImage source(&g);
    dirtyThePool();
    std::unique_ptr<RImage> copy(source.copy());
    EXPECT_EQ(wrongSamples(*copy, [](int x, int y) { return double(grey(x, y)); }), 0);
    EXPECT_NE(copy->data, source.data);
    copy->columns[5][5] = -1;  // the copy owns its block
    EXPECT_EQ(source.columns[5][5], grey(5, 5));
}

TEST(RImagePool, DestroyedPlanesGiveTheirBlocksBack) {
    setLargeBlockPoolLimit(setLargeBlockPoolLimit(0));  // empties the pool
    ASSERT_EQ(largeBlockPoolBytes(), 0u);
    {
        RImage a(kW, kH);
        std::unique_ptr<RImage> b(a.copy());
    }
    // Both blocks are kept for the next plane (the pool's limit is far above 10 MB).
    EXPECT_GE(largeBlockPoolBytes(), 2 * std::size_t{kW} * kH * sizeof(double));
}
