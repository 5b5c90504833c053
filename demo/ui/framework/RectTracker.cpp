/*
 * Tracks one rectangle through mouse drags. hitTest checks the handles, then the inside. begin
 * records the point, the part hit and the rectangle at that moment. move recomputes from that
 * start and the total offset, so moves never build on each other and need a begin first. end
 * normalises the result. draw paints the outline and the handles around the normalised rectangle.
 */
#include "demo/ui/framework/RectTracker.h"

#include <QPainter>

// Handles lie just outside the rectangle. For QRect(10, 10, 20, 20) the left, right and centre of
// 29, and s / 2 = 3, give xs = {3, 16, 30}.
QRect RectTracker::handleRect(int handle) const {
    QRect r = rect_.normalized();
    const int s = kHandleSize;
    int xs[3] = {r.left() - s, r.center().x() - s / 2, r.right() + 1};
    int ys[3] = {r.top() - s, r.center().y() - s / 2, r.bottom() + 1};
    // Indexed in the enum's order: HitTop (4) is column 1, row 0, the top middle.
    static const int column[8] = {0, 2, 2, 0, 1, 2, 1, 0};
    static const int row[8] = {0, 0, 2, 2, 0, 1, 2, 1};
    return QRect(xs[column[handle]], ys[row[handle]], s, s);
}

RectTracker::Hit RectTracker::hitTest(QPoint point) const {
    if (isEmpty())
        return HitNothing;
    // Handles are tested before the inside and in enum order, so where handles overlap on a small
    // rectangle the lowest value wins.
    for (int h = 0; h < 8; ++h)
        if (handleRect(h).contains(point))
            return static_cast<Hit>(h);
    return rect_.normalized().contains(point) ? HitMiddle : HitNothing;
}

Qt::CursorShape RectTracker::cursorFor(Hit hit) const {
    switch (hit) {
        case HitTopLeft:
        case HitBottomRight:
            return Qt::SizeFDiagCursor;
        case HitTopRight:
        case HitBottomLeft:
            return Qt::SizeBDiagCursor;
        case HitTop:
        case HitBottom:
            return Qt::SizeVerCursor;
        case HitLeft:
        case HitRight:
            return Qt::SizeHorCursor;
        case HitMiddle:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

void RectTracker::begin(QPoint point, Hit hit) {
    dragging_ = true;
    hit_ = hit;
    anchor_ = point;
    // A new rubber band starts as a zero-size rectangle at the press point.
    if (hit == HitNothing)
        rect_ = QRect(point, point);
    start_ = rect_;
}

void RectTracker::move(QPoint point) {
    if (!dragging_)
        return;
    // The whole offset since begin is applied to the starting rectangle, not to the last one.
    QPoint d = point - anchor_;
    QRect r = start_;
    // right and bottom are exclusive edges (left + width), not QRect::right(): QRect(10, 10, 20,
    // 20) gives right = 30.
    int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    switch (hit_) {
        // Runs from the press point to the cursor; dragging up or left gives a negative size.
        case HitNothing:
            right = point.x();
            bottom = point.y();
            left = anchor_.x();
            top = anchor_.y();
            break;
        case HitMiddle:
            left += d.x();
            right += d.x();
            top += d.y();
            bottom += d.y();
            break;
        case HitTopLeft:
            left += d.x();
            top += d.y();
            break;
        case HitTopRight:
            right += d.x();
            top += d.y();
            break;
        case HitBottomRight:
            right += d.x();
            bottom += d.y();
            break;
        case HitBottomLeft:
            left += d.x();
            bottom += d.y();
            break;
        case HitTop:
            top += d.y();
            break;
        case HitRight:
            right += d.x();
            break;
        case HitBottom:
            bottom += d.y();
            break;
        case HitLeft:
            left += d.x();
            break;
    }
    // Kept un-normalised while dragging, so that a handle may be pulled across the other side.
    rect_ = QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect RectTracker::end() {
    dragging_ = false;
    // Normalises with exclusive edges: left 30 and width -20 become left 10 and width 20.
    QRect r(QPoint(std::min(rect_.left(), rect_.left() + rect_.width()),
                   std::min(rect_.top(), rect_.top() + rect_.height())),
            QSize(std::abs(rect_.width()), std::abs(rect_.height())));
    rect_ = r;
    // A zero width or height returns a null rectangle, while rect_ keeps the zero-size one.
    return r.width() > 0 && r.height() > 0 ? r : QRect();
}

void RectTracker::draw(QPainter& painter) const {
    if (isEmpty())
        return;
    painter.save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A stroked QRect covers its size plus the pen width, so shrinking it by one keeps the outline
    // inside the rectangle.
    painter.drawRect(rect_.normalized().adjusted(0, 0, -1, -1));
    // Handles are filled with no pen so that each stays kHandleSize pixels square.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int h = 0; h < 8; ++h)
        painter.drawRect(handleRect(h));
    painter.restore();
}
