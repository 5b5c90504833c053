// The view of a CDemoDoc: the image drawn with the document's zoom (or stretched to the
// window) over a hatched background, the mouse tools, the pointer readout, and the linked
// scrolling of a raw-scan pair. It draws from the kit image's own pixels the part on screen
// (ViewPicture), at the zoom; while a worker changes the image it keeps to what it has drawn.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>
#include <array>
#include <vector>

#include "demo/ui/document/ViewPicture.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/framework/RectTracker.h"

class CDemoDoc;
class KitImage;
class QPrinter;

class CDemoView : public QAbstractScrollArea, public CView {
    Q_OBJECT
  public:
    CDemoView();
    ~CDemoView() override;

    QWidget* widget() override { return this; }
    CDemoDoc* GetDocument() const;

    void OnUpdate(CView* sender, long hint) override;
    void OnInitialUpdate() override;
    void OnActivateView(bool active) override;
    // The document's worker progress (percent) and its end.
    void OnViewProgress(int percent);
    // The seconds the worker has run, for work that cannot tell how far it is.
    void OnViewSeconds(int seconds);
    void OnViewRefresh();

    // Client point to image point (top-down rows), truncated toward zero.
    QPoint clientToImage(QPoint client) const;
    QPoint scrollPosition() const;
    void setScrollPosition(QPoint position);
    QSize totalSize() const { return total_; }
    // The picture the view draws from: the part of the image in the window, at the zoom.
    const QImage& picture() const { return picture_.picture(); }
    // Size of the image the view shows. While a worker changes the image the view keeps to
    // the size and the pixels it last took and never reads the image itself.
    QSize imageSize() const { return shownSize_; }
    // The status-bar text for the pointer at a client point (a blank outside the image).
    QString readoutAt(QPoint client) const;
    RectTracker& tracker() { return tracker_; }
    bool selectionTimerActive() const { return antsTimer_.isActive(); }
    int dashPhase() const { return dashPhase_; }

    // Gives the partner of a raw-scan pair this view's scroll position.
    void SyncLinkedScroll();

    // Printing: the rectangle, in device pixels, that the image fills on a page of a device
    // with this resolution. An image DPI of 0 counts as 96.
    static QRect printRect(int deviceDpiX, int deviceDpiY, const KitImage& image);
    // Draws the image on one page of the printer (white for transparent, alpha dropped).
    void printTo(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintPreview();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    void addCommands();
    void setScrollSizes(QSize total);
    void updateScrollBars();
    void fitFrameToImage();
    void takeImage(bool force);
    bool imageReadable() const;
    ViewScale viewScale() const;
    void drawImage(QPainter& painter, const QRect& clip);
    void drawSelectionOutline(QPainter& painter);
    QRect outlineBounds() const;
    void onAntsTick();
    void postCommand(int id);
    void setStatusText(const QString& text);
    // Takes the pointer readout again at the pointer's last place when the picture has
    // changed under it (undo, a command, a zoom) while pane 0 still shows it.
    void refreshReadout();

    void onLeftDown(QMouseEvent* event);
    void onRightDown(QMouseEvent* event);
    void pickTransparency(QPoint client);
    void trackerPress(QPoint client);
    void trackerToSelection();
    void dragSelection(QMouseEvent* event, QPoint image);
    void addFreehandPoint(QPoint client);
    void endSelection();

    ViewPicture picture_;
    QSize shownSize_;  // empty without an image
    uint32_t shownBpp_ = 0;
    unsigned pictureRevision_ = ~0u;
    const KitImage* pictureSource_ = nullptr;
    QSize total_;
    RectTracker tracker_;
    QTimer antsTimer_;
    int dashPhase_ = 0;
    bool rightDrag_ = false;
    bool trackerDrag_ = false;
    bool wheeling_ = false;
    double dragStartX_ = 0, dragStartY_ = 0;
    double centreX_ = 0, centreY_ = 0;
    std::array<double, 10> corners_{};
    QPoint leftDragScroll_, leftDragPoint_;
    // The last readout this view put in pane 0 and the client point it was taken at.
    QString readout_;
    QPoint readoutPoint_;
};
