/*
 * Drives CDemoView with synthetic mouse events and screen grabs, and checks what it draws, how
 * client points map to image pixels, and how its tools build selections. Every test starts from a
 * 200 by 150 test image in a 180 by 140 frame, so the view scrolls even at zoom 1. Selection
 * checks go through the kit's own SelectionIsInside, which counts rows from the bottom, so the
 * selected helper turns top-down rows into kit rows. The last test checks kitToQImage, which turns
 * kit images into QImages, on its own.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/framework/KitQImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

class DemoViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test image's pixel (x, y) has red x, green y and blue 7, which the drawing and
        // readout checks rely on.
        doc_ = app_.adopt(makeTestImage(200, 150));
        view_ = viewOf(doc_);
        ASSERT_NE(view_, nullptr);
        view_->GetParentFrame()->resize(180, 140);
        pumpEvents();
    }
    // Applies a zoom as a new image and lays the frame out again at the usual size before the view
    // is grabbed or measured.
    void zoomTo(float zoom) {
        doc_->zoom = zoom;
        doc_->Refresh(HINT_NEW_IMAGE);
        view_->GetParentFrame()->resize(180, 140);
        pumpEvents();
    }
    void press(QPoint p, int mods = 0) {
        sendMouse(view_, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
    }
    void drag(QPoint p, int mods = 0) {
        sendMouse(view_, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    void release(QPoint p, int mods = 0) {
        sendMouse(view_, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    // Kit rows count from the bottom.
    bool selected(int x, int yTopDown) {
        // With 150 rows, a top-down row 15 is kit row 150 - 15 - 1 = 134.
        return doc_->image->SelectionIsInside(x, int(doc_->image->GetHeight()) - yTopDown - 1);
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    CDemoDoc* doc_ = nullptr;
    CDemoView* view_ = nullptr;
};

TEST_F(DemoViewTest, ZoomTwoDrawsTwoByTwoBlocks) {
    // At zoom 2 each image pixel (x, y) fills the screen block from (2x, 2y) to (2x + 1, 2y + 1),
    // and the 20 by 20 pixel corner is checked block by block.
    zoomTo(2);
    const QImage shot = view_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shot.width(), 40);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QRgb expected = qRgb(x, y, 7);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(shot.pixel(2 * x + dx, 2 * y + dy), expected) << x << "," << y;
        }
}

TEST_F(DemoViewTest, SmoothZoomedOutDrawingAveragesFineDetail) {
    auto stripes = std::make_unique<KitImage>();
    // One-pixel columns alternating black and white; at 1/8 zoom each screen pixel covers 8
    // columns, 4 black and 4 white.
    stripes->Create(256, 128, 24);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t v = x % 2 ? 255 : 0;
            stripes->SetPixelColor(x, y, KitRGBQuad{v, v, v, 0});
        }
    doc_->SetImage(std::move(stripes));
    for (int smooth : {0, 1}) {
        doc_->smoothDisplay = smooth;
        zoomTo(0.125f);
        const QImage shot =
            view_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int x = 2; x < 30; x += 3) {
            const int grey = qRed(shot.pixel(x, 8));
            // Smoothed drawing averages those 8 columns to about 128; unsmoothed drawing shows a
            // single column, so only 0 or 255 may appear.
            if (smooth)
                EXPECT_NEAR(grey, 128, 3) << x;
            else
                EXPECT_TRUE(grey == 0 || grey == 255) << x << ": " << grey;
        }
    }
}

TEST_F(DemoViewTest, ZoomOneShowsTheHatchBesideTheImage) {
    // A 400 by 300 frame leaves room past the image's 200 columns at zoom 1.
    view_->GetParentFrame()->resize(400, 300);
    pumpEvents();
    const QImage shot = view_->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(shot.width(), 220);
    EXPECT_EQ(shot.pixel(10, 20), qRgb(10, 20, 7));
    bool hatch = false;
    // Columns 205 to 214 lie outside the image, where the hatch grey of 191 must show at least
    // once.
    for (int x = 205; x < 215; ++x)
        hatch |= shot.pixel(x, 10) == qRgb(191, 191, 191);
    EXPECT_TRUE(hatch);
}

TEST_F(DemoViewTest, ReadoutAtZoomTwoWithScrolling) {
    zoomTo(2);
    view_->setScrollPosition(QPoint(10, 20));
    ASSERT_EQ(view_->scrollPosition(), QPoint(10, 20));
    // Client (5, 7) plus scroll (10, 20) is (15, 27) on screen, and halving at zoom 2 gives image
    // pixel (7, 13), whose colour is red 7, green 13, blue 7.
    EXPECT_EQ(view_->readoutAt(QPoint(5, 7)), "x: 7 y: 13  idx: 0  RGBA: (7, 13, 7, 0)");
    // Points outside the image read as a single space.
    EXPECT_EQ(view_->readoutAt(QPoint(1000, 7)), " ");
    EXPECT_EQ(view_->readoutAt(QPoint(-30, 7)), " ");
    // A plain mouse move writes the same readout into status pane 0.
    sendMouse(view_, QEvent::MouseMove, QPoint(5, 7), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(app_.frame().paneText(0), "x: 7 y: 13  idx: 0  RGBA: (7, 13, 7, 0)");
}

TEST_F(DemoViewTest, StretchedReadoutScalesByImageOverClientSizeWhateverTheZoom) {
    zoomTo(2);
    // Stretch mode 1 maps the whole client area onto the image, so zoom 2 does not affect the
    // mapping.
    doc_->stretchMode = 1;
    doc_->Refresh(HINT_REDRAW);
    pumpEvents();
    const QSize client = view_->viewport()->size();
    ASSERT_GT(client.width(), 20);
    for (const QPoint p : {QPoint(0, 0), QPoint(client.width() / 2, client.height() / 3),
                           QPoint(client.width() - 1, client.height() - 1)}) {
        // Each client coordinate is scaled by image size over client size and truncated: x by 200
        // / width and y by 150 / height.
        const QPoint expected(int(p.x() * 200.0 / client.width()),
                              int(p.y() * 150.0 / client.height()));
        EXPECT_EQ(view_->clientToImage(p), expected) << p.x() << "," << p.y();
    }
}

TEST_F(DemoViewTest, ShiftRectangleBecomesAKitSelectionInBottomUpRows) {
    doc_->tool = 1;
    // Shift with tool 1 draws a rectangle from the press point to the last drag point, here (10,
    // 10) to (50, 40).
    press(QPoint(10, 10), Qt::ShiftModifier);
    drag(QPoint(10, 10), Qt::ShiftModifier);
    drag(QPoint(30, 20), Qt::ShiftModifier);
    drag(QPoint(50, 40), Qt::ShiftModifier);
    release(QPoint(50, 40), Qt::ShiftModifier);
    // The rectangle is held as five points: four corners and a closing point.
    ASSERT_EQ(doc_->selectionPointCount, 5);
    EXPECT_TRUE(doc_->rotatableSelection);
    ASSERT_TRUE(doc_->image->SelectionIsValid());
    EXPECT_TRUE(selected(20, 15));
    EXPECT_TRUE(selected(45, 35));
    EXPECT_FALSE(selected(5, 15));
    EXPECT_FALSE(selected(20, 45));
    EXPECT_TRUE(view_->selectionTimerActive());
}

TEST_F(DemoViewTest, RightDragsRotateAndMoveTheRectangle) {
    doc_->tool = 1;
    press(QPoint(10, 10), Qt::ShiftModifier);
    drag(QPoint(10, 10), Qt::ShiftModifier);
    drag(QPoint(50, 40), Qt::ShiftModifier);
    release(QPoint(50, 40), Qt::ShiftModifier);
    ASSERT_EQ(doc_->selectionPointCount, 5);
    // A quarter turn about the centre (30, 25).
    sendMouse(view_, QEvent::MouseButtonPress, QPoint(60, 25), Qt::RightButton, Qt::RightButton);
    sendMouse(view_, QEvent::MouseMove, QPoint(30, 55), Qt::NoButton, Qt::RightButton);
    sendMouse(view_, QEvent::MouseButtonRelease, QPoint(30, 55), Qt::RightButton, Qt::NoButton);
    EXPECT_NEAR(doc_->selectionPoints[0].x, 45, 1);
    EXPECT_NEAR(doc_->selectionPoints[0].y, 5, 1);
    EXPECT_NEAR(doc_->selectionPoints[2].x, 15, 1);
    EXPECT_NEAR(doc_->selectionPoints[2].y, 45, 1);
    // With Ctrl the polygon moves by the pointer's way.
    const KitPoint before = doc_->selectionPoints[2];
    sendMouse(view_, QEvent::MouseButtonPress, QPoint(100, 100), Qt::RightButton, Qt::RightButton,
              Qt::ControlModifier);
    sendMouse(view_, QEvent::MouseMove, QPoint(105, 103), Qt::NoButton, Qt::RightButton,
              Qt::ControlModifier);
    // A Ctrl drag of (5, 3) moves every point by (5, 3) without rotating.
    EXPECT_EQ(doc_->selectionPoints[2].x, before.x + 5);
    EXPECT_EQ(doc_->selectionPoints[2].y, before.y + 3);
}

TEST_F(DemoViewTest, FreehandSelectionStopsGrowingAt7998Points) {
    doc_->tool = 1;
    press(QPoint(10, 10));
    // 8100 drag moves would add 8100 points, but the freehand polygon stops at 7998.
    for (int i = 0; i < 8100; ++i)
        drag(QPoint(10 + i % 100, 10 + (i / 100) % 100));
    EXPECT_EQ(doc_->selectionPointCount, 7998);
    release(QPoint(10, 10));
    // Releasing adds one closing point equal to the first, even at the limit, giving 7999.
    EXPECT_EQ(doc_->selectionPointCount, 7999);
    EXPECT_EQ(doc_->selectionPoints[7998].x, doc_->selectionPoints[0].x);
    EXPECT_EQ(doc_->selectionPoints[7998].y, doc_->selectionPoints[0].y);
}

TEST_F(DemoViewTest, FewerThanThreePointsDeleteTheSelection) {
    doc_->image->SelectionCreate();
    // An existing selection is set up first so that its removal can be seen.
    doc_->image->SelectionAddRect(KitRect{0, 100, 100, 0});
    doc_->tool = 1;
    // A press and two drags leave too few points to make a polygon, and the old selection is
    // deleted.
    press(QPoint(10, 10));
    drag(QPoint(11, 10));
    drag(QPoint(12, 10));
    release(QPoint(12, 10));
    EXPECT_FALSE(doc_->image->SelectionIsValid());
}

TEST_F(DemoViewTest, TrackerRectangleBecomesTheSelection) {
    doc_->tool = 4;
    press(QPoint(10, 10));
    drag(QPoint(40, 30));
    release(QPoint(40, 30));
    // The tracker's rectangle stops one pixel short of the release point: pressing at (10, 10) and
    // releasing at (40, 30) gives a right and bottom edge of 39 and 29.
    EXPECT_EQ(view_->tracker().rect(), QRect(QPoint(10, 10), QPoint(39, 29)));
    ASSERT_TRUE(doc_->image->SelectionIsValid());
    EXPECT_TRUE(selected(20, 20));
    EXPECT_FALSE(selected(45, 20));
    EXPECT_FALSE(selected(20, 5));
}

TEST_F(DemoViewTest, PickingWithTheZoomToolDoesNotZoom) {
    doc_->tool = 2;
    // Tool 2 is the zoom tool, and the Set Transparency command switches it to picking instead of
    // zooming.
    app_.frame().runCommand(view_, ID_IMAGE_SETTRANSPARENCY);
    ASSERT_EQ(doc_->pickingTransparency, 1);
    press(QPoint(12, 3));
    release(QPoint(12, 3));
    pumpEvents(50);
    EXPECT_EQ(doc_->zoom, 1.0f);
    EXPECT_EQ(doc_->pickingTransparency, 0);
    // The click at (12, 3) picks that pixel's colour (red 12, green 3, blue 7) as the transparent
    // colour and index 0, saves one undo state and leaves pick mode.
    EXPECT_EQ(doc_->image->GetTransIndex(), 0);
    EXPECT_EQ(doc_->image->GetTransColor(), (KitRGBQuad{7, 3, 12, 0}));
    EXPECT_EQ(doc_->undoLevel, 1);
    // Without pick mode a click zooms in, a right click zooms out.
    press(QPoint(12, 3));
    pumpEvents(20);
    EXPECT_EQ(doc_->zoom, 1.5f);
    sendMouse(view_, QEvent::MouseButtonPress, QPoint(12, 3), Qt::RightButton, Qt::RightButton);
    pumpEvents(20);
    EXPECT_EQ(doc_->zoom, 1.0f);
}

TEST_F(DemoViewTest, PrintRectangleFollowsTheImageDpi) {
    KitImage image;
    image.Create(60, 30, 24);
    image.SetXDPI(300);
    image.SetYDPI(300);
    // At 300 dpi on a 1200 dpi printer each image pixel takes 4 printer dots: 60 by 30 becomes 240
    // by 120, placed at (100, 100).
    EXPECT_EQ(CDemoView::printRect(1200, 1200, image), QRect(100, 100, 240, 120));
    image.SetXDPI(0);  // counts as 96
    image.SetYDPI(0);
    // With both DPIs at 0, 96 dpi is used: the 96 dpi x axis keeps 60, and the 192 dpi y axis
    // doubles 30 to 60.
    EXPECT_EQ(CDemoView::printRect(96, 192, image), QRect(100, 100, 60, 60));
    KitImage tiny;
    tiny.Create(2, 2, 24);
    tiny.SetXDPI(600);
    tiny.SetYDPI(600);
    // Two pixels at 600 dpi on a 300 dpi printer come to a single dot, a size that must not turn
    // negative.
    const QRect r = CDemoView::printRect(300, 300, tiny);
    EXPECT_GE(r.width(), 0) << "a small image is never mirrored";
}

TEST(KitQImage, ThePictureShowsTheAlphaEveryReaderSees) {
    // An alpha plane scaled by the image's opacity.
    KitImage rgb;
    rgb.Create(2, 1, 24);
    ASSERT_TRUE(rgb.AlphaCreate());
    rgb.AlphaSet(0, 0, 200);
    rgb.AlphaSet(1, 0, 255);
    // The alpha plane is scaled by 128 / 255: 200 becomes 100 and 255 becomes 128.
    rgb.AlphaSetMax(128);
    QImage picture = kitToQImage(rgb);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 100);
    EXPECT_EQ(qAlpha(picture.pixel(1, 0)), 128);

    // The palette's own alphas, when the image uses them; the transparent index stays clear.
    KitImage indexed;
    indexed.Create(3, 1, 8);
    indexed.SetPaletteColor(1, 30, 20, 10, 64);
    indexed.SetPaletteColor(2, 60, 50, 40, 255);
    indexed.SetPaletteColor(3, 90, 80, 70, 255);
    for (int x = 0; x < 3; ++x)
        indexed.SetPixelIndex(x, 0, uint8_t(x + 1));
    // Index 3 is the transparent one, so it shows alpha 0 despite its palette alpha of 255.
    indexed.SetTransIndex(3);
    indexed.AlphaPaletteEnable(true);
    picture = kitToQImage(indexed);
    EXPECT_EQ(picture.pixel(0, 0), qRgba(30, 20, 10, 64));
    EXPECT_EQ(qAlpha(picture.pixel(1, 0)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(2, 0)), 0);
    // With palette alpha switched off, the 64 stored for index 1 is ignored and the pixel shows as
    // fully opaque.
    indexed.AlphaPaletteEnable(false);
    EXPECT_EQ(qAlpha(kitToQImage(indexed).pixel(0, 0)), 255);
}

}  // namespace
