// Large flat JPEG-2000 pictures that the reference decoder reads in seconds are read whole, at
// about its cost: seconds and gigabytes each, hence a test of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitHostileFiles.h"

namespace {

// Whether every byte of the picture is 128.
bool isFlat(const KitImage& image) {
    const size_t rowBytes = size_t(image.GetWidth()) * image.GetBpp() / 8;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* row = image.GetBits(y);
        if (size_t(std::count(row, row + rowBytes, uint8_t{128})) != rowBytes)
            return false;
    }
    return true;
}

uint64_t physicalMemory() {
    return uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGE_SIZE));
}

// 13000 x 13000 RGB in code-blocks of 32 x 32: opj_decompress reads it in about 7 s and 2.2 GB.
// The decoder's samples (about 2 GB) pass the decode budget of the decode helper, not the 1 GB
// of a program's own process.
TEST(Jpeg2000Slow, LargeColourPictureIsReadWhereTheBudgetAllows) {
    if (physicalMemory() < (uint64_t{8} << 30))
        GTEST_SKIP() << "needs about 3 GB of memory";
    const std::vector<uint8_t> bytes = kittest::flatCodestream({13000, 13000, 3, 1, 5});
    const size_t budget = kitSetDecodeMemoryBudget(size_t{4} << 30);
    KitImage image;
    const bool read = image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC);
    kitSetDecodeMemoryBudget(budget);
    ASSERT_TRUE(read) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 13000u);
    EXPECT_EQ(image.GetBpp(), 24u);
    EXPECT_TRUE(isFlat(image));
}

// Code-blocks of 8 x 8 over four tiles of a 9300 x 9300 grey picture: their bookkeeping over the
// whole picture comes to more than the most of one tile's, about 6 bytes a sample. The reader
// reads it in about the time opj_decompress takes (3 to 6 s).
TEST(Jpeg2000Slow, CodeBlocksOfEightOverTilesAreRead) {
    const std::vector<uint8_t> bytes = kittest::flatCodestream({9300, 9300, 1, 1, 3, 4650, 4650});
    KitImage image;
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 9300u);
    EXPECT_TRUE(isFlat(image));
}

}  // namespace
