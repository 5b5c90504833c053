/*
 * Draws a sunken-frame widget whose drawing lives in an RGB image sized to the frame's contents.
 * Redraw turns the histogram counts into red, green and blue polylines on a black fill, and
 * paintEvent only copies that image. Until the first resize the image is null and Redraw does
 * nothing.
 */
#include "scanner/ui/HistogramCtrl.h"

#include <QPainter>
#include <QPolygon>

namespace {

// Indexed by channel 0 to 2, the same order as the curves from histogramCurves.
const QColor kCurveColours[3] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

}  // namespace

CHistogramCtrl::CHistogramCtrl(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CHistogramCtrl::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    const QSize size = contentsRect().size();
    if (image_.size() == size)
        return;
    // A new drawing area starts black; the next Redraw fills it.
    image_ = QImage(size, QImage::Format_RGB32);
    image_.fill(kBackground);
}

void CHistogramCtrl::Redraw() {
    // Before the first resize there is no image to draw into.
    if (image_.isNull())
        return;
    image_.fill(kBackground);
    const auto curves = histogramCurves(histogram_, image_.width(), image_.height());
    QPainter painter(&image_);
    for (int channel = 0; channel < 3; ++channel) {
        QPolygon line;
        line.reserve(static_cast<int>(curves[channel].size()));
        for (const HistogramPoint& point : curves[channel])
            line.append(QPoint(point.x, point.y));
        painter.setPen(QPen(kCurveColours[channel], 1));
        painter.drawPolyline(line);
    }
    painter.end();
    update();
}

void CHistogramCtrl::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // the sunken edge
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), image_);
}
