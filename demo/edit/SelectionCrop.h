// What "Crop" keeps of a selection: a turned rectangle from the corners of a rotatable
// selection, or the rows and columns of the selection box.
#pragma once

#include "platform/kit/KitImage.h"

// Corner (display rows), width, height and clockwise angle in radians of a turned rectangle.
struct RotatedCrop {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    double angle = 0;
};

// From four corners in polygon order (display rows, y from the top): the corners are put
// in clockwise order as displayed, then the top corner (smallest y, then smallest x) is the
// rectangle's corner, its distance to the next corner the width, to the previous the height.
RotatedCrop rotatedCropFromCorners(const KitPoint corners[4]);

// The selection box (bottom-up, half-open) as the left, top, right, bottom of KitImage::Crop
// (display rows, half-open): exactly the selected rows and columns.
KitRect cropRectFromSelectionBox(const KitRect& box, uint32_t imageHeight);

// Crops to the selection: the turned rectangle when `rotatable` and the polygon has five
// points, else the selection box. False with the kit's last-error text on failure.
bool cropToSelection(KitImage& image, const KitPoint* points, int count, bool rotatable);
