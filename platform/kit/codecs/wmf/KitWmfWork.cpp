// Drawing work of a WMF: each of libwmf's device calls is charged to the budget before it is
// passed on, for what it costs libwmf's drawing surface, in units of about a nanosecond. The
// figures were measured call by call in libwmf's device (the least of repeated runs, scaled so
// that filling a box costs 4 units a pixel):
// - libwmf's device walks every pixel of a shape, on the canvas or off it: a box, a polygon, a
//   bitmap's destination and a pen's line are paid for whole, not for the part that shows;
// - a box fills at about 4 a pixel, a polygon at about 4.5 a pixel inside it, and tests each of
//   its edges on each of its rows at about 1: a polygon is paid for the area of its convex
//   hull (which holds every pixel it can fill, whatever its fill rule), not its bounding box;
// - a hatch or a pattern brush fills at about 8 a pixel, and a fill with a pattern brush first
//   works through the brush's whole bitmap, about 13 a bitmap pixel, whatever it fills (boxes,
//   polygons, arcs, pies and chords, PATBLT);
// - a bitmap is decoded before it is drawn: about 5 a pixel when run-length coded (a few bytes
//   can name billions of pixels), about 6 a byte otherwise; drawing it costs about 40 a pixel of
//   its destination, whatever the size of its source;
// - a text costs about 10 000, each of its characters about 6 a pixel of its glyph's box (its
//   height by its width, turned with the text) and 1 200 a pixel of its height, drawn whole
//   before any clipping; and before each character libwmf measures the string up to it,
//   loading each of those glyphs' outlines from the font again: the character at place j of n
//   is loaded n - j times, at about 1 000 and 100 a control point of its outline's curves (a
//   space about 1 000, a letter 3 000 - 5 000, a percent sign 6 600), whatever the font's size;
// - a pen's line costs about 25 a pixel of its length, and a wide pen is stamped whole at each,
//   about 8 a stamped pixel: its cost grows with the square of its width.
// A null brush fills nothing (a pattern brush's bitmap is still worked through) and a null pen
// draws nothing. Work that is not finite is more than any budget.
#include "platform/kit/codecs/wmf/KitWmfWork.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <libwmf/defs.h>
#include <libwmf/font.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/codecs/wmf/KitWmfBitmapCheck.h"

namespace wmf {

namespace {

constexpr double kCallWork = 500;
constexpr double kBoxPixelWork = 4;
constexpr double kPolygonPixelWork = 5;
constexpr double kPolygonCrossingWork = 1;  // each edge tested on each row
constexpr double kPatternPixelWork = 4;     // besides the fill's own, with a hatch or a pattern
constexpr double kBrushBitmapWork = 13;     // each pixel of a pattern brush's bitmap, each fill
constexpr double kPenStepWork = 25;         // each pixel along a pen's line
constexpr double kPenStampWork = 8;         // each pixel of the pen stamped at each of them
constexpr double kPenCallWork = 5'000;
constexpr double kFloodPixelWork = 20;
constexpr double kBitmapCallWork = 10'000;
constexpr double kBitmapCoverWork = 40;    // each pixel of the bitmap's destination
constexpr double kRunLengthPixelWork = 5;  // each pixel of a run-length bitmap decoded
constexpr double kBitmapByteWork = 6;      // each byte of another bitmap read
constexpr double kTextCallWork = 10'000;
constexpr double kGlyphPixelWork = 6;    // each pixel of a glyph's box
constexpr double kGlyphRowWork = 1'200;  // each pixel of a glyph's height
constexpr double kGlyphLoadWork = 1'000;  // each load of a glyph's outline to measure a string
constexpr double kCurvePointWork = 100;   // each control point of the outline's curves
// Control points of a glyph libwmf's font cannot show us (no face, a glyph that does not load):
// more than in any glyph of the standard fonts (86 at most).
constexpr int kUnknownGlyphCurvePoints = 100;

using Meter = WmfWorkMeter;

const wmfBrush* brushOf(const wmfDC* dc) {
    return dc != nullptr ? WMF_DC_BRUSH(dc) : nullptr;
}

// Whether filled shapes of `dc` are filled: a null brush leaves them empty.
bool fills(const wmfDC* dc) {
    const wmfBrush* brush = brushOf(dc);
    return brush == nullptr || WMF_BRUSH_STYLE(brush) != BS_NULL;
}

// Work of a fill of `pixels` pixels with the brush of `dc`, and of the brush's own bitmap.
double fillWork(const wmfDC* dc, double pixels, double pixelWork) {
    const wmfBrush* brush = brushOf(dc);
    if (brush == nullptr)
        return pixels * pixelWork;
    const uint16_t style = WMF_BRUSH_STYLE(brush);
    double work = 0;
    const wmfBMP& bitmap = brush->bmp;
    if ((style == BS_PATTERN || style == BS_DIBPATTERN || style == BS_DIBPATTERNPT) &&
        bitmap.data != nullptr) {
        work += double(bitmap.width) * bitmap.height * kBrushBitmapWork;
    }
    if (style != BS_NULL)
        work += pixels * (pixelWork + (style != BS_SOLID ? kPatternPixelWork : 0));
    return work;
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

// Pies, chords and ellipses: their box at a polygon's rate (an ellipse and what is cut from it
// lie inside it).
double filledArcCost(const Meter& m, const wmfDrawArc_t* a) {
    return fillWork(a->dc, m.area(a->TL, a->BR), kPolygonPixelWork) +
           boxOutline(m, a->dc, a->TL, a->BR);
}

// An arc fills nothing, but libwmf's device still works through a pattern brush's bitmap.
double arcCost(const Meter& m, const wmfDrawArc_t* a) {
    return fillWork(a->dc, 0, 0) + boxOutline(m, a->dc, a->TL, a->BR);
}

double lineCost(const Meter& m, const wmfDrawLine_t* l) {
    return kPenCallWork + m.stroke(l->dc, l->from, l->to);
}

double polylineCost(const Meter& m, const wmfPolyLine_t* p) {
    return kPenCallWork + pathStroke(m, p->dc, p->pt, p->count, false);
}

double cross(const wmfD_Coord& o, const wmfD_Coord& a, const wmfD_Coord& b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Area of the convex hull of the points (monotone chain), in device units.
double hullArea(const wmfD_Coord* pt, unsigned count) {
    std::vector<wmfD_Coord> points(pt, pt + count);
    std::sort(points.begin(), points.end(), [](const wmfD_Coord& a, const wmfD_Coord& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::vector<wmfD_Coord> hull(2 * points.size() + 1);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {  // lower chain
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {  // upper chain
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    double twice = 0;
    for (size_t i = 0; i + 1 < k; ++i)
        twice += double(hull[i].x) * hull[i + 1].y - double(hull[i + 1].x) * hull[i].y;
    return std::fabs(twice) / 2;
}

// A filled polygon: the pixels of its hull and of its edges' rows and columns, each of its
// edges tested on each of its rows, and its outline.
double shapeCost(const Meter& m, const wmfDC* dc, const wmfD_Coord* pt, unsigned count) {
    if (pt == nullptr || count == 0)
        return 0;
    wmfD_Coord low = pt[0], high = pt[0];
    pointsBox(pt, count, low, high);
    const double rows = (double(high.y) - low.y) * m.scaleY() + 1;
    const double columns = (double(high.x) - low.x) * m.scaleX() + 1;
    const double inside = hullArea(pt, count) * m.scaleX() * m.scaleY() + rows + columns;
    const double fill =
        fills(dc) ? fillWork(dc, inside, kPolygonPixelWork) + rows * count * kPolygonCrossingWork
                  : fillWork(dc, 0, 0);
    return fill + pathStroke(m, dc, pt, count, true);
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
    return fillWork(r->dc, m.area(r->TL, r->BR), kBoxPixelWork) +
           boxOutline(m, r->dc, r->TL, r->BR);
}

double ropCost(const Meter& m, const wmfROP_Draw_t* r) {
    return fillWork(r->dc, m.area(r->TL, r->BR), kBoxPixelWork);
}

// The bitmap's destination is written pixel by pixel, wherever it lies.
double bitmapCost(const Meter& m, const wmfBMP_Draw_t* b) {
    const wmfD_Coord far{float(b->pt.x + b->crop.w * b->pixel_width),
                         float(b->pt.y + b->crop.h * b->pixel_height)};
    return kBitmapCallWork + m.area(b->pt, far) * kBitmapCoverWork;
}

// A bitmap about to be decoded, from its header (an info header or a core header): a
// run-length bitmap is paid for every pixel it names, another for the bytes of its rows.
double bitmapReadCost(const Meter&, const wmfBMP_Read_t* r) {
    double width = r->width, height = r->height, bits = 24;
    bool runLength = false;
    if (r->buffer != nullptr && r->length >= 12) {
        const uint8_t* header = r->buffer;
        const uint32_t headerSize = kitcodec::le32(header);
        if (headerSize == 12) {
            width = kitcodec::le16(header + 4), height = kitcodec::le16(header + 6);
            bits = kitcodec::le16(header + 10);
        } else if (headerSize >= 40 && r->length >= 20) {
            width = std::fabs(double(int32_t(kitcodec::le32(header + 4))));
            height = std::fabs(double(int32_t(kitcodec::le32(header + 8))));
            bits = kitcodec::le16(header + 14);
            const uint32_t compression = kitcodec::le32(header + 16);
            runLength = compression == 1 || compression == 2;  // RLE8, RLE4
        }
    }
    const double pixels = width * height;
    const double rowBytes = std::ceil(width * std::max(bits, 1.0) / 32) * 4;
    return kBitmapCallWork + (runLength ? pixels * kRunLengthPixelWork
                                        : std::max(pixels, rowBytes * height) * kBitmapByteWork);
}

// Control points (points off the outline) of the curves of the glyph of `character` in `face`,
// read unscaled. A character the face does not map costs what the face's missing-glyph shape
// (glyph 0) costs, most often an empty one.
int curvePoints(FT_Face face, unsigned char character) {
    if (face == nullptr)
        return kUnknownGlyphCurvePoints;
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return kUnknownGlyphCurvePoints;
    }
    const FT_Outline& outline = face->glyph->outline;
    int points = 0;
    for (int i = 0; i < outline.n_points; ++i)
        points += FT_CURVE_TAG(outline.tags[i]) != FT_CURVE_TAG_ON;
    return points;
}

// Characters of the text, each drawn whole at the font's size (turned with the text), and
// libwmf's measuring of the string before each: the glyph at place j is loaded once for each
// character from it to the end.
double textCost(const Meter& m, const wmfDrawText_t* t) {
    const size_t characters = t->str != nullptr ? std::strlen(t->str) : 0;
    const double height = std::fabs(t->font_height) * m.scaleY();
    const double width = std::fabs(t->font_height * t->font_ratio) * m.scaleX();
    const wmfFont* font = t->dc != nullptr ? WMF_DC_FONT(t->dc) : nullptr;
    const double angle = font != nullptr ? WMF_TEXT_ANGLE(font) : 0;
    const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    const double glyphBox = (width * c + height * s + 1) * (width * s + height * c + 1);
    double measuring = 0;
    for (size_t j = 0; j < characters; ++j)
        measuring += double(characters - j) * m.glyphLoadWork(font, uint8_t(t->str[j]));
    return kTextCallWork +
           double(characters) * (glyphBox * kGlyphPixelWork + (height + 1) * kGlyphRowWork) +
           measuring;
}

double regionCost(const Meter& m, const wmfPolyRectangle_t* r) {
    double pixels = 0;
    for (unsigned i = 0; i < r->count; ++i)
        pixels += m.area(r->TL[i], r->BR[i]);
    return fillWork(r->dc, pixels, kBoxPixelWork);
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

// A bitmap is paid for, then checked, before libwmf decodes it; a bitmap it could not read
// stops the play.
void readBitmap(wmfAPI* api, wmfBMP_Read_t* r) {
    Meter& m = *static_cast<Meter*>(api->user_data);
    if (!m.charge(bitmapReadCost(m, r)))
        return;
    const std::string fault = bitmapFault(r->buffer, size_t(std::max(r->length, 0L)));
    if (!fault.empty()) {
        m.refuse("a bitmap in the metafile is damaged (" + fault + ")");
        return;
    }
    m.device().bmp_read(api, r);
}

// A bitmap left undecoded (its read was not paid for, or it was refused) has nothing to free.
void freeBitmap(wmfAPI* api, wmfBMP* bitmap) {
    const Meter& m = *static_cast<const Meter*>(api->user_data);
    if (bitmap != nullptr && bitmap->data != nullptr && m.device().bmp_free != nullptr)
        m.device().bmp_free(api, bitmap);
}

using F = wmfFunctionReference;

}  // namespace

WmfWorkMeter::WmfWorkMeter(wmfAPI* api, const wmfD_Rect& box, unsigned width, unsigned height,
                           uint64_t budget)
    : width_(width),
      height_(height),
      scaleX_(box.BR.x > box.TL.x ? width / double(box.BR.x - box.TL.x) : 1),
      scaleY_(box.BR.y > box.TL.y ? height / double(box.BR.y - box.TL.y) : 1),
      device_(*static_cast<wmfFunctionReference*>(api->function_reference)),
      budget_(budget) {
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
    if (calls.bmp_read != nullptr)
        calls.bmp_read = readBitmap;
    wrap<wmfBMP_Draw_t, &F::bmp_draw, bitmapCost>(calls);
    wrap<wmfDrawText_t, &F::draw_text, textCost>(calls);
    wrap<wmfPolyRectangle_t, &F::region_frame, regionCost>(calls);
    wrap<wmfPolyRectangle_t, &F::region_paint, regionCost>(calls);
    if (calls.bmp_free != nullptr)
        calls.bmp_free = freeBitmap;
}

bool WmfWorkMeter::charge(double work) {
    if (!refusal_.empty())
        return false;
    const double units = kCallWork + (std::isfinite(work) ? std::max(work, 0.0) : 1e18);
    return budget_.charge(units >= 1e18 ? UINT64_MAX : uint64_t(units));
}

double WmfWorkMeter::glyphLoadWork(const wmfFont* font, unsigned char character) const {
    const FT_Face face = font != nullptr ? WMF_FONT_FTFACE(font) : nullptr;
    const auto [entry, added] = glyphLoadWork_.try_emplace(face);
    if (added)
        entry->second.fill(-1);
    double& work = entry->second[character];
    if (work < 0)
        work = kGlyphLoadWork + kCurvePointWork * curvePoints(face, character);
    return work;
}

double WmfWorkMeter::area(const wmfD_Coord& a, const wmfD_Coord& b) const {
    const double pixels = (std::fabs(double(b.x) - a.x) * scaleX_ + 1) *
                          (std::fabs(double(b.y) - a.y) * scaleY_ + 1);
    return std::isfinite(pixels) ? pixels : 1e18;
}

double WmfWorkMeter::stroke(const wmfDC* dc, const wmfD_Coord& a, const wmfD_Coord& b) const {
    const wmfPen* pen = dc != nullptr ? WMF_DC_PEN(dc) : nullptr;
    if (pen != nullptr && WMF_PEN_STYLE(pen) == PS_NULL)
        return 0;  // a null pen draws nothing
    const double penPixels = pen != nullptr ? std::max(std::fabs(WMF_PEN_WIDTH(pen)) * scaleX_,
                                                       std::fabs(WMF_PEN_HEIGHT(pen)) * scaleY_)
                                            : 1;
    const double length = std::hypot((double(b.x) - a.x) * scaleX_, (double(b.y) - a.y) * scaleY_);
    const double penSide = std::max(penPixels, 1.0);
    // Far or broken coordinates give work that is not finite: more than any budget.
    return (length + 1) * (kPenStepWork + kPenStampWork * penSide * penSide);
}

}  // namespace wmf
