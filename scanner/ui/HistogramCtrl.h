// The histogram of the last visible frame: a sunken frame holding the counts the scan job
// fills, drawn as three curves into an image on Refresh; painting only copies that image.
#pragma once

#include <QFrame>
#include <QImage>

#include "scanner/job/ScanHistogram.h"

class CHistogramCtrl : public QFrame {
    Q_OBJECT

  public:
    explicit CHistogramCtrl(QWidget* parent = nullptr);

    // Sample count and all counts to 0.
    void Clear() { histogram_.Clear(); }
    void AddSample(int channel, uint16_t value) { histogram_.AddSample(channel, value); }
    void SetEnlarge(double factor) { histogram_.SetEnlarge(factor); }
    // Draws the curves of the counts as they are now into the image and repaints.
    void Redraw();

    // The counts handed to the scan job (written on its thread).
    ScanHistogram* histogram() { return &histogram_; }
    // The drawing as it will be painted.
    const QImage& image() const { return image_; }

    static constexpr QRgb kBackground = 0xff000000;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    ScanHistogram histogram_;
    QImage image_;
};
