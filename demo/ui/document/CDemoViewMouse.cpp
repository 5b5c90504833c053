// The mouse tools of the view: move, polygon and rectangle selection (moved and rotated with
// the right button), zoom, rectangle tracker, transparent-colour pick, and the readout.
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <cmath>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/document/TextTool.h"

// Maps a viewport point to image pixels with rows counted from the top; callers that read kit
// pixels flip the row as height minus y minus 1. With zoom 2 and scroll (100, 40), client (10, 10)
// gives (110 / 2, 50 / 2) = (55, 25). Truncation goes toward zero, so a point less than one zoomed
// pixel left of or above the image still maps to 0, not -1.
QPoint CDemoView::clientToImage(QPoint client) const {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr)
        return QPoint();
    const QPoint scroll = scrollPosition();
    double x = client.x() + scroll.x();
    double y = client.y() + scroll.y();
    // In stretch mode the scale is the image size over the viewport size. A 400-pixel-wide image
    // in a 200-pixel viewport maps client x 50 to 100. The max(1, …) keeps a zero-sized viewport
    // from dividing by zero.
    if (doc->stretchMode && !shownSize_.isEmpty()) {
        // The picture fills the window whatever the zoom, which only returns with 1:1 drawing.
        x *= double(imageSize().width()) / std::max(1, viewport()->width());
        y *= double(imageSize().height()) / std::max(1, viewport()->height());
    } else {
        x /= double(doc->zoom);
        y /= double(doc->zoom);
    }
    return QPoint(int(std::trunc(x)), int(std::trunc(y)));
}

// Off the image, or without a document or image, the result is a single blank rather than an empty
// string, because setStatusText drops null text.
QString CDemoView::readoutAt(QPoint client) const {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || !doc->HasImage())
        return " ";
    const QPoint p = clientToImage(client);
    if (!QRect(QPoint(), imageSize()).contains(p))
        return " ";
    // While the worker runs, only the coordinates are shown, so the image's pixels are never read.
    if (doc->IsBusy())
        return QString::asprintf("x: %d y: %d", p.x(), p.y());
    const KitImage& image = *doc->image;
    const int row = int(image.GetHeight()) - p.y() - 1;
    const uint8_t index = image.GetPixelIndex(p.x(), row);
    const KitRGBQuad c = image.GetPixelColor(p.x(), row, false);
    // Without a valid alpha channel, the alpha comes from the palette entry of the pixel's index.
    const int alpha =
        image.AlphaIsValid() ? image.AlphaGet(p.x(), row) : image.GetPaletteColor(index).alpha;
    return QString::asprintf("x: %d y: %d  idx: %d", p.x(), p.y(), index) +
           QString::asprintf("  RGBA: (%d, %d, %d, %d)", c.red, c.green, c.blue, alpha);
}

void CDemoView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        onLeftDown(event);
    else if (event->button() == Qt::RightButton)
        onRightDown(event);
    QAbstractScrollArea::mousePressEvent(event);
}

// The tools are chosen by number. Tools 0 and 1 record the scroll position and press point that a
// move drag measures from. Shift here marks the coming selection as a rotatable rectangle.
void CDemoView::onLeftDown(QMouseEvent* event) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    const QPoint client = event->position().toPoint();
    switch (doc->tool) {
        case 0:
        case 1:
            doc->rotatableSelection = (event->modifiers() & Qt::ShiftModifier) ? 1 : 0;
            if (doc->HasImage()) {
                leftDragScroll_ = scrollPosition();
                leftDragPoint_ = client;
            }
            break;
        case 2:
            if (!doc->pickingTransparency)
                postCommand(ID_VIEW_ZOOMIN);
            break;
        case 3:
            placeTextTool(*doc, clientToImage(client));
            break;
        case 4:
            // The tracker starts only when RefuseWhileBusy returns false.
            if (!doc->RefuseWhileBusy())
                trackerPress(client);
            break;
        default:
            break;
    }
    // A pending transparency pick takes this click. Otherwise any outline is dropped: the ants
    // stop, the point count returns to 0 and a repaint erases it.
    if (doc->pickingTransparency) {
        doc->pickingTransparency = 0;
        pickTransparency(client);
    } else {
        antsTimer_.stop();
        doc->selectionPointCount = 0;
        dashPhase_ = 0;
        viewport()->update();
    }
}

// The undo snapshot is taken before the transparent index and colour change, so undo restores
// both. Both are read from the same pixel, with its row flipped to the kit's bottom-up order.
void CDemoView::pickTransparency(QPoint client) {
    CDemoDoc* doc = GetDocument();
    if (!doc->HasImage() || doc->RefuseWhileBusy())
        return;
    const QPoint p = clientToImage(client);
    KitImage& image = *doc->image;
    if (!image.IsInside(p.x(), p.y()))
        return;
    doc->SubmitUndo();
    const int row = int(image.GetHeight()) - p.y() - 1;
    image.SetTransIndex(image.GetPixelIndex(p.x(), row));
    image.SetTransColor(image.GetPixelColor(p.x(), row, true));
    doc->TouchImage();
    doc->UpdateAllViews(nullptr, HINT_REDRAW);
}

void CDemoView::trackerPress(QPoint client) {
    trackerDrag_ = true;
    tracker_.begin(client, tracker_.hitTest(client));
}

// The bottom-right corner uses left + width, one past QRect::right. Rows are flipped for the kit:
// with an image height of 100, an image y of 10 becomes kit row 89.
void CDemoView::trackerToSelection() {
    CDemoDoc* doc = GetDocument();
    if (!doc->HasImage())
        return;
    KitImage& image = *doc->image;
    const QRect r = tracker_.rect();
    const QPoint topLeft = clientToImage(r.topLeft());
    const QPoint bottomRight = clientToImage(QPoint(r.left() + r.width(), r.top() + r.height()));
    const int h = int(image.GetHeight());
    image.SelectionClear();
    image.SelectionAddRect(
        KitRect{topLeft.x(), h - topLeft.y() - 1, bottomRight.x(), h - bottomRight.y() - 1});
}

// Tool 1 has two right-button drags. Without Ctrl, a five-point rotatable rectangle turns about
// its centre. With Ctrl, any outline moves. Otherwise rightDrag_ stays false, which lets
// contextMenuEvent show the menu.
void CDemoView::onRightDown(QMouseEvent* event) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (doc->tool == 1) {
        rightDrag_ = false;
        const QPoint start = clientToImage(event->position().toPoint());
        if (!ctrl && doc->rotatableSelection && doc->selectionPointCount == 5 && doc->HasImage()) {
            const auto& pts = doc->selectionPoints;
            // With corners (10,20), (50,20) and (10,60) at indices 0, 1 and 3, the centre is (30,
            // 40). The corners are copied as doubles so that repeated rotation steps keep their
            // fractions.
            centreX_ = (pts[0].x + pts[1].x) / 2;
            centreY_ = (pts[0].y + pts[3].y) / 2;
            for (int i = 0; i < 5; ++i) {
                corners_[size_t(2 * i)] = pts[size_t(i)].x;
                corners_[size_t(2 * i + 1)] = pts[size_t(i)].y;
            }
            dragStartX_ = start.x();
            dragStartY_ = start.y();
            rightDrag_ = true;
        } else if (ctrl && doc->HasImage()) {
            dragStartX_ = start.x();
            dragStartY_ = start.y();
            rightDrag_ = true;
        }
    } else if (doc->tool == 2) {
        if (!doc->pickingTransparency)
            postCommand(ID_VIEW_ZOOMOUT);
    } else {
        rightDrag_ = false;
    }
}

void CDemoView::contextMenuEvent(QContextMenuEvent* event) {
    CDemoDoc* doc = GetDocument();
    // The zoom tool uses the right button to zoom out, and a right drag moves or rotates the
    // selection, so neither opens the menu.
    if (doc == nullptr || doc->tool == 2 || rightDrag_)
        return;
    CMainFrame* frame = theApp() ? theApp()->mainFrame() : nullptr;
    if (frame == nullptr)
        return;
    // The enable states are refreshed first so the menu reflects the current document.
    frame->updateCommands();
    if (QMenu* menu = frame->contextMenu())
        menu->exec(event->globalPos());
}

// Without an image the readout is not updated at all. The readout and its client point are kept so
// refreshReadout can take it again at the same place.
void CDemoView::mouseMoveEvent(QMouseEvent* event) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || !doc->HasImage())
        return;
    const QPoint client = event->position().toPoint();
    if (trackerDrag_) {
        tracker_.move(client);
        viewport()->update();
    } else if (doc->tool == 4) {
        // The tracker's resize cursors over its handles.
        viewport()->setCursor(tracker_.cursorFor(tracker_.hitTest(client)));
    }
    const QPoint p = clientToImage(client);
    if (QRect(QPoint(), imageSize()).contains(p))
        dragSelection(event, p);
    readoutPoint_ = client;
    readout_ = readoutAt(client);
    setStatusText(readout_);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CDemoView::refreshReadout() {
    CMainFrame* frame = theApp() ? theApp()->mainFrame() : nullptr;
    // Only text this view put in pane 0, and that is still showing, is replaced. Another view's
    // readout or other status text is left alone.
    if (readout_.isEmpty() || frame == nullptr || frame->paneText(0) != readout_)
        return;
    readout_ = readoutAt(readoutPoint_);
    setStatusText(readout_);
}

void CDemoView::dragSelection(QMouseEvent* event, QPoint p) {
    CDemoDoc* doc = GetDocument();
    const Qt::MouseButtons buttons = event->buttons();
    auto& pts = doc->selectionPoints;
    // A right drag is handled only while the left button is up, and it returns before any
    // left-button handling.
    if ((buttons & Qt::RightButton) && !(buttons & Qt::LeftButton) && doc->tool == 1 &&
        rightDrag_) {
        if (doc->RefuseWhileBusy())
            return;
        if (event->modifiers() & Qt::ControlModifier) {
            // Each Ctrl move adds only the whole-pixel step since the last event, because the
            // start is moved to the current point afterwards.
            const int dx = int(std::trunc(p.x() - dragStartX_));
            const int dy = int(std::trunc(p.y() - dragStartY_));
            for (int i = 0; i < doc->selectionPointCount; ++i) {
                pts[size_t(i)].x += dx;
                pts[size_t(i)].y += dy;
            }
            dragStartX_ = p.x();
            dragStartY_ = p.y();
        } else if (doc->rotatableSelection && doc->selectionPointCount == 5) {
            // The angle is measured between the last and current pointer directions from the
            // centre. With centre (30,40), last (50,40) and now (30,60), the angle is π/2, and
            // corner (50,20) turns to (50,60). The int points are truncated copies of the double
            // corners.
            const double angle = std::atan2(p.y() - centreY_, p.x() - centreX_) -
                                 std::atan2(dragStartY_ - centreY_, dragStartX_ - centreX_);
            dragStartX_ = p.x();
            dragStartY_ = p.y();
            for (int i = 0; i < 5; ++i) {
                double& x = corners_[size_t(2 * i)];
                double& y = corners_[size_t(2 * i + 1)];
                const double nx =
                    centreX_ + std::cos(angle) * (x - centreX_) - std::sin(angle) * (y - centreY_);
                const double ny =
                    centreY_ + std::cos(angle) * (y - centreY_) + std::sin(angle) * (x - centreX_);
                x = nx;
                y = ny;
                pts[size_t(i)] = KitPoint{int32_t(x), int32_t(y)};
            }
        }
        viewport()->update();
        return;
    }
    if (!(buttons & Qt::LeftButton))
        return;
    if (doc->tool == 0) {
        viewport()->setCursor(Qt::SizeAllCursor);
        const QPoint client = event->position().toPoint();
        // The new position is the anchor scroll plus the pointer's travel since the press, and an
        // axis whose picture fits the viewport stays at 0. setValue clamps the value to each bar's
        // range. The partner is synced here because setValue does not emit actionTriggered.
        const int x = viewport()->width() < total_.width()
                          ? leftDragScroll_.x() + leftDragPoint_.x() - client.x()
                          : 0;
        const int y = viewport()->height() < total_.height()
                          ? leftDragScroll_.y() + leftDragPoint_.y() - client.y()
                          : 0;
        setScrollPosition(QPoint(x, y));
        SyncLinkedScroll();
    } else if (doc->tool == 1) {
        if (doc->RefuseWhileBusy())
            return;
        viewport()->setCursor(Qt::CrossCursor);
        // The first Shift point anchors the rectangle. Each later move rebuilds the three other
        // corners plus a closing copy of the first, making the five points that rotation expects.
        if (event->modifiers() & Qt::ShiftModifier) {
            doc->rotatableSelection = 1;
            if (doc->selectionPointCount == 0) {
                pts[0] = KitPoint{p.x(), p.y()};
                doc->selectionPointCount = 1;
            } else {
                const KitPoint first = pts[0];
                pts[1] = KitPoint{p.x(), first.y};
                pts[2] = KitPoint{p.x(), p.y()};
                pts[3] = KitPoint{first.x, p.y()};
                pts[4] = first;
                doc->selectionPointCount = 5;
            }
        } else {
            addFreehandPoint(event->position().toPoint());
        }
        viewport()->update();
    }
}

void CDemoView::addFreehandPoint(QPoint client) {
    CDemoDoc* doc = GetDocument();
    const QPoint scroll = scrollPosition();
    // This follows the zoomed path of clientToImage even in stretch mode.
    const KitPoint point{int32_t(std::trunc((client.x() + scroll.x()) / double(doc->zoom))),
                         int32_t(std::trunc((client.y() + scroll.y()) / double(doc->zoom)))};
    // The last slot before the closing point is overwritten once the polygon is full.
    constexpr int kLastOpenSlot = CDemoDoc::kMaxSelectionPoints - 2;
    // With 10 slots the count stops at 8. Later points keep landing in slot 8 outside the count,
    // and endSelection then writes the closing copy of the first point there, giving a count of 9.
    doc->selectionPoints[size_t(doc->selectionPointCount)] = point;
    if (doc->selectionPointCount < kLastOpenSlot)
        ++doc->selectionPointCount;
}

void CDemoView::mouseReleaseEvent(QMouseEvent* event) {
    CDemoDoc* doc = GetDocument();
    if (doc && event->button() == Qt::LeftButton) {
        viewport()->unsetCursor();
        // An empty tracker rectangle clears the tracker. Otherwise it becomes the kit selection,
        // and OnUpdate repaints the view either way.
        if (trackerDrag_) {
            trackerDrag_ = false;
            if (tracker_.end().isEmpty())
                tracker_.clear();
            else
                trackerToSelection();
            OnUpdate(nullptr, HINT_REDRAW);
        } else if (doc->tool == 1 && !doc->IsBusy() && doc->HasImage()) {
            endSelection();
        }
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CDemoView::endSelection() {
    CDemoDoc* doc = GetDocument();
    KitImage& image = *doc->image;
    auto& pts = doc->selectionPoints;
    // With fewer than 3 points the kit selection is deleted, but the point count is kept, and
    // drawing also skips outlines under 3 points.
    if (doc->selectionPointCount < 3) {
        image.SelectionDelete();
    } else {
        // A rotatable rectangle already ends with its closing point at index 4, so only freehand
        // outlines get one appended here.
        if (!doc->rotatableSelection)
            pts[size_t(doc->selectionPointCount++)] = pts[0];
        antsTimer_.start();
        const int h = int(image.GetHeight());
        std::vector<KitPoint> kit(size_t(doc->selectionPointCount));
        for (size_t i = 0; i < kit.size(); ++i)
            kit[i] = KitPoint{pts[i].x, h - pts[i].y - 1};
        doc->StartStopwatch();
        image.SelectionClear();
        image.SelectionAddPolygon(kit.data(), int32_t(kit.size()));
        doc->StopStopwatch();
        doc->UpdateStatusBar();
    }
    viewport()->update();
}
