// The part of a window that a screen capture copies: the window's rectangle on the screen
// clipped to the screen, with the offset of that part inside the window.
#pragma once

#include <optional>

struct CaptureArea {
    int left = 0;  // on the screen
    int top = 0;
    int width = 0;
    int height = 0;
    int sourceX = 0;  // inside the window
    int sourceY = 0;
};

// Right and bottom are limited to the screen's width and height; a negative left or top
// becomes 0 and moves the source offset by as much. No area when nothing is left.
std::optional<CaptureArea> clipCaptureRect(int left, int top, int right, int bottom,
                                           int screenWidth, int screenHeight);
