/*
 * Tests the selection crop and the ellipse transform of the edit library. The crop tests recover a
 * rotated rectangle from four corners given in either winding, and crop a kit image to a
 * rectangular selection. The ellipse tests check that the mapping keeps the centre and sends
 * border points to corners, and that the transform keeps a picture's size and depth.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "demo/edit/EllipseTransform.h"
#include "demo/edit/SelectionCrop.h"

namespace {

TEST(SelectionCrop, ClockwiseAndCounterClockwiseCornersGiveTheSameRectangle) {
    // A 40 x 20 rectangle turned by atan2(3, 4) clockwise, top corner at (10, 5).
    const KitPoint clockwise[4] = {{10, 5}, {42, 29}, {30, 45}, {-2, 21}};
    const KitPoint counter[4] = {{10, 5}, {-2, 21}, {30, 45}, {42, 29}};
    // Both windings go through the same checks, so the recovered rectangle and angle must not
    // depend on the corner order.
    for (const KitPoint* corners : {clockwise, counter}) {
        const RotatedCrop r = rotatedCropFromCorners(corners);
        EXPECT_EQ(r.x, 10);
        EXPECT_EQ(r.y, 5);
        EXPECT_EQ(r.width, 40);
        EXPECT_EQ(r.height, 20);
        EXPECT_NEAR(r.angle, std::atan2(3.0, 4.0), 1e-12);
    }
}

TEST(SelectionCrop, TheSelectedRowsAreExactlyTheRowsKept) {
    KitImage image;
    ASSERT_NE(image.Create(30, 40, 24), nullptr);
    for (int y = 0; y < 40; ++y)  // bottom-up row y gets red y
        for (int x = 0; x < 30; ++x)
            image.SetPixelColor(x, y, KitRGBQuad{0, 0, uint8_t(y), 0});
    ASSERT_TRUE(image.SelectionCreate());
    // Rows 12..21 and columns 3..9 (bottom-up, half-open box).
    ASSERT_TRUE(image.SelectionAddRect(KitRect{3, 22, 10, 12}));
    // The kit's last error is streamed into the failure message when the crop fails.
    ASSERT_TRUE(cropToSelection(image, nullptr, 0, false)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 7u);
    EXPECT_EQ(image.GetHeight(), 10u);
    // Cropped row 0 holds old row 12 and cropped row 9 holds old row 21, so exactly the ten
    // selected rows remain. The box's fields 3, 22, 10, 12 give width 10 - 3 = 7 and height 22 -
    // 12 = 10.
    EXPECT_EQ(image.GetPixelColor(0, 0).red, 12);
    EXPECT_EQ(image.GetPixelColor(0, 9).red, 21);
}

TEST(EllipseTransform, CentreStaysAndBorderMidpointsMapToCorners) {
    double x = 0, y = 0;
    // The centre of a 200 x 100 picture maps onto itself.
    ellipseSourcePoint(100, 50, 200, 100, x, y);
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 50);
    // Landscape picture: k = 0.5 is real-valued, not 0.
    ellipseSourcePoint(100 + 50 * std::sqrt(0.5) * 2, 50 + 50 * std::sqrt(0.5), 200, 100, x, y);
    // The probe point is (100 + 70.71, 50 + 35.36), about (170.7, 85.4), and it must land on the
    // corner (200, 100).
    EXPECT_NEAR(x, 200, 1e-9);
    EXPECT_NEAR(y, 100, 1e-9);
}

TEST(EllipseTransform, KeepsSizeAndDepthOfALandscapePicture) {
    KitImage image;
    ASSERT_NE(image.Create(20, 10, 24), nullptr);
    // A 20 x 10 picture at 24 bits per pixel must come back at the same width, height and depth.
    ASSERT_TRUE(ellipseTransform(image)) << image.GetLastError();
    EXPECT_EQ(image.GetWidth(), 20u);
    EXPECT_EQ(image.GetHeight(), 10u);
    EXPECT_EQ(image.GetBpp(), 24u);
}

}  // namespace
