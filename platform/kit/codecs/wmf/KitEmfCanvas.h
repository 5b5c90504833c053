// The drawing surface of the EMF player: a top-down RGB picture on white with a scanline
// polygon filler and one-pixel or wide lines. Coordinates are output pixels as doubles; pixel
// (x, y) covers [x, x + 1) × [y, y + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wmf {

struct PointF {
    double x = 0;
    double y = 0;
};

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

class Canvas {
  public:
    Canvas(uint32_t width, uint32_t height);
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    Rgb at(uint32_t x, uint32_t y) const { return pixels_[size_t(y) * width_ + x]; }
    void set(int64_t x, int64_t y, Rgb color);

    // Fills the pixels whose centres lie inside the polygons (winding: nonzero rule, else
    // even-odd).
    void fillPolygons(const std::vector<std::vector<PointF>>& polygons, bool winding, Rgb color);
    // Strokes an open (or, with `closed`, closed) path with a pen `width` pixels wide.
    void strokePath(const std::vector<PointF>& path, bool closed, double width, Rgb color);

  private:
    void line(PointF a, PointF b, Rgb color);
    uint32_t width_;
    uint32_t height_;
    std::vector<Rgb> pixels_;
};

// Curve helpers: points along an ellipse in the box, and a flattened cubic Bézier.
std::vector<PointF> ellipsePoints(double left, double top, double right, double bottom);
std::vector<PointF> roundRectPoints(double left, double top, double right, double bottom,
                                    double cornerWidth, double cornerHeight);
void appendBezier(std::vector<PointF>& out, PointF p0, PointF p1, PointF p2, PointF p3);

}  // namespace wmf
