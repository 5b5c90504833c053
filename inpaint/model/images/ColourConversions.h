// RGB (0 .. 255 per channel) into the LHS and YIQ components that AnImage::setRgbFromLhs and
// AnImage::setRgbFromYiq turn back into RGB; both are the inverses of those writers.
#pragma once

struct ColourComponents {
    double c1, c2, c3;
};

// Luminance l (0 .. 255, the writer's single-precision weights), hue h (radians, from the
// sector of the smallest channel) and saturation s = 1 - 3 min / (R + G + B); black and
// greys have h = 0 and s = 0.
ColourComponents rgbToLhs(double pi, double r, double g, double b);
// Y, I, Q through the inverse of the writer's matrix.
ColourComponents rgbToYiq(double r, double g, double b);
