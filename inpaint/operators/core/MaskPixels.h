// The mask pixel list shared by the image operators and the plane filters: the interior pixels
// (1 <= x <= width-2, 1 <= y <= height-2) of a mask image whose grey value equals a chosen
// value, x ascending and within each x, y ascending. The border never enters the list.
#pragma once

#include <memory>

#include "inpaint/model/images/AnImage.h"

struct MaskPixels {
    int count = 0;
    std::unique_ptr<int[]> xs;  // count x coordinates
    std::unique_ptr<int[]> ys;  // count y coordinates, paired with xs
};

// Two passes over the interior (count, then fill), so the arrays are sized exactly.
MaskPixels collectMaskPixels(const AnImage& mask, int value);
