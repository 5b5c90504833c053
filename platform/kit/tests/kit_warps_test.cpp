// SampleColor's overflow rules, Crop, CropRotatedRectangle, Skew and CircleTransform.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// A 4 x 3 image whose pixel (x, y) (bitmap rows) is red 10 x + 1, green 10 y + 1, blue 50.
KitImage smallGrid() {
    // Pixel values follow the comment above, which gives the expected reds and greens in the cases
    // below.
    KitImage image;
    image.Create(4, 3, 24);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            // Blue-first order: blue is 50, green 10 y + 1, red 10 x + 1.
            image.SetPixelColor(x, y,
                                KitRGBQuad{50, static_cast<uint8_t>(10 * y + 1),
                                           static_cast<uint8_t>(10 * x + 1), 0});
        }
    }
    return image;
}

// The third argument selects the sampling mode: 2 interpolates, 1 takes the nearest pixel, and 9
// is unknown. The fourth argument is the overflow rule, as each case notes.
TEST(KitSampleColor, OverflowRules) {
    KitImage image = smallGrid();
    const KitRGBQuad fill{1, 2, 3, 0};
    struct Case {
        double x, y;
        int32_t overflow;
        uint8_t red, green, alpha;
    } cases[] = {
        {1.0, 2.0, 2, 11, 21, 255},  // inside, on a pixel centre
        {1.5, 1.0, 2, 16, 11, 255},  // halfway between two columns
        {-0.5, 0.0, 2, 1, 1, 255},   // on the edge: still inside, edge pixel repeated
        {-0.6, 0.0, 2, 3, 2, 255},   // past the edge: the fill colour
        {-0.6, 0.0, 3, 3, 2, 0},     // transparent
        {5.0, 0.0, 4, 11, 1, 255},   // wrap: column 5 is column 1
        {9.0, 1.0, 5, 31, 11, 255},  // repeat the edge column
        {-2.0, 0.0, 6, 11, 1, 255},  // mirror: column -2 is column 1
        {4.0, 0.0, 6, 31, 1, 255},   // mirror: column 4 is column 3
    };
    for (const Case& c : cases) {
        // The fill quad {1, 2, 3, 0} is blue-first, hence the expected red 3 and green 2.
        const KitRGBQuad got = image.SampleColor(c.x, c.y, 2, c.overflow, &fill);
        EXPECT_EQ(got.red, c.red) << c.x << "," << c.y << " overflow " << c.overflow;
        EXPECT_EQ(got.green, c.green) << c.x << "," << c.y << " overflow " << c.overflow;
        EXPECT_EQ(got.alpha, c.alpha) << c.x << "," << c.y << " overflow " << c.overflow;
    }
    // With no fill colour given, a point outside falls back to white.
    EXPECT_EQ(image.SampleColor(9.0, 9.0, 2, 2).red, 255) << "white without a fill colour";
    // Once a transparent index and colour are set, that colour wins over the fill argument.
    image.SetTransIndex(0);
    image.SetTransColor(KitRGBQuad{7, 7, 7, 0});
    EXPECT_EQ(image.SampleColor(9.0, 9.0, 2, 2, &fill).red, 7) << "the transparent colour first";
    EXPECT_EQ(image.SampleColor(1.4, 1.0, 1, 2).red, 11) << "nearest";
    // An unknown sampling mode yields an all-zero quad.
    EXPECT_EQ(image.SampleColor(1.0, 1.0, 9, 2), KitRGBQuad{});
}

// Crop takes two corners in either order, with the far one exclusive: (7, 5, 2, 1) gives 5 x 4
// pixels starting at (2, 1). Out-of-range corners are clamped, so -5..3 by -5..100 becomes 3 x 7.
// A crop left with no area is refused and keeps the width at 9.
TEST(KitCrop, NormalisesClampsAndRefusesEmpty) {
    const KitImage source = ops_test::makeColorImage(9, 7);
    const Pixels all = ops_test::colorsOf(source);
    KitImage image(source);
    ASSERT_TRUE(image.Crop(7, 5, 2, 1));  // corners swapped
    ASSERT_EQ(image.GetWidth(), 5u);
    ASSERT_EQ(image.GetHeight(), 4u);
    const Pixels cut = ops_test::colorsOf(image);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(cut.at(x, y, 0), all.at(x + 2, y + 1, 0));
        }
    }
    KitImage clipped(source);
    ASSERT_TRUE(clipped.Crop(-5, -5, 3, 100));
    EXPECT_EQ(clipped.GetWidth(), 3u);
    EXPECT_EQ(clipped.GetHeight(), 7u);
    KitImage empty(source);
    EXPECT_FALSE(empty.Crop(3, 3, 3, 6));
    EXPECT_FALSE(empty.Crop(20, 0, 30, 5));
    EXPECT_EQ(empty.GetWidth(), 9u);
}

// With no rotation, the rectangle at (2, 3) sized 7 x 5 must equal Crop(2, 3, 9, 8) index for
// index, and keep 4 bits per pixel.
TEST(KitCrop, RotatedRectangleAtZeroEqualsCrop) {
    KitImage source = ops_test::makeColorImage(12, 10);
    source.DecreaseBpp(4, false);
    KitImage a(source), b(source);
    ASSERT_TRUE(a.Crop(2, 3, 9, 8));
    ASSERT_TRUE(b.CropRotatedRectangle(2, 3, 7, 5, 0.0));
    EXPECT_EQ(ops_test::indexesOf(a).data, ops_test::indexesOf(b).data);
    EXPECT_EQ(b.GetBpp(), 4u);
}

TEST(KitCrop, RotatedRectangleSamplesAlongTheAngle) {
    const KitImage source = ops_test::makeColorImage(20, 20);
    const Pixels all = ops_test::colorsOf(source);
    KitImage image(source);
    // A quarter turn: width runs down the display, height to the left.
    ASSERT_TRUE(image.CropRotatedRectangle(15, 2, 6, 4, M_PI / 2));
    ASSERT_EQ(image.GetWidth(), 6u);
    const Pixels cut = ops_test::colorsOf(image);
    for (uint32_t v = 0; v < 4; ++v) {
        for (uint32_t u = 0; u < 6; ++u) {
            // Point (15 - (v + 1/2), 2 + (u + 1/2)) is the centre of pixel (14 - v, 2 + u).
            EXPECT_NEAR(cut.at(u, v, 1), all.at(14 - v, 2 + u, 1), 1) << u << "," << v;
        }
    }
    // A zero width or a NaN angle is refused.
    EXPECT_FALSE(image.CropRotatedRectangle(0, 0, 0, 4, 0.3));
    EXPECT_FALSE(image.CropRotatedRectangle(0, 0, 3, 4, NAN));
}

// Bilinear sample of top-down grey levels at (x, y), edges repeated.
double plainBilinear(const Pixels& p, double x, double y) {
    // Clamping the indexes repeats the edge pixels for samples just outside the image.
    auto at = [&](int64_t xi, int64_t yi) {
        xi = std::clamp<int64_t>(xi, 0, p.width - 1);
        yi = std::clamp<int64_t>(yi, 0, p.height - 1);
        return static_cast<double>(p.at(static_cast<uint32_t>(xi), static_cast<uint32_t>(yi)));
    };
    // Floor, not truncation, so negative coordinates pick the pixel below. At x = 1.25 the weights
    // are 0.75 on column 1 and 0.25 on column 2.
    const double fx = std::floor(x), fy = std::floor(y);
    const double dx = x - fx, dy = y - fy;
    const auto ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    return (1 - dx) * (1 - dy) * at(ix, iy) + dx * (1 - dy) * at(ix + 1, iy) +
           (1 - dx) * dy * at(ix, iy + 1) + dx * dy * at(ix + 1, iy + 1);
}

// Each output pixel samples sx = x + 0.25 (y - 4) and sy = y - 0.1 (x - 3), so (3, 4) is the fixed
// point; at (10, 8) the sample is at (11, 7.3). Points more than half a pixel past the edges must
// come out white.
TEST(KitSkew, MatchesAPlainLoop) {
    const KitImage source = ops_test::makeGreyImage(25, 19);
    const Pixels in = ops_test::greyOf(source);
    KitImage image(source);
    ASSERT_TRUE(image.Skew(0.25, -0.1, 3, 4, true));
    const Pixels got = ops_test::greyOf(image);
    int worst = 0;
    for (uint32_t y = 0; y < in.height; ++y) {
        for (uint32_t x = 0; x < in.width; ++x) {
            const double sx = x + 0.25 * (static_cast<double>(y) - 4);
            const double sy = y - 0.1 * (static_cast<double>(x) - 3);
            const bool outside =
                sx < -0.5 || sy < -0.5 || sx > in.width - 0.5 || sy > in.height - 0.5;
            const double want = outside ? 255.0 : std::round(plainBilinear(in, sx, sy));
            worst = std::max(worst, std::abs(static_cast<int>(want) - got.at(x, y)));
        }
    }
    EXPECT_LE(worst, 1);
    // The nearest-pixel form must keep 8 bits, and an infinite factor is refused.
    KitImage nearest(source);
    ASSERT_TRUE(nearest.Skew(0.5, 0, 0, 0, false));
    EXPECT_EQ(nearest.GetBpp(), 8u);
    EXPECT_FALSE(nearest.Skew(INFINITY, 0));
}

// The centre (16, 11.5) is the middle of the 33 x 24 image, and the radius is 12, half the shorter
// side. Types 0 and 1 raise the normalised radius to 2 or 1/2, so with type 0 r = 6 samples at 12
// * 0.25 = 3. Type 2 twists by pi (1 - r / radius), a half turn at the centre and none at the rim.
// Outside the radius, pixels stay put.
TEST(KitCircleTransform, MatchesAPlainLoop) {
    const KitImage source = ops_test::makeGreyImage(33, 24);
    const Pixels in = ops_test::greyOf(source);
    const double kPi = 3.14159265358979323846;
    for (int32_t type : {0, 1, 2, 3, 4}) {
        const double amount = type == 4 ? 1.0 : 100.0;
        KitImage image(source);
        ASSERT_TRUE(image.CircleTransform(type, 0, amount));
        const Pixels got = ops_test::greyOf(image);
        // The same in display rows: the picture is symmetric about its centre row.
        const double cx = 16.0, cy = 11.5, radius = 12.0;
        int worst = 0;
        for (uint32_t y = 0; y < in.height; ++y) {
            for (uint32_t x = 0; x < in.width; ++x) {
                double sx = x, sy = y;
                const double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
                // Type 3 remaps columns only, through asin over the half-width 16.5. Type 4 shifts
                // each column by x % 16 - 8, which for x = 20 is -4.
                if (type == 3) {
                    sx = x + (cx + 33 * std::asin(dx / 16.5) / kPi - x);
                } else if (type == 4) {
                    sx = x + static_cast<double>(x % 16) - 8;
                } else if (r < radius && r > 0) {
                    if (type == 2) {
                        // Display rows turn the other way round.
                        const double phi = std::atan2(-dy, dx) + kPi * (1 - r / radius);
                        sx = cx + r * std::cos(phi);
                        sy = cy - r * std::sin(phi);
                    } else {
                        const double rs = radius * std::pow(r / radius, type == 0 ? 2.0 : 0.5);
                        sx = cx + dx * rs / r;
                        sy = cy + dy * rs / r;
                    }
                }
                const double want = std::round(plainBilinear(in, sx, sy));
                worst = std::max(worst, std::abs(static_cast<int>(want) - got.at(x, y)));
            }
        }
        EXPECT_LE(worst, 1) << "type " << type;
    }
    // An unknown type, a negative amount and a NaN amount are each refused.
    KitImage image(source);
    EXPECT_FALSE(image.CircleTransform(5, 0, 1));
    EXPECT_FALSE(image.CircleTransform(1, 0, -100));
    EXPECT_FALSE(image.CircleTransform(0, 0, NAN));
}

}  // namespace
