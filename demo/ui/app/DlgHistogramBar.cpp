/*
 * Implements the floating histogram bar: a dock widget whose painted area carries four channel
 * toggles and a log check box. The area's paint event finds the active view's document and hands
 * it to paintHistogram, which draws a grid, a frame and one curve per enabled channel from the
 * counts cached in the document. A cached maximum of 0 means not yet counted, and counting then
 * happens at paint time. histogramNewImage counts at once only while the bar is visible. The free
 * hooks reach the bar through a guarded pointer that becomes null when the bar is destroyed.
 */
#include "demo/ui/app/DlgHistogramBar.h"

#include <QCheckBox>
#include <QPainter>
#include <QPointer>
#include <cmath>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/framework/DemoResources.h"
#include "platform/ui/IconButton.h"

namespace {

// The area the bar paints: its client coordinates are those of the curves and buttons.
class HistogramArea : public QWidget {
  public:
    explicit HistogramArea(DlgHistogramBar* bar) : QWidget(bar), bar_(bar) {
        setMinimumSize(280, 190);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        CDemoDoc* doc = nullptr;
        // The document stays null without an application, frame or active view, or when the view's
        // document is not a CDemoDoc; only the grid and frame are drawn then.
        if (CDemoApp* app = theApp())
            if (CMainFrame* frame = app->mainFrame())
                if (CView* view = frame->activeView())
                    doc = dynamic_cast<CDemoDoc*>(view->GetDocument());
        bar_->paintHistogram(painter, rect(), doc);
    }

  private:
    DlgHistogramBar* bar_;
};

// The bar of the main window; cleared when the bar goes, so the views may ask for it while
// the main window is being torn down.
QPointer<DlgHistogramBar> g_bar;

DlgHistogramBar* histogramBar() {
    return g_bar.data();
}

}  // namespace

DlgHistogramBar::DlgHistogramBar(QWidget* parent) : QDockWidget("Histogram", parent) {
    setObjectName("histogramBar");
    // Each new bar replaces the one the hooks reach.
    g_bar = this;
    setAllowedAreas(Qt::NoDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    area_ = new HistogramArea(this);
    setWidget(area_);
    const char* texts[4] = {"R", "G", "B", "gray"};
    for (int i = 0; i < 4; ++i) {
        // Push-like check boxes with the flat look, pressed at the start.
        auto* button = new IconButton(programIcon(154 + i), texts[i], area_);
        // Buttons are 50 pixels apart from x 10: R at 10, G 60, B 110, gray 160, each 49x27.
        button->setGeometry(10 + 50 * i, 8, 49,
                            27);  // (10, 8, 59, 35) and on, right and bottom out
        button->setCheckable(true);
        button->setChecked(true);
        button->setFlat(true);
        button->setFocusPolicy(Qt::TabFocus);
        connect(button, &IconButton::toggled, this, &DlgHistogramBar::readButtons);
        buttons_[size_t(i)] = button;
    }
    log_ = new QCheckBox("log", area_);
    log_->setGeometry(220, 12, 56, 20);
    log_->setChecked(true);
    connect(log_, &QCheckBox::toggled, this, &DlgHistogramBar::readButtons);
    // Sets the flags from the starting states: every channel on, logarithmic.
    readButtons();
}

void DlgHistogramBar::readButtons() {
    for (int i = 0; i < 4; ++i)
        channels_[size_t(i)] = buttons_[size_t(i)]->isChecked() ? 1 : 0;
    logarithmic_ = log_ != nullptr && log_->isChecked() ? 1 : 0;
    refresh();
}

void DlgHistogramBar::refresh() {
    area_->update();
}

long computeHistogram(CDemoDoc& doc) {
    if (!doc.HasImage())
        return 0;
    // The counts go into a zeroed local array and are then copied into the document. The returned
    // maximum becomes histogramMax, which paintHistogram takes as the sign that counts exist.
    std::array<std::array<int32_t, 256>, 4> counts{};
    const int32_t maximum = doc.image->Histogram(counts[0].data(), counts[1].data(),
                                                 counts[2].data(), counts[3].data(), 0);
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < 256; ++i)
            doc.histogram[c][i] = counts[c][i];
    doc.histogramMax = maximum;
    return maximum;
}

void DlgHistogramBar::paintHistogram(QPainter& painter, const QRect& client, CDemoDoc* doc) {
    const int bottom = client.bottom() + 1;
    const int top = client.top();
    // Grid.
    QPen grid(palette().color(QPalette::Dark), 1, Qt::DotLine);
    painter.setPen(grid);
    for (int x = 41; x <= 233; x += 32)
        painter.drawLine(x, 40, x, bottom - 6);
    // Ten bands below y 40: a 190-high area gives step 15 and lines at y 181, 166, ... 46. The
    // step is at least 1 so a short area cannot loop forever.
    const int step = std::max(1, (bottom - 40) / 10);
    for (int k = 0; k * step < bottom - 40; ++k)
        painter.drawLine(8, bottom - 9 - k * step, 268, bottom - 9 - k * step);
    // Frame.
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1, Qt::SolidLine));
    const QPoint frame[4] = {{9, 38}, {9, bottom - 9}, {266, bottom - 9}, {266, 38}};
    painter.drawPolyline(frame, 4);
    // A busy document is neither counted nor drawn.
    if (doc == nullptr || !doc->HasImage() || doc->IsBusy())
        return;
    const long maximum = doc->histogramMax;
    if (maximum == 0) {
        // The repaint draws the fresh counts. An image whose maximum stays 0 triggers no repaint,
        // so there is no loop.
        if (computeHistogram(*doc) != 0)
            refresh();
        return;
    }
    // For a 190-high area at top 0, curves start at y0 180 and may rise range 140 pixels.
    const int y0 = bottom - 10;
    const int range = bottom - top - 50;
    // With maximum 999 on the log scale, scale is 140/3, so a count of 99 plots 2*46.7, about 93
    // pixels up, at y 86.
    const float scale = logarithmic_ ? float(range) / float(std::log10(double(maximum) + 1))
                                     : float(range) / float(maximum);
    auto yOf = [&](long v) {
        return logarithmic_ ? int(float(y0) - float(std::log10(double(v) + 1)) * scale)
                            : int(float(y0) - float(v) * scale);
    };
    const QColor pens[4] = {QColor(222, 0, 0), QColor(0, 222, 0), QColor(0, 0, 222),
                            QColor(64, 64, 64)};
    for (size_t c = 0; c < 4; ++c) {
        if (channels_[c] == 0)
            continue;
        painter.setPen(QPen(pens[c], 1, Qt::SolidLine));
        // Bin i is plotted at x 10+i, so the 256 bins span x 10 to 265, inside the frame.
        QPoint last(10, yOf(doc->histogram[c][0]));
        for (int i = 1; i < 256; ++i) {
            const QPoint next(10 + i, yOf(doc->histogram[c][size_t(i)]));
            painter.drawLine(last, next);
            last = next;
        }
    }
}

void histogramNewImage(CDemoDoc& doc) {
    DlgHistogramBar* bar = histogramBar();
    if (bar != nullptr && bar->isVisible() && !doc.IsBusy()) {
        computeHistogram(doc);
        bar->refresh();
    } else {
        // While hidden or busy, the counts are only marked stale, to be counted at the next paint.
        doc.histogramMax = 0;
    }
}

void histogramRepaint() {
    if (DlgHistogramBar* bar = histogramBar())
        bar->refresh();
}
