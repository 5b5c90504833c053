/*
 * Tests for CHistogramCtrl. Each test builds a control whose drawing area is kWidth × kHeight,
 * feeds it samples per channel with AddSample, calls Redraw to render into image(), and then reads
 * curve heights or whole images back. The checks cover bar heights scaled to the largest bucket,
 * SetEnlarge multiplying heights, and repaint without Redraw leaving the image unchanged.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "scanner/ui/HistogramCtrl.h"

namespace {

constexpr int kWidth = 363, kHeight = 200;

// A control whose drawing area is kWidth × kHeight pixels.
struct Drawn {
    QWidget parent;
    // Declared after parent, so parent exists when this initializer runs; parent, as Qt owner,
    // deletes the control.
    CHistogramCtrl* ctrl = new CHistogramCtrl(&parent);
    Drawn() {
        const int edge = ctrl->frameWidth();
        // The frame edge is added on both sides so the client area is exactly kWidth × kHeight;
        // with edge 2 the widget is 367 × 204.
        ctrl->setGeometry(0, 0, kWidth + 2 * edge, kHeight + 2 * edge);
        parent.resize(kWidth + 40, kHeight + 40);
        parent.show();
    }
    // Height above the bottom edge of the highest pixel of `colour` in column x (0: none).
    int heightAt(int x, QRgb colour) const {
        const QImage& image = ctrl->image();
        // Scanning from the top makes the first match the highest pixel, so a match at y = 0 gives
        // kHeight.
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == colour)
                return image.height() - y;
        return 0;
    }
};

constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;

TEST(HistogramCtrl, DrawingAreaIsTheClientRectangle) {
    Drawn d;
    EXPECT_EQ(d.ctrl->image().size(), QSize(kWidth, kHeight));
    EXPECT_NE(d.ctrl->frameShadow(), QFrame::Plain);
}

TEST(HistogramCtrl, NoCountsDrawEveryCurveOnTheBottomEdge) {
    Drawn d;
    d.ctrl->Redraw();
    const QImage& image = d.ctrl->image();
    // The bottom row is skipped because the empty curves lie there.
    for (int y = 0; y < kHeight - 1; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(image.pixel(x, y), CHistogramCtrl::kBackground) << x << "," << y;
}

TEST(HistogramCtrl, EnlargeTwoDoublesTheHeights) {
    Drawn d;
    const int g = 65536 / kWidth;  // 180 values per column
    // Red: 100 samples in column 10, 50 in column 20; green 25 in column 30.
    for (int i = 0; i < 100; ++i)
        d.ctrl->AddSample(0, static_cast<uint16_t>(10 * g));
    // Offset 5 is below g (180), so these samples still fall in column 20.
    for (int i = 0; i < 50; ++i)
        d.ctrl->AddSample(0, static_cast<uint16_t>(20 * g + 5));
    for (int i = 0; i < 25; ++i)
        d.ctrl->AddSample(1, static_cast<uint16_t>(30 * g));
    d.ctrl->Redraw();
    const int red20 = d.heightAt(20, kRed);
    const int green30 = d.heightAt(30, kGreen);
    EXPECT_EQ(d.heightAt(10, kRed), kHeight);  // the largest bucket reaches the top
    // 50 samples against the largest bucket's 100 gives half the height, about 100 pixels.
    EXPECT_NEAR(red20, kHeight / 2, 1);
    EXPECT_NEAR(green30, kHeight / 4, 1);

    d.ctrl->SetEnlarge(2.0);
    d.ctrl->Redraw();
    EXPECT_NEAR(d.heightAt(20, kRed), 2 * red20, 1);
    EXPECT_NEAR(d.heightAt(30, kGreen), 2 * green30, 1);
}

TEST(HistogramCtrl, PaintingWithoutRedrawKeepsTheOldCurves) {
    Drawn d;
    for (int i = 0; i < 10; ++i)
        d.ctrl->AddSample(2, 1000);
    d.ctrl->Redraw();
    const QImage before = d.ctrl->image().copy();
    d.ctrl->Clear();
    for (int i = 0; i < 10; ++i)
        d.ctrl->AddSample(0, 30000);
    // Curves are computed only in Redraw, so this paint is expected to show the image made before
    // Clear.
    d.ctrl->repaint();
    EXPECT_EQ(d.ctrl->image(), before);
    // The window shows the image inside its edge.
    const QImage shown = d.ctrl->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int edge = d.ctrl->frameWidth();
    // The control paints its image offset by the frame edge.
    EXPECT_EQ(shown.copy(edge, edge, kWidth, kHeight), before);
}

}  // namespace
