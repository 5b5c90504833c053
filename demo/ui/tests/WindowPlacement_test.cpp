/*
 * Tests how stored window rectangles are checked and placed. `placementUsable` accepts only a
 * whole rectangle that is not the zero-cornered default, and `clampedPlacement` moves left and top
 * back onto a 1920 x 1080 screen.
 */
#include <gtest/gtest.h>

#include "demo/ui/framework/WindowPlacement.h"

namespace {

TEST(WindowPlacement, AStoredRectangleIsUsedOnlyWhenWhole) {
    // Negative corners pass, so the zero-corner rule rejects only the default and not a screen to
    // the left.
    const std::pair<WindowRect, bool> cases[] = {
        {{10, 20, 500, 400}, true},
        {{0, 0, 850, 650}, false},  // the defaults: left and top are zero
        {{10, 20, 0, 400}, false},
        {{500, 20, 10, 400}, false},    // inverted
        {{10, 400, 500, 400}, false},   // empty
        {{-300, -20, -10, 400}, true},  // on a screen left of the first
    };
    for (const auto& [rect, usable] : cases)
        EXPECT_EQ(placementUsable(rect), usable) << rect.left << "," << rect.top;
}

TEST(WindowPlacement, LeftAndTopAreKeptOnTheScreen) {
    // Left 3000 becomes 1820 and top 2000 becomes 980, each 100 below the screen size, while right
    // keeps 3500.
    WindowRect r = clampedPlacement({3000, 2000, 3500, 2400}, 1920, 1080);
    EXPECT_EQ(r.left, 1820);
    EXPECT_EQ(r.top, 980);
    EXPECT_EQ(r.right, 3500);
    r = clampedPlacement({10, 20, 500, 400}, 1920, 1080);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
}

}  // namespace
