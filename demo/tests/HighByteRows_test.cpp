// 8-bit rows from 16-bit samples against a pixel-by-pixel reference, for every width around
// the sixteen-pixel blocks of the packed path.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "HighByteRows.h"

namespace {

TEST(HighByteRows, ColourAndGreyRowsMatchThePixelByPixelReference) {
    std::mt19937 rng(5);
    for (size_t pixels = 0; pixels <= 70; ++pixels) {
        std::vector<uint16_t> rgb(3 * pixels + 1), grey(pixels + 1);
        for (uint16_t& v : rgb)
            v = static_cast<uint16_t>(rng());
        for (uint16_t& v : grey)
            v = static_cast<uint16_t>(rng());
        std::vector<uint8_t> bgr(3 * pixels + 3, 0xEE), expected(3 * pixels + 3, 0xEE);
        for (size_t x = 0; x < pixels; ++x)
            for (int c = 0; c < 3; ++c)
                expected[3 * x + size_t(c)] = static_cast<uint8_t>(rgb[3 * x + 2 - size_t(c)] >> 8);
        highBytesToBgr(rgb.data(), pixels, bgr.data());
        EXPECT_EQ(bgr, expected) << pixels;  // the byte after the row untouched too

        for (size_t x = 0; x < pixels; ++x)
            for (int c = 0; c < 3; ++c)
                expected[3 * x + size_t(c)] = static_cast<uint8_t>(grey[x] >> 8);
        highBytesToGrey3(grey.data(), pixels, bgr.data());
        EXPECT_EQ(bgr, expected) << pixels;
    }
}

}  // namespace
