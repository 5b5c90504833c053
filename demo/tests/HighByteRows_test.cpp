// 8-bit rows from 16-bit samples against a pixel-by-pixel reference, for every width around
// the sixteen-pixel blocks of the packed path.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "demo/rawscan/HighByteRows.h"

namespace {

using Rows = void (*)(const uint16_t*, size_t, uint8_t*);

struct Path {
    const char* name;
    Rows colour;
    Rows grey;
};
// The path this processor takes, and the one a processor without SSSE3 takes.
constexpr Path kPaths[] = {{"chosen", highBytesToBgr, highBytesToGrey3},
                           {"plain", highBytesToBgrPlain, highBytesToGrey3Plain}};

TEST(HighByteRows, ColourAndGreyRowsMatchThePixelByPixelReference) {
    for (const Path& path : kPaths) {
        std::mt19937 rng(5);
        for (size_t pixels = 0; pixels <= 70; ++pixels) {
            // Exactly the row: a load past its end is an overflow under the sanitizers.
            std::vector<uint16_t> rgb(3 * pixels), grey(pixels);
            for (uint16_t& v : rgb)
                v = static_cast<uint16_t>(rng());
            for (uint16_t& v : grey)
                v = static_cast<uint16_t>(rng());
            std::vector<uint8_t> bgr(3 * pixels + 3, 0xEE), expected(3 * pixels + 3, 0xEE);
            for (size_t x = 0; x < pixels; ++x)
                for (int c = 0; c < 3; ++c)
                    expected[3 * x + size_t(c)] =
                        static_cast<uint8_t>(rgb[3 * x + 2 - size_t(c)] >> 8);
            path.colour(rgb.data(), pixels, bgr.data());
            EXPECT_EQ(bgr, expected) << path.name << " " << pixels;  // the byte after it too

            for (size_t x = 0; x < pixels; ++x)
                for (int c = 0; c < 3; ++c)
                    expected[3 * x + size_t(c)] = static_cast<uint8_t>(grey[x] >> 8);
            path.grey(grey.data(), pixels, bgr.data());
            EXPECT_EQ(bgr, expected) << path.name << " " << pixels;
        }
    }
}

}  // namespace
