// The main window's rectangle as the profile keeps it, in screen coordinates.
#pragma once

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A stored rectangle is used only when all four values are non-zero and it is not empty
// or inverted.
bool placementUsable(const WindowRect& rect);
// Left lowered to at most the screen width minus 100, top to the screen height minus 100.
WindowRect clampedPlacement(WindowRect rect, int screenWidth, int screenHeight);
