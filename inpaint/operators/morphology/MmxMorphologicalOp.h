#pragma once

#include "inpaint/operators/core/AnImageOp.h"

// Three-pixel line through the pixel, or the five-pixel cross (x is the column, y the row).
// Fixed to int so that any int the library is handed is a valid value of the type.
enum OrientationType : int {
    ORIENT_DIAGONAL = 0,      // (x-1, y-1), (x, y), (x+1, y+1)
    ORIENT_VERTICAL = 1,      // (x, y-1), (x, y), (x, y+1)
    ORIENT_ANTIDIAGONAL = 2,  // (x+1, y-1), (x, y), (x-1, y+1)
    ORIENT_HORIZONTAL = 3,    // (x-1, y), (x, y), (x+1, y)
    ORIENT_CROSS = 4,         // vertical and horizontal together
};

// Interface of the byte morphology over the line and cross elements. Any other orientation
// value selects no element: a pass with it writes nothing.
class MmxMorphologicalOp : public AnImageOp {
  public:
    ~MmxMorphologicalOp() override = default;
    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override = 0;
    virtual void setIterations(int iterations) = 0;
    virtual void setStructuredElement(OrientationType orientation) = 0;
};
