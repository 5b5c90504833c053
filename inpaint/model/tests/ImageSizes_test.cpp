// Sizes: the pixel block is one aligned run, and sizes that cannot be held are refused.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

// Widths 1, 3, 5 and 33 give rows that are not multiples of 32 bytes. Still, the block start is
// expected 32-byte aligned and the rows packed with no padding: pixel (x, y) at y·width + x, and
// colour at three times that, in R, G, B order.
TEST(ImageSizes, BlockIsAlignedAndRowMajor) {
    for (int width : {1, 3, 5, 33}) {
        ByteImage grey(width, 3);
        RGBImage colour(width, 3);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grey.getData()) % 32, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(colour.getData()) % 32, 0u);
        grey.set(width - 1, 2, 77);
        colour.setRGB(width - 1, 2, 0x010203);
        EXPECT_EQ(grey.getData()[2 * width + width - 1], 77);
        const unsigned char* p = colour.getData() + 3 * (2 * width + width - 1);
        EXPECT_EQ(p[0], 1);
        EXPECT_EQ(p[1], 2);
        EXPECT_EQ(p[2], 3);
    }
}

TEST(ImageSizes, UnholdableSizesAreRefused) {
    struct Case {
        int width, height;
    };
    // Zero and negative sizes, INT_MIN, and areas beyond int (65536² = 2³², INT_MAX·2) must each
    // throw length_error.
    const Case cases[] = {{0, 1},       {1, 0},         {-1, 5},     {5, -1},
                          {INT_MIN, 1}, {65536, 65536}, {INT_MAX, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_THROW(ByteImage(c.width, c.height), std::length_error);
        EXPECT_THROW(RGBImage(c.width, c.height), std::length_error);
    }
    // Fits as grey bytes, not as three bytes per pixel.
    EXPECT_THROW(RGBImage(40000, 20000), std::length_error);
}

TEST(ImageSizes, ScalingsThatCannotBeHeldAreRefused) {
    for (bool colour : {false, true}) {
        auto image = patternImage(colour, 4, 4);
        // delete wraps each call so a returned image would not leak. scaleDown(5) of a 4×4 image
        // would leave width 0.
        EXPECT_THROW(delete image->scaleUp(1 << 30), std::length_error);
        EXPECT_THROW(delete image->smallImage(1e12, 1.0), std::length_error);
        EXPECT_THROW(delete image->scaleDown(5), std::length_error);  // empty result
    }
}

}  // namespace
