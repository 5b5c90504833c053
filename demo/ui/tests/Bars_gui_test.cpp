// The MDI background and the floating histogram bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QPainter>
#include <cmath>
#include "platform/ui/IconButton.h"

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/app/CMdiBackgroundWnd.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/app/DlgHistogramBar.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace {

// Each test gets its own temporary folder, passed to DemoTestApp, and a ScriptedDialogs that lives
// as long as the test.
class BarsTest : public ::testing::Test {
  protected:
    synthetic::TempFolder temp_{"demo_bars_test"};
    ScriptedDialogs dialogs_;
};

// Canvas size for render(); the tests derive the base line as kHeight - 10 (row 180) and the
// drawing range as kHeight - 50 (140 rows), so a full-height spike tops out at row 40.
constexpr int kWidth = 280;
constexpr int kHeight = 190;

// Paints the document's histogram onto a fresh white canvas so tests can probe pixel colours;
// paintHistogram may also count the histogram, so calling render changes doc->histogramMax.
QImage render(DlgHistogramBar* bar, CDemoDoc* doc) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    bar->paintHistogram(painter, image.rect(), doc);
    return image;
}

// The topmost row of column x drawn in `colour`, or -1.
int topOf(const QImage& image, int x, QColor colour) {
    // Scans from the top down, so the first match is the highest pixel of that colour, which is
    // the top of a spike.
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == colour)
            return y;
    return -1;
}

bool anyPixel(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// A 24-bit picture of one colour; `other` pixels of the first rows get `second`.
std::unique_ptr<KitImage> picture(QColor colour, int other = 0, QColor second = QColor()) {
    auto image = std::make_unique<KitImage>();
    image->Create(8, 8, 24);
    for (int i = 0; i < 64; ++i) {
        const QColor c = i < other ? second : colour;
        image->SetPixelColor(
            i % 8, i / 8, KitRGBQuad{uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 0});
    }
    return image;
}

const QColor kRed(222, 0, 0), kGreen(0, 222, 0), kBlue(0, 0, 222), kGrey(64, 64, 64);

}  // namespace

// All 64 pixels share one value per channel, so each channel has a single bin of 64, which equals
// histogramMax and must reach row 40; a channel's value v is drawn in column 10 + v.
TEST_F(BarsTest, AUniformPictureDrawsOneSpikePerChannel) {
    DemoTestApp app(temp_.path());
    DlgHistogramBar* bar = app.frame().histogramBar();
    ASSERT_NE(bar, nullptr);
    CDemoDoc* doc = app.adopt(picture(QColor(30, 120, 200)));
    ASSERT_EQ(doc->histogramMax, 0) << "the bar is hidden: nothing counted yet";

    const QImage first = render(bar, doc);
    EXPECT_EQ(doc->histogramMax, 64) << "counted on the first paint";
    EXPECT_FALSE(anyPixel(first, kRed)) << "the first paint only counts";

    const QImage image = render(bar, doc);
    const int baseLine = kHeight - 10;
    EXPECT_EQ(topOf(image, 10 + 30, kRed), 40);
    EXPECT_EQ(topOf(image, 10 + 120, kGreen), 40);
    EXPECT_EQ(topOf(image, 10 + 200, kBlue), 40);
    // Column 60 holds no counts in any channel, so only the base line is drawn there, and its
    // colour shows which channel was painted last: grey while it is on, blue once grey is off.
    EXPECT_EQ(image.pixelColor(60, baseLine), kGrey) << "grey is drawn last on the base line";
    EXPECT_EQ(image.pixelColor(60, baseLine - 1), Qt::white);

    // Toggles take effect at once.
    bar->channelButton(3)->setChecked(false);
    // Index 3 of channels() is grey, matching channelButton(3); the order is red, green, blue,
    // grey.
    EXPECT_EQ(bar->channels(), (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_EQ(render(bar, doc).pixelColor(60, baseLine), kBlue);
    bar->channelButton(0)->setChecked(false);
    EXPECT_FALSE(anyPixel(render(bar, doc), kRed));
}

// On the log scale a bin of count n rises log10(n + 1) / log10(max + 1) of the range, so the
// 16-pixel bin at red 90 rises about 140 * 1.23 / 1.81, roughly 95 rows; on the linear scale it
// rises 16 * 140 / 64 = 35 rows, to row 145.
TEST_F(BarsTest, LogSwitchesTheScale) {
    DemoTestApp app(temp_.path());
    DlgHistogramBar* bar = app.frame().histogramBar();
    // 48 pixels of red 30 and 16 of red 90.
    CDemoDoc* doc = app.adopt(picture(QColor(30, 0, 0), 16, QColor(90, 0, 0)));
    render(bar, doc);
    ASSERT_EQ(doc->histogramMax, 64);  // green and blue are 0 everywhere
    const int y0 = kHeight - 10;
    const int range = kHeight - 50;
    ASSERT_TRUE(bar->logBox()->isChecked());
    const float logScale = float(range) / float(std::log10(65.0));
    EXPECT_EQ(topOf(render(bar, doc), 10 + 90, kRed),
              int(float(y0) - float(std::log10(17.0)) * logScale));
    bar->logBox()->setChecked(false);
    EXPECT_EQ(bar->logarithmic(), 0);
    const float linearScale = float(range) / 64.0f;
    EXPECT_EQ(topOf(render(bar, doc), 10 + 90, kRed), int(float(y0) - 16.0f * linearScale));
}

// Unlike the first test, where a hidden bar left histogramMax at 0 until a paint, showing the bar
// makes adopt count the new image at once; updateCommands is what brings the menu check in line
// with the bar's visibility.
TEST_F(BarsTest, TheViewCountsNewImagesWhileTheBarIsShown) {
    DemoTestApp app(temp_.path());
    CMainFrame& frame = app.frame();
    DlgHistogramBar* bar = frame.histogramBar();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(bar->isFloating());
    EXPECT_EQ(bar->allowedAreas(), Qt::NoDockWidgetArea);
    frame.runCommand(nullptr, ID_VIEW_HISTOGRAM);
    EXPECT_TRUE(bar->isVisible());
    frame.updateCommands();
    EXPECT_TRUE(frame.action(ID_VIEW_HISTOGRAM)->isChecked());
    CDemoDoc* doc = app.adopt(picture(QColor(5, 6, 7)));
    EXPECT_EQ(doc->histogramMax, 64) << "counted with the new image";
    frame.runCommand(nullptr, ID_VIEW_HISTOGRAM);
    frame.updateCommands();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(frame.action(ID_VIEW_HISTOGRAM)->isChecked());
}

// Passing an empty QByteArray leaves the area with no tile, so it paints the plain desktop colour
// plus a caption anchored to the bottom-right corner; the scan reaches 20 pixels left of the
// caption rectangle and expects both dark and light pixels there.
TEST_F(BarsTest, BackgroundWithoutPictureIsPlainWithTheCaption) {
    CMdiBackgroundWnd area(nullptr, QByteArray());
    area.resize(400, 300);
    EXPECT_TRUE(area.tile().isNull());
    EXPECT_EQ(area.captionText(), "demo ");
    area.show();
    const QImage shot = area.viewport()->grab().toImage();
    shot.save(QString::fromStdString((artefactsFolder() / "demo_background_plain.png").string()));
    const QSize size = area.viewport()->size();
    const QRect caption = area.captionRect(size);
    EXPECT_EQ(caption.right(), size.width() - 1);
    EXPECT_EQ(caption.bottom(), size.height() - 1);
    EXPECT_EQ(shot.pixelColor(5, 5), CMdiBackgroundWnd::kDesktopColour);
    EXPECT_EQ(shot.pixelColor(caption.left() - 30, caption.top() - 5),
              CMdiBackgroundWnd::kDesktopColour);
    int black = 0, white = 0;
    for (int y = caption.top(); y <= caption.bottom(); ++y)
        for (int x = std::max(0, caption.left() - 20); x <= caption.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            black += c.red() < 60 && c.green() < 60 && c.blue() < 60;
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    EXPECT_GT(black, 0) << "the shadow";
    EXPECT_GT(white, 0) << "the highlight and face";
}

// Three tiles plus 40 pixels each way keeps every probe, and its copy one tile to the right or
// below, inside the viewport, so the equalities prove the tile repeats.
TEST_F(BarsTest, BackgroundTilesTheTintedPicture) {
    CMdiBackgroundWnd area(nullptr);
    ASSERT_FALSE(area.tile().isNull());
    const QSize tile = area.tile().size();
    area.resize(tile.width() * 3 + 40, tile.height() * 3 + 40);
    const QImage shot = area.viewport()->grab().toImage();
    for (QPoint p : {QPoint(3, 4), QPoint(tile.width() / 2, tile.height() / 3)}) {
        EXPECT_EQ(shot.pixelColor(p), area.tile().pixelColor(p));
        EXPECT_EQ(shot.pixelColor(p + QPoint(tile.width(), 0)), shot.pixelColor(p));
        EXPECT_EQ(shot.pixelColor(p + QPoint(0, tile.height())), shot.pixelColor(p));
    }
    // The tint keeps the workspace colour's hue and saturation (saturation at most 100).
    const KitRGBQuad hsl =
        KitImage::RGBtoHSL(KitRGBQuad{uint8_t(CMdiBackgroundWnd::workspaceColour().blue()),
                                      uint8_t(CMdiBackgroundWnd::workspaceColour().green()),
                                      uint8_t(CMdiBackgroundWnd::workspaceColour().red()), 0});
    const QColor c = area.tile().pixelColor(3, 4);
    const KitRGBQuad tinted =
        KitImage::RGBtoHSL(KitRGBQuad{uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 0});
    // RGBtoHSL returns saturation in the green field, so this compares the tint's saturation with
    // the workspace colour's, capped at 100, allowing for 3 of rounding.
    EXPECT_NEAR(tinted.green, std::min<int>(hsl.green, 100), 3);
}

// The floating bar is its own window and does not show in the frame's grab, so its grab is painted
// onto the shot near the top-right corner; red in the bar shows the histogram of the adopted image
// was counted and drawn.
TEST_F(BarsTest, ScreenshotOfTheMainWindowWithBackgroundAndBar) {
    DemoTestApp app(temp_.path());
    CMainFrame& frame = app.frame();
    frame.resize(900, 640);
    frame.runCommand(nullptr, ID_VIEW_HISTOGRAM);
    CDemoDoc* doc = app.adopt(makeTestImage(200, 150));
    ASSERT_NE(doc, nullptr);
    pumpEvents(50);
    QImage shot = frame.grab().toImage();
    const QImage barShot = frame.histogramBar()->grab().toImage();
    {
        QPainter painter(&shot);
        painter.drawImage(QPoint(shot.width() - barShot.width() - 20, 80), barShot);
    }
    const auto path = artefactsFolder() / "demo_background_histogram.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(path.string())));
    EXPECT_TRUE(anyPixel(barShot, kRed));
}
