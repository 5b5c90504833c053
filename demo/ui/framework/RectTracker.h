// A rectangle the user draws, moves and resizes with the mouse, in client coordinates: a
// dotted outline with eight square handles outside it.
#pragma once

#include <QPoint>
#include <QRect>
#include <Qt>

class QPainter;

class RectTracker {
  public:
    // What lies under a point: nothing, the inside, or one of the eight handles.
    enum Hit {
        HitNothing = -1,
        HitTopLeft = 0,
        HitTopRight,
        HitBottomRight,
        HitBottomLeft,
        HitTop,
        HitRight,
        HitBottom,
        HitLeft,
        HitMiddle = 8
    };
    static constexpr int kHandleSize = 7;

    QRect rect() const { return rect_; }
    void setRect(const QRect& rect) { rect_ = rect; }
    void clear() { rect_ = QRect(); }
    bool isEmpty() const { return rect_.width() <= 0 || rect_.height() <= 0; }

    Hit hitTest(QPoint point) const;
    Qt::CursorShape cursorFor(Hit hit) const;

    // A drag: begin at a point with what was hit (HitNothing draws a new rubber band), move,
    // end. `end` returns the normalised rectangle, empty when nothing was drawn.
    void begin(QPoint point, Hit hit);
    void move(QPoint point);
    QRect end();
    bool dragging() const { return dragging_; }

    void draw(QPainter& painter) const;

  private:
    QRect handleRect(int handle) const;

    QRect rect_;
    QRect start_;
    QPoint anchor_;
    Hit hit_ = HitNothing;
    bool dragging_ = false;
};
