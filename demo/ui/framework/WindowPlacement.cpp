/*
 * Screens a stored window rectangle before use and pulls its corner back on screen, working on
 * copies.
 */
#include "demo/ui/framework/WindowPlacement.h"

#include <algorithm>

bool placementUsable(const WindowRect& rect) {
    return rect.left != 0 && rect.top != 0 && rect.right != 0 && rect.bottom != 0 &&
           rect.right > rect.left && rect.bottom > rect.top;
}

WindowRect clampedPlacement(WindowRect rect, int screenWidth, int screenHeight) {
    // Right and bottom are left as they were.
    rect.left = std::min(rect.left, screenWidth - 100);
    rect.top = std::min(rect.top, screenHeight - 100);
    return rect;
}
