// The structuring-element shapes: each constructor builds a zero-filled byte mask and sets the
// pattern's pixels to 1. Sizes that come out below 1 give an empty element.
#pragma once

#include "inpaint/model/elements/StructuredElement.h"

// (2a+1) x (2b+1), origin (a, b): every pixel but the origin.
class RectangleSE : public StructuredElement {
  public:
    RectangleSE(int a, int b);
    int halfWidth;
    int halfHeight;
};

// (2r+1) x (2r+1), origin (r, r): the lattice points of the disc of radius r but the origin.
class CircleSE : public StructuredElement {
  public:
    explicit CircleSE(int r);
    int radius;
};

// length x thickness, every pixel; the origin is stored as given.
class HLineSE : public StructuredElement {
  public:
    HLineSE(int x0, int y0, int length, int thickness);
};

// thickness x length, every pixel.
class VLineSE : public StructuredElement {
  public:
    VLineSE(int x0, int y0, int length, int thickness);
};

// 3 x 3, origin (1, 1): the four edge neighbours.
class FourConnectedSE : public StructuredElement {
  public:
    FourConnectedSE();
};

// 3 x 3, origin (1, 1): the eight neighbours.
class EightConnectedSE : public StructuredElement {
  public:
    EightConnectedSE();
};

// n x n: the main diagonal (j, j), widened horizontally by t on each side.
class DubLineSE : public StructuredElement {
  public:
    DubLineSE(int x0, int y0, int n, int t);
};

// n x n: the anti-diagonal (i, n-1-i), bottom-left to top-right, widened horizontally by t.
class DbuLineSE : public StructuredElement {
  public:
    DbuLineSE(int x0, int y0, int n, int t);
};
