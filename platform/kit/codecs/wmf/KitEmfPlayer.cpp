// EMF player of our own: walks the records and draws the ones a picture needs on the canvas;
// other records are skipped. A record shorter than 8 bytes, of a size that is not a multiple
// of 4, or reaching past the end, like a file without its end record, is damage: the picture
// is refused.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kit/codecs/wmf/KitEmfPlayer.h"
#include "platform/kit/codecs/wmf/KitWmfPrivate.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"

namespace wmf {

namespace {

using kitcodec::Cursor;

// Record type numbers. The 16-bit poly forms (85 to 91) repeat the order of the 32-bit ones (2 to
// 8), so a fixed offset converts one to the other.
enum Record : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExt = 9,
    kSetWindowOrg = 10,
    kSetViewportExt = 11,
    kSetViewportOrg = 12,
    kEof = 14,
    kSetMapMode = 17,
    kSetPolyFillMode = 19,
    kMoveTo = 27,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrush = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kLineTo = 54,
    kBitBlt = 76,
    kStretchDiBits = 81,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kExtCreatePen = 95
};

// The high bit of an object index marks a stock object instead of a slot in objects_.
constexpr uint32_t kStockObject = 0x80000000;
// Caps saved_; a SaveDc past this many states is ignored, and a later RestoreDc then pops an older
// state.
constexpr uint32_t kMaxSavedStates = 4096;

int32_t s32(const uint8_t* p) {
    return static_cast<int32_t>(kitcodec::le32(p));
}

// The low byte is red, the next green, the third blue, and the top byte is dropped: 0x00FF8000
// gives red 0, green 0x80, blue 0xFF.
Rgb colorRef(uint32_t value) {
    return Rgb{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
}

}  // namespace

// The length is validated before the type is looked at, so a damaged end record still fails. The
// escape is polled and the fixed record charge paid before each record, and exhaustion during play
// stops the walk.
bool EmfPlayer::run(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 8 <= size;) {
        const uint32_t type = kitcodec::le32(data + at), length = kitcodec::le32(data + at + 4);
        if (length < 8 || length % 4 != 0 || length > size - at)
            return false;
        if (type == kEof)
            return true;
        if (image_.GetEscape() > 0) {
            cancelled_ = true;
            return false;
        }
        if (!canvas_.charge(kRecordWork))
            return false;
        // The body cursor starts after the 8-byte type and length; bitmap records instead get the
        // whole record.
        play(type, Cursor(data + at + 8, length - 8), data + at, length);
        if (canvas_.exhausted())
            return false;
        at += length;
    }
    // Running out of bytes without an end record counts as damage.
    return false;
}

// `count` points of 32 or 16 bits each from the cursor, as output pixels.
bool EmfPlayer::points(Cursor& in, uint64_t count, bool small, std::vector<PointF>& out) const {
    const size_t size = small ? 4 : 8;
    const uint8_t* p = nullptr;
    // Dividing before multiplying keeps count * size from overflowing: 3 small points need 12
    // bytes, and a count of 2^40 is refused at the division.
    if (count > in.left() / size || !in.take(size_t(count) * size, p))
        return false;
    out.clear();
    for (uint64_t i = 0; i < count; ++i, p += size) {
        // 16-bit coordinates are signed, so they are sign-extended through int16_t before mapping.
        out.push_back(small ? map(int16_t(kitcodec::le16(p)), int16_t(kitcodec::le16(p + 2)))
                            : map(s32(p), s32(p + 4)));
    }
    return true;
}

// Types without their own parser read up to two 32-bit arguments. A record too short for the
// arguments its type needs is ignored without failing the play.
void EmfPlayer::play(uint32_t type, Cursor body, const uint8_t* record, size_t length) {
    const uint8_t* p = nullptr;
    switch (type) {
        case kPolyBezier:
        case kPolygon:
        case kPolyline:
        case kPolyBezierTo:
        case kPolylineTo:
        case kPolyBezier16:
        case kPolygon16:
        case kPolyline16:
        case kPolyBezierTo16:
        case kPolylineTo16:
            return polyRecord(type, body);
        case kPolyPolyline:
        case kPolyPolygon:
        case kPolyPolyline16:
        case kPolyPolygon16:
            return polyPolyRecord(type, body);
        case kEllipse:
        case kRectangle:
        case kRoundRect:
            return boxRecord(type, body);
        case kSelectObject:
        case kCreatePen:
        case kCreateBrush:
        case kDeleteObject:
        case kExtCreatePen:
            return objectRecord(type, body);
        case kBitBlt:
        case kStretchDiBits:
            return bitmapRecord(type, record, length);
        case kSaveDc:
            // The whole context, pen, brush, mapping and position included, is copied.
            if (saved_.size() < kMaxSavedStates)
                saved_.push_back(dc_);
            return;
        default:
            break;
    }
    if (!body.take(4, p))
        return;
    const int32_t a = s32(p);
    switch (type) {
        case kSetMapMode:
            dc_.mapMode = uint32_t(a);
            return;
        case kSetPolyFillMode:
            // Only mode 2 selects the nonzero rule; every other value gives even-odd.
            dc_.winding = a == 2;
            return;
        case kRestoreDc:
            return restoreState(a);
        default:
            break;
    }
    if (!body.take(4, p))
        return;
    const int32_t b = s32(p);
    switch (type) {
        case kSetWindowExt:
            dc_.windowExtX = a, dc_.windowExtY = b;
            break;
        case kSetWindowOrg:
            dc_.windowOrgX = a, dc_.windowOrgY = b;
            break;
        case kSetViewportExt:
            dc_.viewportExtX = a, dc_.viewportExtY = b;
            break;
        case kSetViewportOrg:
            dc_.viewportOrgX = a, dc_.viewportOrgY = b;
            break;
        case kMoveTo:
            dc_.position = PointF{double(a), double(b)};
            break;
        case kLineTo:
            // The current position is kept in logical units and mapped now, so window or viewport
            // changes since the MoveTo take effect.
            stroke({map(dc_.position.x, dc_.position.y), map(a, b)}, false);
            dc_.position = PointF{double(a), double(b)};
            break;
        default:
            break;  // not needed for the picture
    }
}

// Poly records: bounds, count, points. The "To" forms start at the current position and move it.
void EmfPlayer::polyRecord(uint32_t type, Cursor& in) {
    const bool small = type >= kPolyBezier16;
    // kPolyline16 (87) becomes 87 - 85 + 2 = 4, kPolyline.
    const uint32_t base = small ? type - kPolyBezier16 + kPolyBezier : type;
    const uint8_t* p = nullptr;
    std::vector<PointF> pts;
    // This skips the 16-byte bounds; an empty point list draws nothing and leaves the position
    // unchanged.
    if (!in.skip(16) || !in.take(4, p) || !points(in, kitcodec::le32(p), small, pts) ||
        pts.empty()) {
        return;
    }
    const bool continues = base == kPolyBezierTo || base == kPolylineTo;
    if (continues)
        pts.insert(pts.begin(), map(dc_.position.x, dc_.position.y));
    std::vector<PointF> path = pts;
    // Each three points after the first form one cubic segment from the previous end. 7 points
    // give two segments, and with 8 the last point is dropped.
    if (base == kPolyBezier || base == kPolyBezierTo) {
        path = {pts[0]};
        for (size_t i = 1; i + 2 < pts.size(); i += 3)
            appendBezier(path, path.back(), pts[i], pts[i + 1], pts[i + 2]);
    }
    if (continues) {
        // Back to logical units for the current position: the last point as stored.
        const size_t size = small ? 4 : 8;
        // points() consumed exactly the stored points, so the last one ends at the cursor; pts is
        // non-empty, so this stays inside the record.
        const uint8_t* last = in.here() - size;
        dc_.position = small ? PointF{double(int16_t(kitcodec::le16(last))),
                                      double(int16_t(kitcodec::le16(last + 2)))}
                             : PointF{double(s32(last)), double(s32(last + 4))};
    }
    // Only the polygon forms fill and close; Bézier and polyline forms are stroked open.
    if (base == kPolygon) {
        fillAndStroke({path});
    } else {
        stroke(path, false);
    }
}

// Poly-poly records: bounds, number of shapes, total points, the count of each, the points.
void EmfPlayer::polyPolyRecord(uint32_t type, Cursor& in) {
    const bool small = type >= kPolyPolyline16;
    const uint8_t *head = nullptr, *counts = nullptr;
    if (!in.skip(16) || !in.take(8, head))
        return;
    const uint32_t shapes = kitcodec::le32(head), total = kitcodec::le32(head + 4);
    // The bound on shapes keeps shapes * 4 from overflowing and from reaching past the body.
    if (shapes > in.left() / 4 || !in.take(size_t(shapes) * 4, counts))
        return;
    uint64_t sum = 0;
    for (uint32_t i = 0; i < shapes; ++i)
        sum += kitcodec::le32(counts + 4 * i);
    // The sum is 64-bit, so up to 2^32 counts of 32 bits cannot wrap it. A mismatch with the
    // stated total drops the record.
    if (sum != total)
        return;
    std::vector<std::vector<PointF>> all(shapes);
    // If any shape's points do not fit, nothing of the record is drawn.
    for (uint32_t i = 0; i < shapes; ++i) {
        if (!points(in, kitcodec::le32(counts + 4 * i), small, all[i]))
            return;
    }
    if (type == kPolyPolygon || type == kPolyPolygon16) {
        // All shapes are filled in one pass under one rule, so under even-odd an inner shape cuts
        // a hole.
        fillAndStroke(all);
    } else {
        for (const auto& path : all)
            stroke(path, false);
    }
}

void EmfPlayer::boxRecord(uint32_t type, Cursor& in) {
    const uint8_t* p = nullptr;
    // RoundRect carries 8 more bytes, the corner width and height.
    if (!in.take(type == kRoundRect ? 24 : 16, p))
        return;
    const PointF a = map(s32(p), s32(p + 4)), b = map(s32(p + 8), s32(p + 12));
    if (type == kRectangle) {
        fillAndStroke({{a, {b.x, a.y}, b, {a.x, b.y}}});
    } else if (type == kEllipse) {
        fillAndStroke({ellipsePoints(a.x, a.y, b.x, b.y)});
    } else {
        // The corner size is an extent: mapping it as a point and subtracting the mapped origin
        // cancels both origins and leaves only the scale. The result may be negative where y runs
        // upwards.
        const PointF corner = map(s32(p + 16), s32(p + 20)), origin = map(0, 0);
        fillAndStroke(
            {roundRectPoints(a.x, a.y, b.x, b.y, corner.x - origin.x, corner.y - origin.y)});
    }
}

void EmfPlayer::objectRecord(uint32_t type, Cursor& in) {
    const uint8_t* p = nullptr;
    if (!in.take(4, p))
        return;
    const uint32_t index = kitcodec::le32(p);
    if (type == kSelectObject)
        return selectObject(index);
    // objects_ holds the header's handle count, capped at 65536; other indices are ignored.
    if (index >= objects_.size())
        return;  // object indices are bounded by the header
    GdiObject& object = objects_[index];
    if (type == kDeleteObject) {
        // A deleted slot goes back to kNone, so selecting it later changes nothing; a copy already
        // selected into dc_ stays in use.
        object = GdiObject{};
    } else if (type == kCreatePen && in.take(16, p)) {
        // The fields after the index are style, width x, width y and colour. Low style nibble 5 is
        // the null pen, and only width x is kept.
        object = GdiObject{GdiObject::kPen, colorRef(kitcodec::le32(p + 12)),
                           (kitcodec::le32(p) & 0xF) == 5, double(s32(p + 4))};
    } else if (type == kExtCreatePen && in.skip(16) && in.take(16, p)) {
        // 16 bytes are skipped before style, width, brush style and colour. The pen is hollow for
        // the null style or brush style 1, and the width here is read unsigned.
        object = GdiObject{GdiObject::kPen, colorRef(kitcodec::le32(p + 12)),
                           (kitcodec::le32(p) & 0xF) == 5 || kitcodec::le32(p + 8) == 1,
                           double(kitcodec::le32(p + 4))};
    } else if (type == kCreateBrush && in.take(12, p)) {
        // The fields are style, colour and hatch; style 1 makes the brush hollow.
        object = GdiObject{GdiObject::kBrush, colorRef(kitcodec::le32(p + 4)),
                           kitcodec::le32(p) == 1, 0};
    }
}

void EmfPlayer::selectObject(uint32_t index) {
    // Stock indices 0 to 4 are brushes from white to black and 5 hollows the current brush keeping
    // its colour. 6 and 7 are white and black pens of width 0, which penWidth raises to one pixel,
    // and 8 hollows the pen; others do nothing.
    if (index & kStockObject) {
        static const uint8_t kBrushGreys[] = {255, 192, 128, 64, 0};
        const uint32_t stock = index & ~kStockObject;
        if (stock <= 4)
            dc_.brush = GdiObject{GdiObject::kBrush,
                                  Rgb{kBrushGreys[stock], kBrushGreys[stock], kBrushGreys[stock]},
                                  false, 0};
        if (stock == 5)
            dc_.brush.hollow = true;
        if (stock == 6)
            dc_.pen = GdiObject{GdiObject::kPen, Rgb{255, 255, 255}, false, 0};
        if (stock == 7)
            dc_.pen = GdiObject{GdiObject::kPen, Rgb{0, 0, 0}, false, 0};
        if (stock == 8)
            dc_.pen.hollow = true;
        return;
    }
    if (index >= objects_.size())
        return;
    const GdiObject& object = objects_[index];
    if (object.kind == GdiObject::kPen)
        dc_.pen = object;
    if (object.kind == GdiObject::kBrush)
        dc_.brush = object;
}

// A negative value counts back from the latest saved state, a positive one is a save level.
void EmfPlayer::restoreState(int32_t which) {
    // With 3 saved states, -1 gives level 2 (the latest) and 1 gives level 0. 0 gives -1 and is
    // ignored.
    const int64_t level = which < 0 ? int64_t(saved_.size()) + which : int64_t(which) - 1;
    if (level < 0 || level >= int64_t(saved_.size()))
        return;
    dc_ = saved_[size_t(level)];
    // The restored state and all after it are discarded, so -1 pops one state and 1 empties the
    // stack.
    saved_.resize(size_t(level));
}

}  // namespace wmf
