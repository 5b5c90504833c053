// The EMF player's device context: objects, map mode, window and viewport, and the mapping from
// logical coordinates to output pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/codecs/wmf/KitEmfCanvas.h"

namespace wmf {

struct GdiObject {
    enum Kind { kNone, kPen, kBrush } kind = kNone;
    Rgb color;
    bool hollow = false;  // null pen or hollow brush
    double width = 0;     // pen width in logical units
};

struct DeviceContext {
    GdiObject pen{GdiObject::kPen, Rgb{0, 0, 0}, false, 0};
    GdiObject brush{GdiObject::kBrush, Rgb{255, 255, 255}, false, 0};
    bool winding = false;  // fill mode: 1 alternate, 2 winding
    uint32_t mapMode = 1;  // MM_TEXT
    double windowOrgX = 0, windowOrgY = 0, windowExtX = 1, windowExtY = 1;
    double viewportOrgX = 0, viewportOrgY = 0, viewportExtX = 1, viewportExtY = 1;
    PointF position;  // current position, logical
};

// Header values the mapping needs: the picture's box in device pixels, the reference device's
// pixels per millimetre, and the output scale (below 1 when the picture was too large).
struct Frame {
    double left = 0, top = 0;
    double pixelsPerMmX = 1, pixelsPerMmY = 1;
    double scale = 1;
};

// Logical point to output pixel.
PointF toPixel(const DeviceContext& dc, const Frame& frame, double x, double y);
// Logical width (of a pen) to output pixels.
double toPixelWidth(const DeviceContext& dc, const Frame& frame, double width);

}  // namespace wmf
