// Drawing, new images, scrolling and the worker messages of the view.
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/DlgHistogramBar.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"

CDemoView::CDemoView() {
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    antsTimer_.setInterval(333);
    connect(&antsTimer_, &QTimer::timeout, this, &CDemoView::onAntsTick);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // The partner takes the position from before the scroll step; the end of a drag or
        // of a click on the bar passes the final one.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar] {
            SyncLinkedScroll();
            if (!wheeling_ && !bar->isSliderDown())
                QMetaObject::invokeMethod(this, &CDemoView::SyncLinkedScroll, Qt::QueuedConnection);
        });
        connect(bar, &QAbstractSlider::sliderReleased, this, &CDemoView::SyncLinkedScroll);
    }
    addCommands();
}

CDemoView::~CDemoView() {
    antsTimer_.stop();
    histogramRepaint();
}

CDemoDoc* CDemoView::GetDocument() const {
    return static_cast<CDemoDoc*>(CView::GetDocument());
}

void CDemoView::addCommands() {
    commands().on(
        ID_FILE_PRINT, [this] { OnFilePrint(); },
        [this](CmdUI& ui) {
            ui.Enable(GetDocument() && !GetDocument()->IsBusy() && GetDocument()->HasImage());
        });
    commands().on(
        ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); },
        [this](CmdUI& ui) {
            ui.Enable(GetDocument() && !GetDocument()->IsBusy() && GetDocument()->HasImage());
        });
}

QPoint CDemoView::scrollPosition() const {
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CDemoView::setScrollPosition(QPoint position) {
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
    viewport()->update();
}

void CDemoView::setScrollSizes(QSize total) {
    total_ = total;
    updateScrollBars();
}

void CDemoView::updateScrollBars() {
    // Decide the bars from the whole area, so that bars shown for an earlier size do not
    // keep themselves by narrowing the viewport.
    const QSize full = maximumViewportSize();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool needH = total_.width() > full.width();
    bool needV = total_.height() > full.height();
    if (needH && !needV)
        needV = total_.height() > full.height() - barHeight;
    if (needV && !needH)
        needH = total_.width() > full.width() - barWidth;
    const QSize page(full.width() - (needV ? barWidth : 0),
                     full.height() - (needH ? barHeight : 0));
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, std::max(0, total_.width() - page.width()));
    v->setRange(0, std::max(0, total_.height() - page.height()));
    h->setPageStep(std::max(1, page.width()));
    v->setPageStep(std::max(1, page.height()));
    h->setSingleStep(std::max(1, page.width() / 10));
    v->setSingleStep(std::max(1, page.height() / 10));
}

void CDemoView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void CDemoView::scrollContentsBy(int, int) {
    viewport()->update();
}

bool CDemoView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        wheeling_ = true;
        bool handled = QAbstractScrollArea::viewportEvent(event);
        wheeling_ = false;
        return handled;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CDemoView::SyncLinkedScroll() {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || !doc->isRawScan || doc->linkedDoc == nullptr)
        return;
    auto* partner = doc->linkedDoc->firstDemoView();
    if (partner == nullptr)
        return;
    partner->setScrollPosition(scrollPosition());
    doc->linkedDoc->UpdateAllViews(nullptr, HINT_REDRAW);
}

void CDemoView::takeImage(bool force) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    if (doc->IsBusy())
        return;  // the worker is changing the image: keep the last picture
    if (!force && pictureRevision_ == doc->ImageRevision() && pictureSource_ == doc->image.get())
        return;
    picture_.clear();
    shownSize_ = doc->HasImage() ? QSize(int(doc->image->GetWidth()), int(doc->image->GetHeight()))
                                 : QSize();
    shownBpp_ = doc->HasImage() ? doc->image->GetBpp() : 0;
    pictureRevision_ = doc->ImageRevision();
    pictureSource_ = doc->image.get();
}

bool CDemoView::imageReadable() const {
    // An edit on this thread may change the image in place before it tells the views (a crop
    // followed by a message box): the view reads the image only while it has the layout the
    // view took.
    const CDemoDoc* doc = GetDocument();
    return doc && !doc->IsBusy() && doc->HasImage() && pictureSource_ == doc->image.get() &&
           pictureRevision_ == doc->ImageRevision() &&
           shownSize_ == QSize(int(doc->image->GetWidth()), int(doc->image->GetHeight())) &&
           shownBpp_ == doc->image->GetBpp();
}

ViewScale CDemoView::viewScale() const {
    const CDemoDoc* doc = GetDocument();
    const QSize target = doc->stretchMode
                             ? viewport()->size()
                             : QSize(int(doc->zoom * float(shownSize_.width())),
                                     int(doc->zoom * float(shownSize_.height())));
    return {shownSize_, target, doc->smoothDisplay != 0};
}

void CDemoView::OnInitialUpdate() {
    setScrollSizes(QSize());
    OnUpdate(nullptr, HINT_REDRAW);
}

void CDemoView::OnUpdate(CView*, long hint) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    takeImage(hint == HINT_NEW_IMAGE);
    const bool hasImage = !shownSize_.isEmpty();
    const QSize zoomed = hasImage ? QSize(int(doc->zoom * float(imageSize().width())),
                                          int(doc->zoom * float(imageSize().height())))
                                  : QSize();
    if (hint == HINT_NEW_IMAGE) {
        tracker_.clear();
        if (hasImage) {
            const QPoint old = scrollPosition();
            const QSize oldTotal = total_;
            setScrollSizes(zoomed);
            if (oldTotal.width() > 0 && oldTotal.height() > 0) {
                int x = viewport()->width() < total_.width()
                            ? int(int64_t(total_.width()) * old.x() / oldTotal.width())
                            : 0;
                int y = viewport()->height() < total_.height()
                            ? int(int64_t(total_.height()) * old.y() / oldTotal.height())
                            : 0;
                setScrollPosition(QPoint(x, y));
            }
            fitFrameToImage();
            if (!doc->IsBusy()) {
                if (!doc->image->SelectionIsValid())
                    antsTimer_.stop();
                if (theApp())
                    doc->image->SetJpegQuality(uint8_t(theApp()->jpegQuality));
            }
            histogramNewImage(*doc);
        }
    } else {
        setScrollSizes(doc->stretchMode ? QSize() : zoomed);
    }
    viewport()->update();
    refreshReadout();
}

void CDemoView::fitFrameToImage() {
    CChildFrame* frame = GetParentFrame();
    if (frame == nullptr || frame->isMinimized() || frame->isMaximized())
        return;
    QMdiArea* area = frame->mdiArea();
    if (area == nullptr)
        return;
    const QRect client = area->viewport()->rect();
    const int availableWidth = client.right() - frame->x() - 12;
    const int availableHeight = client.bottom() - frame->y() - 12;
    // A frame not shown yet has not placed its view: lay it out first.
    if (QLayout* layout = frame->layout())
        layout->activate();
    // The view itself (frame and scroll bars included) gets the picture plus 4 pixels.
    const int extraWidth = frame->width() - width();
    const int extraHeight = frame->height() - height();
    frame->resize(std::min(availableWidth, total_.width()) + extraWidth + 4,
                  std::min(availableHeight, total_.height()) + extraHeight + 4);
    // Never past the workspace: a frame near its edge (or one held at its minimum size) is
    // made to fit and moved in; the view scrolls what does not fit.
    const QSize room = area->viewport()->size();
    frame->resize(std::min(frame->width(), std::max(room.width(), frame->minimumWidth())),
                  std::min(frame->height(), std::max(room.height(), frame->minimumHeight())));
    const int x = std::max(0, std::min(frame->x(), room.width() - frame->width()));
    const int y = std::max(0, std::min(frame->y(), room.height() - frame->height()));
    if (x != frame->x() || y != frame->y())
        frame->move(x, y);
}

void CDemoView::OnActivateView(bool) {
    histogramRepaint();
    // The type, size and time panes describe the active window, also while the keyboard is
    // elsewhere (a message box asking about this window).
    if (CDemoDoc* doc = GetDocument())
        doc->UpdateStatusBar();
}

void CDemoView::OnViewProgress(int percent) {
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame()) {
            // Only the pane repaints: a repaint of the whole window hands its fills to Qt's
            // painting threads and waits for them, which on a busy machine wait for the cores
            // the worker keeps busy.
            frame->setPaneText(2, QString::asprintf("%d %%", percent));
        }
}

void CDemoView::OnViewSeconds(int seconds) {
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setPaneText(2, QString::asprintf("%d s", seconds));
}

void CDemoView::OnViewRefresh() {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    doc->UpdateAllViews(nullptr, WM_VIEW_REFRESH);
    doc->UpdateStatusBar();
}

void CDemoView::setStatusText(const QString& text) {
    if (text.isNull())
        return;
    // The readout is the picture's: it leaves with it.
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setDocumentStatus(text, GetDocument());
}

void CDemoView::postCommand(int id) {
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            if (CDemoApp* app = theApp())
                if (CMainFrame* frame = app->mainFrame())
                    frame->runCommand(this, id);
        },
        Qt::QueuedConnection);
}

void CDemoView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const QPoint scroll = scrollPosition();
    painter.fillRect(clip, Qt::white);
    // The hatch pattern starts at the logical origin, so it moves with the image.
    painter.setBrushOrigin(QPoint(-(scroll.x() % 8), -(scroll.y() % 8)));
    painter.fillRect(clip, QBrush(QColor(191, 191, 191), Qt::DiagCrossPattern));
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || shownSize_.isEmpty())
        return;
    drawImage(painter, clip);
    tracker_.draw(painter);
    drawSelectionOutline(painter);
}

void CDemoView::drawImage(QPainter& painter, const QRect& clip) {
    const ViewScale scale = viewScale();
    const QPoint origin = GetDocument()->stretchMode ? QPoint() : -scrollPosition();
    const QRect target(origin, scale.target);
    const QRect visible = target.intersected(clip);
    if (visible.isEmpty())
        return;
    // Only the part in the window is drawn from the image, whatever the clip of this paint,
    // so that the next small repaint finds it drawn.
    if (imageReadable())
        picture_.cover(*GetDocument()->image, scale,
                       target.intersected(viewport()->rect()).translated(-origin),
                       viewport()->size());
    picture_.draw(painter, origin, scale, visible);
}

QRect CDemoView::outlineBounds() const {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || doc->selectionPointCount < 3)
        return QRect();
    const QPoint scroll = scrollPosition();
    QPolygon polygon;
    for (int i = 0; i < doc->selectionPointCount; ++i) {
        const KitPoint& p = doc->selectionPoints[size_t(i)];
        polygon << QPoint(int(doc->zoom * float(p.x)) - scroll.x(),
                          int(doc->zoom * float(p.y)) - scroll.y());
    }
    return polygon.boundingRect().adjusted(-2, -2, 2, 2);
}

void CDemoView::drawSelectionOutline(QPainter& painter) {
    CDemoDoc* doc = GetDocument();
    if (doc == nullptr || doc->selectionPointCount < 3)
        return;
    const QPoint scroll = scrollPosition();
    QPolygon polygon;
    for (int i = 0; i < doc->selectionPointCount; ++i) {
        const KitPoint& p = doc->selectionPoints[size_t(i)];
        polygon << QPoint(int(doc->zoom * float(p.x) - float(scroll.x())),
                          int(doc->zoom * float(p.y) - float(scroll.y())));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPolyline(polygon);
    QPen dashes(Qt::white, 1, Qt::CustomDashLine);
    dashes.setDashPattern({5, 3});
    dashes.setDashOffset(8 - dashPhase_);
    painter.setPen(dashes);
    painter.drawPolyline(polygon);
    painter.restore();
}

void CDemoView::onAntsTick() {
    dashPhase_ = (dashPhase_ + 1) % 8;
    QRect bounds = outlineBounds();
    if (!bounds.isEmpty())
        viewport()->update(bounds);
}

void CDemoView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CMainFrame* frame = theApp() ? theApp()->mainFrame() : nullptr;
        // Escape stops a running open or save of the document (or of its partner).
        if (CDemoDoc* doc = GetDocument())
            doc->CancelWork();
        if (frame && frame->isFullScreenMode())
            postCommand(ID_VIEW_FULLSCREEN);
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CDemoView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (CDemoDoc* doc = GetDocument())
        doc->UpdateStatusBar();
}
