// The view draws from the kit's own pixels. A large picture opened through the decode helper is
// held once, by its document's image: the way from the decode to the first paint converts only
// the part of the picture in the window, and so does the repaint after a command. What the
// view shows is what the whole picture converted to one Qt picture and drawn by Qt shows: the
// same pixels 1:1, and close to them at the other zooms, smooth and not, stretched too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/framework/KitQImage.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

QString shot(const std::string& name) {
    return QString::fromStdString((artefactsFolder() / name).string());
}

QImage grabView(CDemoView* view) {
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The view's drawing as it was when it held the whole image as one Qt picture: kitToQImage of
// the image, reduced by halves (Qt's area average) for smooth drawing far below 1:1, drawn by
// Qt with the zoom over the hatched background.
QImage wholePictureDrawing(const KitImage& image, QSize window, QPoint scroll, float zoom,
                           bool smooth, bool stretch) {
    const QImage picture = kitToQImage(image);
    QImage out(window, QImage::Format_RGB32);
    QPainter painter(&out);
    const QRect clip(QPoint(), window);
    painter.fillRect(clip, Qt::white);
    painter.setBrushOrigin(QPoint(-(scroll.x() % 8), -(scroll.y() % 8)));
    painter.fillRect(clip, QBrush(QColor(191, 191, 191), Qt::DiagCrossPattern));
    const QRect target = stretch ? clip
                                 : QRect(-scroll.x(), -scroll.y(), int(zoom * float(picture.width())),
                                         int(zoom * float(picture.height())));
    const QRect visible = target.intersected(clip);
    if (!stretch && zoom == 1.0f) {
        painter.drawImage(visible.topLeft(), picture, visible.translated(scroll));
        return out;
    }
    QImage source = picture;
    while (smooth && target.width() * 2 <= source.width() &&
           target.height() * 2 <= source.height() && source.width() >= 2 && source.height() >= 2)
        source = source.scaled(source.width() / 2, source.height() / 2, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    const double sx = double(target.width()) / source.width();
    const double sy = double(target.height()) / source.height();
    painter.setClipRect(visible);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(QRectF(target.left(), target.top(), source.width() * sx, source.height() * sy),
                      source);
    return out;
}

struct Difference {
    double mean = 0;      // mean of the largest channel difference of each pixel
    double farShare = 0;  // share of pixels whose largest channel difference is above 24
};

Difference differenceOf(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size())
        return {255, 1};
    long far = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))});
            sum += most;
            far += most > 24;
        }
    const double pixels = double(a.width()) * a.height();
    return {sum / pixels, double(far) / pixels};
}

// Pictures of every kind the kit holds, with detail in every pixel (a smooth ramp under a
// pattern that changes from pixel to pixel).
std::unique_ptr<KitImage> kindOfPicture(const std::string& kind, int w, int h) {
    auto image = std::make_unique<KitImage>();
    const uint32_t bpp = kind.rfind("rgb", 0) == 0 ? 24 : kind == "indexed4" ? 4 : kind == "bilevel" ? 1 : 8;
    image->Create(uint32_t(w), uint32_t(h), bpp);
    if (kind == "indexed8" || kind == "indexed4" || kind == "palette_alpha") {
        for (int i = 0; i < (bpp == 4 ? 16 : 256); ++i)
            image->SetPaletteColor(uint8_t(i), uint8_t(i * 37), uint8_t(255 - i * 11),
                                   uint8_t(i * 5), uint8_t(i * 3));
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = (x + 2 * y) / 3 + ((x * 7 + y * 13) % 29);
            if (bpp == 24)
                image->SetPixelColor(x, y, KitRGBQuad{uint8_t(v), uint8_t(x * 255 / w),
                                                      uint8_t((x ^ y) & 0xff), 0});
            else if (bpp == 1)
                image->SetPixelIndex(x, y, uint8_t(((x / 3) ^ (y / 2)) & 1));
            else
                image->SetPixelIndex(x, y, uint8_t(bpp == 4 ? v % 16 : v & 0xff));
        }
    if (kind == "rgb_alpha") {
        image->AlphaCreate();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->AlphaSet(x, y, uint8_t((x * 5 + y) & 0xff));
        image->AlphaSetMax(200);
    } else if (kind == "rgb_keyed") {
        image->SetTransIndex(0);
        image->SetTransColor(image->GetPixelColor(10, 10, false));
    } else if (kind == "palette_alpha") {
        image->AlphaPaletteEnable(true);
        image->SetTransIndex(7);
    } else if (kind == "indexed8") {
        image->SetTransIndex(40);
    }
    return image;
}

class ViewDrawsKitPixelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.frame().resize(900, 700);
        pumpEvents();
    }
    // Shows the document at `zoom` (smooth or not, stretched or not) in a window of about
    // 260 x 200 picture pixels scrolled to `scroll` where it can; returns the scroll it took.
    QPoint showAt(CDemoDoc* doc, float zoom, bool smooth, bool stretch, QPoint scroll) {
        CDemoView* view = viewOf(doc);
        doc->zoom = zoom;
        doc->smoothDisplay = smooth;
        doc->stretchMode = stretch;
        doc->Refresh(HINT_NEW_IMAGE);
        view->GetParentFrame()->resize(300, 240);
        pumpEvents();
        view->setScrollPosition(scroll);
        pumpEvents();
        return view->scrollPosition();
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

// 1:1 every kind of picture shows exactly the pixels it showed as one whole Qt picture,
// scrolled or not, and after scroll steps that move the part drawn before over.
TEST_F(ViewDrawsKitPixelsTest, AtZoomOneEveryKindOfPictureShowsTheSamePixels) {
    for (const char* kind : {"rgb", "grey8", "indexed8", "indexed4", "bilevel", "palette_alpha",
                             "rgb_alpha", "rgb_keyed"}) {
        CDemoDoc* doc = app_.adopt(kindOfPicture(kind, 1333, 951));
        CDemoView* view = viewOf(doc);
        const auto expectSame = [&](const char* when) {
            const QImage drawn = grabView(view);
            const QPoint scroll = view->scrollPosition();
            EXPECT_TRUE(drawn == wholePictureDrawing(*doc->image, drawn.size(), scroll, 1.0f,
                                                     false, false))
                << kind << " " << when << " at " << scroll.x() << "," << scroll.y();
            return drawn;
        };
        for (const QPoint wanted : {QPoint(0, 0), QPoint(5000, 5000), QPoint(37, 21)}) {
            showAt(doc, 1.0f, false, false, wanted);
            expectSame("shown");
        }
        expectSame("shown").save(shot(std::string("view_kind_") + kind + ".png"));
        for (const QPoint step : {QPoint(5, 3), QPoint(260, 0), QPoint(0, 190), QPoint(-40, -30),
                                  QPoint(900, 700)}) {
            view->setScrollPosition(view->scrollPosition() + step);
            pumpEvents();
            expectSame("after a scroll step");
        }
        doc->OnCloseDocument();
        pumpEvents();
    }
}

// At the other zooms the view shows nearly what Qt drew from the whole picture: without
// smoothing each screen pixel takes the image pixel under its centre (a neighbour's where Qt's
// rounding falls the other way), with smoothing the same area averages and filter.
TEST_F(ViewDrawsKitPixelsTest, AtOtherZoomsThePicturesMatchClosely) {
    struct Case {
        const char* kind;
        float zoom;
        bool smooth;
        bool stretch;
    };
    const Case cases[] = {
        {"rgb", 0.0625f, false, false}, {"rgb", 0.0625f, true, false},
        {"rgb", 0.25f, true, false},    {"rgb", 0.5f, false, false},
        {"rgb", 0.5f, true, false},     {"rgb", 0.75f, true, false},
        {"rgb", 1.5f, false, false},    {"rgb", 2.0f, false, false},
        {"rgb", 3.0f, true, false},     {"rgb", 16.0f, false, false},
        {"rgb", 16.0f, true, false},    {"rgb", 1.0f, true, true},
        {"rgb", 1.0f, false, true},     {"grey8", 0.125f, true, false},
        {"indexed4", 0.25f, true, false}, {"rgb_alpha", 0.25f, true, false},
        {"rgb_alpha", 2.0f, true, false}, {"palette_alpha", 0.5f, true, false},
    };
    for (const Case& c : cases) {
        CDemoDoc* doc = app_.adopt(kindOfPicture(c.kind, 1200, 900));
        const QPoint scroll = showAt(doc, c.zoom, c.smooth, c.stretch, QPoint(29, 17));
        CDemoView* view = viewOf(doc);
        const QImage drawn = grabView(view);
        const QImage whole =
            wholePictureDrawing(*doc->image, drawn.size(), scroll, c.zoom, c.smooth, c.stretch);
        const Difference d = differenceOf(drawn, whole);
        const std::string name = std::string(c.kind) + "_" + std::to_string(int(c.zoom * 10000)) +
                                 (c.smooth ? "_smooth" : "") + (c.stretch ? "_stretched" : "");
        std::cout << name << ": mean difference " << d.mean << ", " << 100 * d.farShare
                  << " % of the pixels off by more than 24\n";
        EXPECT_LT(d.mean, 2.0) << name;
        EXPECT_LT(d.farShare, 0.02) << name;
        drawn.save(shot("view_zoom_" + name + ".png"));
        whole.save(shot("view_zoom_" + name + "_whole.png"));
        // A scroll step shows the part drawn before and the part newly in the window alike.
        view->setScrollPosition(scroll + QPoint(50, 40));
        pumpEvents();
        const QPoint stepped = view->scrollPosition();
        const Difference s = differenceOf(grabView(view), wholePictureDrawing(*doc->image, drawn.size(), stepped, c.zoom, c.smooth, c.stretch));
        EXPECT_LT(s.mean, 2.0) << name << " scrolled";
        EXPECT_LT(s.farShare, 0.02) << name << " scrolled";
        doc->OnCloseDocument();
        pumpEvents();
    }
}

// Without smoothing at the zooms where each image pixel covers whole screen pixels or a steady
// pattern of them, the view shows exactly what Qt drew from the whole picture, scrolled a little
// and scrolled to the far right and bottom edge.
TEST_F(ViewDrawsKitPixelsTest, UnsmoothedAtOneAndAHalfTwoAndThreeThePicturesAreTheSame) {
    for (const char* kind : {"rgb", "indexed8"}) {
        CDemoDoc* doc = app_.adopt(kindOfPicture(kind, 401, 297));
        CDemoView* view = viewOf(doc);
        for (const float zoom : {1.5f, 2.0f, 3.0f})
            for (const QPoint wanted : {QPoint(29, 17), QPoint(100000, 100000)}) {
                const QPoint scroll = showAt(doc, zoom, false, false, wanted);
                const QImage drawn = grabView(view);
                const QImage whole =
                    wholePictureDrawing(*doc->image, drawn.size(), scroll, zoom, false, false);
                const Difference d = differenceOf(drawn, whole);
                EXPECT_TRUE(drawn == whole)
                    << kind << " at zoom " << zoom << " scrolled to " << scroll.x() << ","
                    << scroll.y() << ": mean difference " << d.mean;
                if (wanted.x() > 1000) {
                    EXPECT_GT(scroll.x(), 0);
                    EXPECT_GT(scroll.y(), 0);
                    if (zoom == 3.0f)
                        drawn.save(shot(std::string("view_edge_zoom3_") + kind + ".png"));
                }
            }
        doc->OnCloseDocument();
        pumpEvents();
    }
}

// A picture far larger than the window, opened as a user opens it: from the decode helper's
// end to the first paint the program touches fewer pages than the picture has, and takes less
// than half as much memory again as the picture itself; the view holds the window's part of it. After a command the same holds
// and the window shows the result.
TEST_F(ViewDrawsKitPixelsTest, ALargePictureIsHeldOnceAndDrawnOnlyWhereItShows) {
    synthetic::TempFolder temp("demo_view_large_picture_test");
    const fs::path path = temp.path() / "large.pgm";
    constexpr int kWidth = 8000, kHeight = 6000;
    {
        KitImage grey;
        grey.Create(kWidth, kHeight, 8);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = grey.GetBits(uint32_t(kHeight - 1 - y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = uint8_t((x ^ y) + y / 64);
        }
        ASSERT_TRUE(grey.Save(path.c_str(), KIT_FORMAT_PNM)) << grey.GetLastError();
    }
    const long pictureKiB = long(kWidth) * kHeight / 1024;
    const long picturePages = long(kWidth) * kHeight / long(::sysconf(_SC_PAGESIZE));
    pumpEvents(50);
    const long residentBefore = residentKiB();
    const long faultsBefore = minorFaultsSoFar();
    CDemoDoc* doc = app_.open(path);
    ASSERT_NE(doc, nullptr) << dialogs_.messageTexts().join("; ").toStdString();
    CDemoView* view = viewOf(doc);
    view->viewport()->repaint();
    const long faults = minorFaultsSoFar() - faultsBefore;
    const long added = residentKiB() - residentBefore;
    std::cout << "opening an " << kWidth << " x " << kHeight << " grey picture (" << picturePages
              << " pages, " << pictureKiB << " KiB): " << faults << " minor faults, "
              << added << " KiB more resident memory at the first paint\n";

    ASSERT_EQ(view->imageSize(), QSize(kWidth, kHeight));
    const QSize window = view->viewport()->size();
    const auto pixelsOf = [](QSize s) { return int64_t(s.width()) * s.height(); };
    EXPECT_LE(pixelsOf(view->picture().size()), 4 * pixelsOf(window))
        << "the view holds a picture of " << view->picture().width() << " x "
        << view->picture().height() << " for a window of " << window.width() << " x "
        << window.height();
    EXPECT_LT(faults, picturePages) << "the way to the first paint went over the whole picture";
    EXPECT_LT(added, pictureKiB * 3 / 2) << "the picture is held more than once";
    const QImage opened = grabView(view);
    opened.save(shot("view_large_opened.png"));
    EXPECT_EQ(opened.pixel(5, 3), qRgb(6, 6, 6));
    EXPECT_EQ(opened.pixel(100, 200), qRgb((100 ^ 200) + 3, (100 ^ 200) + 3, (100 ^ 200) + 3));

    app_.run(doc, ID_IMAGE_NEGATIVE);
    EXPECT_LE(pixelsOf(view->picture().size()), 4 * pixelsOf(window));
    const QImage negative = grabView(view);
    EXPECT_EQ(negative.pixel(5, 3), qRgb(249, 249, 249));

    // Far out and smooth, the whole picture is averaged once into its small size on screen.
    showAt(doc, 0.0625f, true, false, QPoint());
    EXPECT_EQ(view->picture().size(), QSize(kWidth / 16, kHeight / 16));
    grabView(view).save(shot("view_large_sixteenth_smooth.png"));
    showAt(doc, 4.0f, false, false, QPoint(4000, 3000));
    EXPECT_LE(pixelsOf(view->picture().size()), 4 * pixelsOf(view->viewport()->size()));
    grabView(view).save(shot("view_large_zoom4.png"));
}

// A command that changes the image's size ends on its worker; the window repaints the result a
// moment later. A paint in that moment (a scroll to a part not drawn yet) and a paint after an
// edit on the interface thread that has not told the view yet never read the changed image
// with the size the view took before: they draw what the view has, and the result shows once
// the view is told.
TEST_F(ViewDrawsKitPixelsTest, APaintBeforeTheViewTakesAResizedImageDoesNotReadIt) {
    CDemoDoc* doc = app_.adopt(kindOfPicture("rgb", 3000, 3000));
    CDemoView* view = viewOf(doc);
    showAt(doc, 1.0f, false, false, QPoint());
    ASSERT_TRUE(doc->StartImageCommand(ID_IMAGE_RESAMPLE, {40, 30, 0, 0, 0}));
    ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }, 20000));
    ASSERT_EQ(doc->image->GetWidth(), 40u);
    view->setScrollPosition(QPoint(2500, 2500));
    view->viewport()->repaint();
    pumpEvents(300);
    EXPECT_EQ(view->imageSize(), QSize(40, 30));
    view->viewport()->repaint();
    const QImage resampled = grabView(view);
    EXPECT_TRUE(resampled == wholePictureDrawing(*doc->image, resampled.size(),
                                                 view->scrollPosition(), 1.0f, false, false));

    // Cut down in place on this thread, with no word to the view yet.
    showAt(doc, 1.0f, false, false, QPoint());
    ASSERT_EQ(view->imageSize(), QSize(40, 30));
    ASSERT_TRUE(doc->image->Crop(0, 0, 40, 2));
    view->GetParentFrame()->resize(320, 260);
    view->viewport()->repaint();
    doc->TouchImage();
    doc->Refresh(HINT_NEW_IMAGE);
    pumpEvents();
    EXPECT_EQ(view->imageSize(),
              QSize(int(doc->image->GetWidth()), int(doc->image->GetHeight())));
    grabView(view).save(shot("view_after_resize_in_place.png"));
    doc->OnCloseDocument();
    pumpEvents();
}

}  // namespace
