/*
 * Each constructor sizes the mask through the base constructor and then marks the pattern's
 * pixels. mark drops positions outside the mask, which the widened diagonals rely on near the
 * borders.
 */
#include "inpaint/model/elements/SEShapes.h"

namespace {

// Columns outer, rows inner.
template <class F>
void eachPixel(int w, int h, F f) {
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            f(i, j);
        }
    }
}

}  // namespace

RectangleSE::RectangleSE(int a, int b)
    : StructuredElement(a, b, 2 * a + 1, 2 * b + 1), halfWidth(a), halfHeight(b) {
    eachPixel(width, height, [&](int i, int j) {
        if (i != a || j != b) {
            mark(i, j);
        }
    });
}

CircleSE::CircleSE(int r) : StructuredElement(r, r, 2 * r + 1, 2 * r + 1), radius(r) {
    eachPixel(width, height, [&](int i, int j) {
        // r = 1 keeps the four edge neighbours. r = 2 keeps 12 pixels: 13 lattice points have
        // squared distance up to 4, minus the origin.
        if ((i - r) * (i - r) + (j - r) * (j - r) <= r * r && (i != r || j != r)) {
            mark(i, j);
        }
    });
}

HLineSE::HLineSE(int ox, int oy, int length, int thickness)
    : StructuredElement(ox, oy, length, thickness) {
    eachPixel(width, height, [&](int i, int j) { mark(i, j); });
}

VLineSE::VLineSE(int ox, int oy, int length, int thickness)
    : StructuredElement(ox, oy, thickness, length) {
    eachPixel(width, height, [&](int i, int j) { mark(i, j); });
}

FourConnectedSE::FourConnectedSE() : StructuredElement(1, 1, 3, 3) {
    mark(0, 1);
    mark(2, 1);
    mark(1, 0);
    mark(1, 2);
}

EightConnectedSE::EightConnectedSE() : StructuredElement(1, 1, 3, 3) {
    eachPixel(3, 3, [&](int i, int j) {
        if (i != 1 || j != 1) {
            mark(i, j);
        }
    });
}

DubLineSE::DubLineSE(int ox, int oy, int n, int t) : StructuredElement(ox, oy, n, n) {
    for (int i = 0; i < n; ++i) {
        for (int k = -t; k <= t; ++k) {
            // Column offsets outside 0 .. n-1 are dropped by mark. n = 3, t = 1 marks 2, 3 and 2
            // pixels on rows 0, 1 and 2.
            mark(i + k, i);
        }
    }
}

DbuLineSE::DbuLineSE(int ox, int oy, int n, int t) : StructuredElement(ox, oy, n, n) {
    for (int i = 0; i < n; ++i) {
        for (int k = -t; k <= t; ++k) {
            mark(i + k, n - 1 - i);
        }
    }
}
