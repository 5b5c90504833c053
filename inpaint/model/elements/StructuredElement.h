// Structuring element of the morphology operators: a mask image whose pixels equal to 1 form
// the pattern, and an origin (x0, y0) inside the mask laid on the pixel being computed. Mask
// pixel (i, j) stands for the offset (i - x0, j - y0). The element owns its mask; width and
// height are always the mask's (0 x 0 without a mask). Sizes below 1 give an empty element.
#pragma once

#include <cstdio>

#include "inpaint/model/images/AnImage.h"

class StructuredElement {
  public:
    StructuredElement();
    // A zero-filled w x h byte mask.
    StructuredElement(int x0, int y0, int w, int h);
    // Takes ownership of the image as the mask.
    StructuredElement(int x0, int y0, AnImage* image);
    StructuredElement(const StructuredElement&) = delete;
    StructuredElement& operator=(const StructuredElement&) = delete;
    virtual ~StructuredElement();
    // Prints nothing.
    virtual void report(FILE* stream);

    // A plain element (never a shape class) with the same origin and a copy of the mask;
    // owned by the caller.
    StructuredElement* copy() const;
    // New origin and mask (owned from now on); the mask held before is destroyed. Given the
    // current mask again, only the origin changes.
    void setData(int x0, int y0, AnImage* image);

    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
    AnImage* mask = nullptr;

  protected:
    // Replaces the mask by a zero-filled w x h byte mask (none when a size is below 1).
    void makeMask(int w, int h);
    // Sets mask pixel (i, j) to 1 when it lies inside the mask.
    void mark(int i, int j);
};
