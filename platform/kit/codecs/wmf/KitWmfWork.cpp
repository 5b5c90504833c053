// Drawing work of a WMF: each of libwmf's device calls is charged to the budget before it is
// passed on, for what it costs libwmf's drawing surface, in units of about a nanosecond
// (measured: filling a box costs about 4 ns a pixel, a polygon about 9, a stretched bitmap about
// 40; a call itself under a microsecond, a line about 5 us, a text about 140 us). A shape is paid
// for the part of the canvas it may touch: the box of a filled shape, a bitmap or a text, the
// whole canvas for a flood fill. A pen's line costs about 25 ns a pixel of its length, and a
// wide pen is stamped whole at each of them, about 6 ns a stamped pixel: its cost grows with
// the square of its width. A null brush fills nothing and a null pen draws nothing.
#include "platform/kit/codecs/wmf/KitWmfWork.h"

#include <libwmf/defs.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wmf {

namespace {

constexpr double kCallWork = 500;
constexpr double kSurfacePixelWork = 125;  // libwmf's surface, its PNG copy and our decoding
constexpr double kBoxPixelWork = 4;
constexpr double kPolygonPixelWork = 9;
constexpr double kPolygonCrossingWork = 2;  // each edge tested on each row
constexpr double kPenStepWork = 25;         // each pixel along a pen's line
constexpr double kPenStampWork = 6;         // each pixel of the pen stamped at each of them
constexpr double kPenCallWork = 5'000;
constexpr double kFloodPixelWork = 20;
constexpr double kBitmapCallWork = 10'000;
constexpr double kBitmapCoverWork = 40;  // each canvas pixel the bitmap covers
constexpr double kBitmapSourceWork = 5;  // each of its own pixels
constexpr double kTextCallWork = 150'000;
constexpr double kTextPixelWork = 10;

using Meter = WmfWorkMeter;

// Whether filled shapes of `dc` are filled: a null brush leaves them empty.
bool fills(const wmfDC* dc) {
    return dc == nullptr || WMF_DC_BRUSH(dc) == nullptr ||
           WMF_BRUSH_STYLE(WMF_DC_BRUSH(dc)) != BS_NULL;
}

// Work of a pen's line along the path.
double pathStroke(const Meter& m, const wmfDC* dc, const wmfD_Coord* pt, unsigned count,
                  bool closed) {
    double work = 0;
    for (unsigned i = 0; i + 1 < count; ++i)
        work += m.stroke(dc, pt[i], pt[i + 1]);
    if (closed && count > 2)
        work += m.stroke(dc, pt[count - 1], pt[0]);
    return work;
}

// The box of the points, as the corners `low` and `high`.
void pointsBox(const wmfD_Coord* pt, unsigned count, wmfD_Coord& low, wmfD_Coord& high) {
    for (unsigned i = 0; i < count; ++i) {
        low = {std::min(low.x, pt[i].x), std::min(low.y, pt[i].y)};
        high = {std::max(high.x, pt[i].x), std::max(high.y, pt[i].y)};
    }
}

double boxOutline(const Meter& m, const wmfDC* dc, const wmfD_Coord& tl, const wmfD_Coord& br) {
    const wmfD_Coord corners[4] = {tl, {br.x, tl.y}, br, {tl.x, br.y}};
    return pathStroke(m, dc, corners, 4, true);
}

double wholeCanvas(const Meter& m, const wmfFlood_t*) {
    return m.canvasPixels() * kFloodPixelWork;
}

double pixelCost(const Meter& m, const wmfDrawPixel_t* p) {
    return (std::fabs(p->pixel_width) * m.scaleX() + 1) *
           (std::fabs(p->pixel_height) * m.scaleY() + 1) * kBoxPixelWork;
}

double filledArcCost(const Meter& m, const wmfDrawArc_t* a) {
    return (fills(a->dc) ? m.area(a->TL, a->BR) * kPolygonPixelWork : 0) +
           boxOutline(m, a->dc, a->TL, a->BR);
}

double arcCost(const Meter& m, const wmfDrawArc_t* a) {
    return boxOutline(m, a->dc, a->TL, a->BR);
}

double lineCost(const Meter& m, const wmfDrawLine_t* l) {
    return kPenCallWork + m.stroke(l->dc, l->from, l->to);
}

double polylineCost(const Meter& m, const wmfPolyLine_t* p) {
    return kPenCallWork + pathStroke(m, p->dc, p->pt, p->count, false);
}

// A filled polygon: its box, each of its edges tested on each row of the box, and its outline.
double shapeCost(const Meter& m, const wmfDC* dc, const wmfD_Coord* pt, unsigned count) {
    if (pt == nullptr || count == 0)
        return 0;
    wmfD_Coord low = pt[0], high = pt[0];
    pointsBox(pt, count, low, high);
    const double rows = m.area({low.x, low.y}, {low.x, high.y});
    const double fill = m.area(low, high) * kPolygonPixelWork + rows * count * kPolygonCrossingWork;
    return (fills(dc) ? fill : 0) + pathStroke(m, dc, pt, count, true);
}

double polygonCost(const Meter& m, const wmfPolyLine_t* p) {
    return shapeCost(m, p->dc, p->pt, p->count);
}

double polypolygonCost(const Meter& m, const wmfPolyPoly_t* p) {
    double work = 0;
    for (unsigned i = 0; i < p->npoly; ++i)
        work += shapeCost(m, p->dc, p->pt[i], p->count[i]);
    return work;
}

double rectangleCost(const Meter& m, const wmfDrawRectangle_t* r) {
    return (fills(r->dc) ? m.area(r->TL, r->BR) * kBoxPixelWork : 0) +
           boxOutline(m, r->dc, r->TL, r->BR);
}

double ropCost(const Meter& m, const wmfROP_Draw_t* r) {
    return m.area(r->TL, r->BR) * kBoxPixelWork;
}

// The bitmap's pixels are read once each and its box on the canvas is written.
double bitmapCost(const Meter& m, const wmfBMP_Draw_t* b) {
    const wmfD_Coord far{float(b->pt.x + b->crop.w * b->pixel_width),
                         float(b->pt.y + b->crop.h * b->pixel_height)};
    return kBitmapCallWork + double(b->crop.w) * b->crop.h * kBitmapSourceWork +
           m.area(b->pt, far) * kBitmapCoverWork;
}

double textCost(const Meter& m, const wmfDrawText_t* t) {
    wmfD_Coord low = t->bbox.TL, high = t->bbox.TL;
    const wmfD_Coord corners[3] = {t->bbox.TR, t->bbox.BL, t->bbox.BR};
    pointsBox(corners, 3, low, high);
    return kTextCallWork + m.area(low, high) * kTextPixelWork;
}

double regionCost(const Meter& m, const wmfPolyRectangle_t* r) {
    double work = 0;
    for (unsigned i = 0; i < r->count; ++i)
        work += m.area(r->TL[i], r->BR[i]) * kBoxPixelWork;
    return work;
}

// libwmf's drawing call in `Slot`, paid for by Cost first; an unpaid call draws nothing.
template <class Arg, void (*wmfFunctionReference::*Slot)(wmfAPI*, Arg*),
          double (*Cost)(const Meter&, const Arg*)>
void metered(wmfAPI* api, Arg* arg) {
    Meter& m = *static_cast<Meter*>(api->user_data);
    const auto draw = m.device().*Slot;
    if (draw != nullptr && m.charge(Cost(m, arg)))
        draw(api, arg);
}

template <class Arg, void (*wmfFunctionReference::*Slot)(wmfAPI*, Arg*),
          double (*Cost)(const Meter&, const Arg*)>
void wrap(wmfFunctionReference& calls) {
    if (calls.*Slot != nullptr)
        calls.*Slot = metered<Arg, Slot, Cost>;
}

using F = wmfFunctionReference;

}  // namespace

WmfWorkMeter::WmfWorkMeter(wmfAPI* api, const wmfD_Rect& box, unsigned width, unsigned height,
                           uint64_t budget)
    : box_(box),
      width_(width),
      height_(height),
      scaleX_(box.BR.x > box.TL.x ? width / double(box.BR.x - box.TL.x) : 1),
      scaleY_(box.BR.y > box.TL.y ? height / double(box.BR.y - box.TL.y) : 1),
      device_(*static_cast<wmfFunctionReference*>(api->function_reference)),
      budget_(budget) {
    // The canvas itself is paid for first.
    charge(canvasPixels() * kSurfacePixelWork);
    api->user_data = this;
    F& calls = *static_cast<wmfFunctionReference*>(api->function_reference);
    wrap<wmfFlood_t, &F::flood_interior, wholeCanvas>(calls);
    wrap<wmfFlood_t, &F::flood_exterior, wholeCanvas>(calls);
    wrap<wmfDrawPixel_t, &F::draw_pixel, pixelCost>(calls);
    wrap<wmfDrawArc_t, &F::draw_pie, filledArcCost>(calls);
    wrap<wmfDrawArc_t, &F::draw_chord, filledArcCost>(calls);
    wrap<wmfDrawArc_t, &F::draw_arc, arcCost>(calls);
    wrap<wmfDrawArc_t, &F::draw_ellipse, filledArcCost>(calls);
    wrap<wmfDrawLine_t, &F::draw_line, lineCost>(calls);
    wrap<wmfPolyLine_t, &F::poly_line, polylineCost>(calls);
    wrap<wmfPolyLine_t, &F::draw_polygon, polygonCost>(calls);
    wrap<wmfPolyPoly_t, &F::draw_polypolygon, polypolygonCost>(calls);
    wrap<wmfDrawRectangle_t, &F::draw_rectangle, rectangleCost>(calls);
    wrap<wmfROP_Draw_t, &F::rop_draw, ropCost>(calls);
    wrap<wmfBMP_Draw_t, &F::bmp_draw, bitmapCost>(calls);
    wrap<wmfDrawText_t, &F::draw_text, textCost>(calls);
    wrap<wmfPolyRectangle_t, &F::region_frame, regionCost>(calls);
    wrap<wmfPolyRectangle_t, &F::region_paint, regionCost>(calls);
}

bool WmfWorkMeter::charge(double work) {
    const double units = kCallWork + (std::isfinite(work) ? std::max(work, 0.0) : 1e18);
    return budget_.charge(units >= 1e18 ? UINT64_MAX : uint64_t(units));
}

double WmfWorkMeter::area(const wmfD_Coord& a, const wmfD_Coord& b) const {
    auto span = [](double p, double q, double origin, double scale, double side) {
        const double low = std::clamp((std::min(p, q) - origin) * scale, 0.0, side);
        const double high = std::clamp((std::max(p, q) - origin) * scale + 1, 0.0, side);
        return std::isfinite(high - low) ? high - low : side;
    };
    return span(a.x, b.x, box_.TL.x, scaleX_, width_) * span(a.y, b.y, box_.TL.y, scaleY_, height_);
}

double WmfWorkMeter::stroke(const wmfDC* dc, const wmfD_Coord& a, const wmfD_Coord& b) const {
    const wmfPen* pen = dc != nullptr ? WMF_DC_PEN(dc) : nullptr;
    if (pen != nullptr && WMF_PEN_STYLE(pen) == PS_NULL)
        return 0;  // a null pen draws nothing
    const double penPixels = pen != nullptr ? std::max(std::fabs(WMF_PEN_WIDTH(pen)) * scaleX_,
                                                       std::fabs(WMF_PEN_HEIGHT(pen)) * scaleY_)
                                            : 1;
    const double side = std::max<double>(width_, height_);
    const double length =
        std::min(std::hypot((b.x - a.x) * scaleX_, (b.y - a.y) * scaleY_) + 1, 2 * side);
    const double penSide = std::clamp(penPixels, 1.0, side);
    const double perPixel = kPenStepWork + kPenStampWork * penSide * penSide;
    // A segment without a length (far or broken coordinates) is paid as the longest.
    return std::isfinite(length) ? length * perPixel : 2 * side * perPixel;
}

}  // namespace wmf
