// The drawing surface of the EMF player: a 24-bit picture on white, addressed top row first,
// with a scanline polygon filler and one-pixel or wide lines. Coordinates are output pixels as
// doubles; pixel (x, y) covers [x, x + 1) × [y, y + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/wmf/KitDrawingBudget.h"

namespace wmf {

struct PointF {
    double x = 0;
    double y = 0;
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

// Draws into a 24-bit image, which it first pays for and paints white. Every drawing call is
// charged to a work budget (scanline crossings, pixels written, line steps) before or while it
// is done; once the budget is spent, further drawing is skipped and exhausted() says so.
class Canvas {
  public:
    Canvas(KitImage& image, uint64_t budget);
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    Rgb at(uint32_t x, uint32_t y) const {
        const uint8_t* p = row(y) + size_t(x) * 3;
        return Rgb{p[2], p[1], p[0]};
    }
    void set(int64_t x, int64_t y, Rgb color);

    // Charges `units` of work; false (and exhausted from then on) when the budget cannot pay.
    bool charge(uint64_t units) { return budget_.charge(units); }
    bool exhausted() const { return budget_.exhausted(); }

    // Fills the pixels whose centres lie inside the polygons (winding: nonzero rule, else
    // even-odd).
    void fillPolygons(const std::vector<std::vector<PointF>>& polygons, bool winding, Rgb color);
    // Strokes an open (or, with `closed`, closed) path with a pen `width` pixels wide.
    void strokePath(const std::vector<PointF>& path, bool closed, double width, Rgb color);

  private:
    void line(PointF a, PointF b, Rgb color);
    uint8_t* row(uint32_t y) const { return top_ - ptrdiff_t(y) * ptrdiff_t(stride_); }
    uint32_t width_;
    uint32_t height_;
    size_t stride_;
    uint8_t* top_;  // the top row (the image is stored bottom row first)
    DrawingBudget budget_;
};

// Curve helpers: points along an ellipse in the box, and a flattened cubic Bézier.
std::vector<PointF> ellipsePoints(double left, double top, double right, double bottom);
std::vector<PointF> roundRectPoints(double left, double top, double right, double bottom,
                                    double cornerWidth, double cornerHeight);
void appendBezier(std::vector<PointF>& out, PointF p0, PointF p1, PointF p2, PointF p3);

}  // namespace wmf
