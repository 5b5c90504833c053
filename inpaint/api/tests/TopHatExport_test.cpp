// The library's internal top-hat entry: trace lines and the one-channel result written back.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "mendlib.h"

namespace {

TEST(TopHatExport, WritesGreyDifferenceAndTraces) {
    // 10 x 10 colour image, black with one grey-100 pixel at (5, 5).
    std::vector<unsigned char> pixels(300, 0);
    for (int c = 0; c < 3; ++c) {
        pixels[(5 * 10 + 5) * 3 + c] = 100;
    }
    const std::vector<unsigned char> before = pixels;
    unsigned char* data = pixels.data();
    testing::internal::CaptureStdout();
    doTopHat(&data, 10, 10, 3, 1, 4, 0, 96, 164);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::regex expected("MmxTopHatOp: iter=1, type=4, white=0\n"
                              "End MmxTopHatOp, time= \\d+\\.\\d{6} s\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(pixels[i], i == 55 ? 100 : 0) << i;
    }
    EXPECT_TRUE(std::equal(pixels.begin() + 100, pixels.end(), before.begin() + 100));
}

TEST(TopHatExport, RefusesBadArgumentsSilently) {
    unsigned char* none = nullptr;
    testing::internal::CaptureStdout();
    doTopHat(&none, 4, 4, 1, 1, 4, 1, 0, 255);
    doTopHat(nullptr, 4, 4, 1, 1, 4, 1, 0, 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
