// The EMF player's scanline rasteriser.
#include "platform/kit/codecs/wmf/KitEmfCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/codecs/wmf/KitWmfPrivate.h"

namespace wmf {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCurveSteps = 16;

// A coordinate as a whole number, first held inside [low, high] so that far-away (or infinite)
// values convert safely.
int64_t whole(double value, double low, double high) {
    return int64_t(std::clamp(value, low, high));
}

struct Crossing {
    double x;
    int direction;  // +1 downwards edge, -1 upwards
};

}  // namespace

// The whole canvas is paid for first, at kCanvasPixelWork per pixel; when the budget cannot pay,
// the constructor returns before the white fill and the pixels are left as they were.
Canvas::Canvas(KitImage& image, uint64_t budget)
    : width_(image.GetWidth()),
      height_(image.GetHeight()),
      stride_(image.GetEffWidth()),
      top_(image.GetBits(image.GetHeight() - 1)),
      budget_(budget) {
    // The canvas is paid for before it is painted white.
    if (!charge(uint64_t(width_) * height_ * kCanvasPixelWork))
        return;
    for (uint32_t y = 0; y < height_; ++y)
        std::fill_n(row(y), size_t(width_) * 3, uint8_t{255});
}

// Points off the canvas are dropped without a charge; each pixel is three bytes in blue, green,
// red order.
void Canvas::set(int64_t x, int64_t y, Rgb color) {
    if (x >= 0 && y >= 0 && x < int64_t(width_) && y < int64_t(height_)) {
        uint8_t* p = row(uint32_t(y)) + size_t(x) * 3;
        p[0] = color.blue, p[1] = color.green, p[2] = color.red;
    }
}

void Canvas::fillPolygons(const std::vector<std::vector<PointF>>& polygons, bool winding,
                          Rgb color) {
    // The bounds start inverted, so polygons with no points leave top above bottom and return at
    // once.
    double top = 1e300, bottom = -1e300;
    for (const auto& polygon : polygons)
        for (const PointF& p : polygon) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    if (top > bottom)
        return;  // no points
    // Only rows whose centres can lie over the canvas are scanned: top -5.2 and bottom 3.7 on a
    // 10-row canvas give rows 0 to 4, while a polygon wholly above gives lastRow -1 and one wholly
    // below gives firstRow 10, both caught by lastRow < firstRow.
    const int64_t firstRow = whole(std::floor(top), 0, double(height_));
    const int64_t lastRow = whole(std::ceil(bottom), -1, double(height_) - 1);
    size_t edges = 0;
    for (const auto& polygon : polygons)
        edges += polygon.size();
    // Every row over the canvas tests every edge; the pixels are paid for as they are filled.
    if (lastRow < firstRow ||
        !charge(uint64_t(lastRow - firstRow + 1) * (edges + 1) * kCrossingWork))
        return;
    std::vector<Crossing> crossings;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const double y = double(row) + 0.5;
        crossings.clear();
        for (const auto& polygon : polygons) {
            // A polygon of fewer than three points adds no edges.
            for (size_t i = 0, n = polygon.size(); i < n && n > 2; ++i) {
                const PointF a = polygon[i], b = polygon[(i + 1) % n];
                // An edge counts only when its ends lie on opposite sides of the row centre, so
                // horizontal edges are skipped and a vertex exactly on y is counted once.
                if ((a.y <= y) == (b.y <= y))
                    continue;
                // b.y differs from a.y here because of the test above, so the division is never by
                // zero.
                const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                crossings.push_back({x, b.y > a.y ? 1 : -1});
            }
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        // With even-odd each crossing adds one and odd counts fill; with winding the directions
        // are summed and any non-zero total fills the span up to the next crossing.
        int inside = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            inside += winding ? crossings[i].direction : 1;
            const bool filled = winding ? inside != 0 : (inside % 2) != 0;
            if (!filled)
                continue;
            // Pixels whose centres lie in [x0, x1).
            const int64_t from = whole(std::ceil(crossings[i].x - 0.5), 0, double(width_));
            const int64_t to = whole(std::ceil(crossings[i + 1].x - 0.5), 0, double(width_)) - 1;
            if (to < from)
                continue;
            // Each filled pixel costs one unit; when the budget fails mid-fill, the rows already
            // painted stay painted.
            if (!charge(uint64_t(to - from + 1)))
                return;
            uint8_t* p = this->row(uint32_t(row)) + size_t(from) * 3;
            for (int64_t x = from; x <= to; ++x, p += 3)
                p[0] = color.blue, p[1] = color.green, p[2] = color.red;
        }
    }
}

// Cuts the segment to the box [low, high] on both axes (Liang-Barsky); false when it misses.
static bool clipSegment(PointF& a, PointF& b, double lowX, double lowY, double highX,
                        double highY) {
    // t0 and t1 bound the part of the segment inside the box; a boundary the segment runs parallel
    // to either rejects it outright or leaves the interval unchanged.
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - lowX, highX - a.x, a.y - lowY, highY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // b is set before a because both are computed from the original a.
    b = PointF{a.x + t1 * dx, a.y + t1 * dy};
    a = PointF{a.x + t0 * dx, a.y + t0 * dy};
    return true;
}

// The clip box reaches one pixel past each edge, and set discards whatever still falls outside.
void Canvas::line(PointF a, PointF b, Rgb color) {
    // Only the part over the canvas is walked, so far-away coordinates cost nothing.
    if (!clipSegment(a, b, -1, -1, double(width_) + 1, double(height_) + 1))
        return;
    // A one-pixel line through the pixels the segment passes, stepping along the longer axis.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double steps = std::max(std::fabs(dx), std::fabs(dy));
    // The step count is capped at a million; from a=(0,0) to b=(3,1) it is 3, visiting (0,0),
    // (1,0), (2,0) and (3,1), and each of the count plus one points is paid for.
    const int64_t count = int64_t(std::ceil(std::min(steps, 1e6)));
    if (!charge((uint64_t(count) + 1) * kLineStepWork))
        return;
    for (int64_t i = 0; i <= count; ++i) {
        const double t = count == 0 ? 0 : double(i) / double(count);
        set(int64_t(std::floor(a.x + dx * t)), int64_t(std::floor(a.y + dy * t)), color);
    }
}

// A closed path adds the segment from the last point back to the first, and stroking stops between
// segments once the budget is exhausted.
void Canvas::strokePath(const std::vector<PointF>& path, bool closed, double width, Rgb color) {
    const size_t n = path.size();
    if (n == 0)
        return;
    const size_t segments = closed ? n : n - 1;
    const double half = width / 2;
    for (size_t i = 0; i < segments && !exhausted(); ++i) {
        const PointF a = path[i], b = path[(i + 1) % n];
        // Widths up to 1.5 are drawn as one-pixel lines.
        if (width <= 1.5) {
            line(a, b, color);
            continue;
        }
        // Segments that stay off the canvas draw nothing.
        if (std::max(a.x, b.x) + half < 0 || std::min(a.x, b.x) - half > double(width_) ||
            std::max(a.y, b.y) + half < 0 || std::min(a.y, b.y) - half > double(height_)) {
            continue;
        }
        // A wide segment is a filled quadrilateral with a square at each end.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // The offset is perpendicular to the segment and half the width long; a zero-length
        // segment gets a flat quadrilateral and is drawn by its end squares alone.
        const double nx = length > 0 ? -(b.y - a.y) / length * half : half;
        const double ny = length > 0 ? (b.x - a.x) / length * half : 0;
        fillPolygons({{{a.x + nx, a.y + ny},
                       {b.x + nx, b.y + ny},
                       {b.x - nx, b.y - ny},
                       {a.x - nx, a.y - ny}}},
                     true, color);
        // Squares centred on both ends cover the gaps between consecutive segments' quadrilaterals
        // and give square caps.
        for (const PointF& p : {a, b}) {
            fillPolygons({{{p.x - half, p.y - half},
                           {p.x + half, p.y - half},
                           {p.x + half, p.y + half},
                           {p.x - half, p.y + half}}},
                         true, color);
        }
    }
}

std::vector<PointF> ellipsePoints(double left, double top, double right, double bottom) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
    // One point per unit of the larger radius, truncated and held within 16 to 720: radii 50 and
    // 20 give 50 points.
    const int steps = int(std::clamp(std::max(rx, ry), 16.0, 720.0));
    std::vector<PointF> out;
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * kPi * i / steps;
        out.push_back({cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
    }
    return out;
}

std::vector<PointF> roundRectPoints(double left, double top, double right, double bottom,
                                    double cornerWidth, double cornerHeight) {
    // Corner radii are capped at half the box, so oversized corners make the shape an ellipse-like
    // outline.
    const double rx = std::min(std::fabs(cornerWidth) / 2, std::fabs(right - left) / 2);
    const double ry = std::min(std::fabs(cornerHeight) / 2, std::fabs(bottom - top) / 2);
    // Corners run top-right, top-left, bottom-left, bottom-right, each arc turning a further
    // quarter; the sine is subtracted so rising angles move upwards on a canvas whose y grows
    // downwards.
    const PointF centres[4] = {{right - rx, top + ry},
                               {left + rx, top + ry},
                               {left + rx, bottom - ry},
                               {right - rx, bottom - ry}};
    std::vector<PointF> out;
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= kCurveSteps; ++i) {
            const double angle = kPi / 2 * (corner + double(i) / kCurveSteps);
            out.push_back({centres[corner].x + rx * std::cos(angle),
                           centres[corner].y - ry * std::sin(angle)});
        }
    }
    return out;
}

void appendBezier(std::vector<PointF>& out, PointF p0, PointF p1, PointF p2, PointF p3) {
    // The points for t from 1/16 to 1 are appended but p0 is not, so the caller supplies the start
    // point and chained curves share their joints without duplicates.
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = double(i) / kCurveSteps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(
            {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

}  // namespace wmf
