/*
 * Clips a window rectangle to the screen for capture, giving its on-screen area and its offset
 * inside the window, or nothing when no part is left.
 */
#include "demo/ui/acquire/CaptureClip.h"

#include <algorithm>

std::optional<CaptureArea> clipCaptureRect(int left, int top, int right, int bottom,
                                           int screenWidth, int screenHeight) {
    CaptureArea area;
    right = std::min(right, screenWidth);
    bottom = std::min(bottom, screenHeight);
    if (left < 0) {
        area.sourceX = -left;
        left = 0;
    }
    if (top < 0) {
        area.sourceY = -top;
        top = 0;
    }
    area.left = left;
    area.top = top;
    // Example: left -10 and right 100 on a 1920-wide screen give sourceX 10, left 0 and width 100.
    area.width = right - left;
    area.height = bottom - top;
    if (area.width <= 0 || area.height <= 0)
        return std::nullopt;
    return area;
}
