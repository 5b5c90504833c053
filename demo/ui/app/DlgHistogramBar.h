// The floating histogram bar (View > Histogram): the red, green, blue and grey histograms of
// the active document's image, each channel switched by its toggle button, on a linear or
// logarithmic scale. It cannot dock.
#pragma once

#include <QDockWidget>
#include <QWidget>
#include <array>

class CDemoDoc;
class QCheckBox;
class QPainter;
class IconButton;

class DlgHistogramBar : public QDockWidget {
    Q_OBJECT
  public:
    static constexpr int kBarId = 32876;

    explicit DlgHistogramBar(QWidget* parent = nullptr);

    // The channel flags (red, green, blue, grey) and the logarithmic flag, as last read from
    // the buttons.
    const std::array<int, 4>& channels() const { return channels_; }
    int logarithmic() const { return logarithmic_; }
    IconButton* channelButton(int channel) const { return buttons_[size_t(channel)]; }
    QCheckBox* logBox() const { return log_; }
    QWidget* area() const { return area_; }

    // Paints the grid, the frame and the curves of `doc` (null: none) into `client`. A
    // document whose maximum is 0 gets its histograms computed and nothing drawn; the bar
    // then repaints itself when the maximum is not 0.
    void paintHistogram(QPainter& painter, const QRect& client, CDemoDoc* doc);
    // Reads the buttons into the flags and repaints.
    void readButtons();
    // Repaints the histogram area.
    void refresh();

  private:
    QWidget* area_;
    std::array<IconButton*, 4> buttons_{};
    QCheckBox* log_ = nullptr;
    std::array<int, 4> channels_{1, 1, 1, 1};
    int logarithmic_ = 1;
};

// The view's hooks: a new image (counted at once while the bar is visible, else marked for
// counting when it is shown) and a change of the active view.
void histogramNewImage(CDemoDoc& doc);
void histogramRepaint();
// Counts the image's histograms into the document; returns the maximum (0 without image).
long computeHistogram(CDemoDoc& doc);
