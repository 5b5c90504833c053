/*
 * Drives the whole demo application through DemoTestApp on a temporary folder: the demo.ini
 * profile it reads at start and writes at shutDown, window placement, documents built from
 * resources or an array, printing, the command line and drops, the recent-file list, Close All
 * prompts, window arrangement and the zoom keys. Each test builds its own DemoTestApp on the
 * fixture's folder, while the fixture's ScriptedDialogs records message boxes and answers them
 * from a queue. Tests that check persistence call shutDown, then read demo.ini from disk or build
 * a second DemoTestApp on the same folder. TearDown removes the folder after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QUrl>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/dialogs/DlgAbout.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "platform/ui/IconButton.h"
#include "platform/ui/IniProfile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// folder_ is initialised from temp_, so temp_ must stay declared before it.
class DemoAppTest : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder_); }
    // Loads a fresh profile from disk on every call, so it shows what the last shutDown wrote
    // rather than any copy kept in memory.
    IniProfile profileOnDisk() {
        IniProfile profile(folder_ / "demo.ini");
        profile.load();
        return profile;
    }
    synthetic::TempFolder temp_{"demo_app_test"};
    fs::path folder_ = temp_.path();
    ScriptedDialogs dialogs_;
};

// With no demo.ini present, every value checked comes from the defaults; the start also opens no
// document, and pane 5 stays empty.
TEST_F(DemoAppTest, AnEmptyProfileGivesTheDefaults) {
    DemoTestApp app(folder_);
    const tagKitTextInfo& text = app.app().textInfo;
    EXPECT_STREQ(text.lfont.lfFaceName, "Arial");
    EXPECT_STREQ(text.text, "Text") << "the kit's defaults under the profile's";
    EXPECT_EQ(text.lfont.lfCharSet, 238);
    EXPECT_EQ(text.fcolor, rgbWord(255, 255, 160));
    EXPECT_EQ(text.bcolor, rgbWord(32, 96, 0));
    EXPECT_EQ(text.opaque, 1);
    EXPECT_EQ(text.b_opacity, 0.0f);
    EXPECT_EQ(text.b_round, 25);
    EXPECT_EQ(app.app().jpegQuality, 90);
    EXPECT_FALSE(app.frame().isMaximized());
    EXPECT_TRUE(app.documents().empty()) << "no empty document at start";
    EXPECT_EQ(app.frame().paneText(5), "") << "lock-key panes stay empty";
}

// The first app lives in its own scope, so it is shut down and destroyed before the file is read;
// opacity 0.29 is stored as the integer 29 and read back as 0.29, while opaque set to 0 is not
// written and returns as 1 at the next start.
TEST_F(DemoAppTest, TextToolAndJpegQualitySurviveARestartButOpaqueIsNotWritten) {
    {
        DemoTestApp app(folder_);
        app.app().textInfo.b_round = 7;
        app.app().textInfo.b_opacity = 0.29f;
        std::strcpy(app.app().textInfo.lfont.lfFaceName, "DejaVu Sans");
        app.app().textInfo.opaque = 0;
        app.app().jpegQuality = 55;
        app.shutDown();
    }
    EXPECT_EQ(profileOnDisk().getInt("TextTool", "opacity", -1), 29);
    EXPECT_FALSE(profileOnDisk().hasKey("TextTool", "opaque"));
    DemoTestApp again(folder_);
    EXPECT_EQ(again.app().textInfo.b_round, 7);
    EXPECT_FLOAT_EQ(again.app().textInfo.b_opacity, 0.29f);
    EXPECT_STREQ(again.app().textInfo.lfont.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(again.app().textInfo.opaque, 1);
    EXPECT_EQ(again.app().jpegQuality, 55);
}

// The profile is seeded with left 10, top 20, right 510 and bottom 420; after maximising, shutDown
// writes maximized=1 but keeps left 10 and right 510, and the next start opens maximised.
TEST_F(DemoAppTest, ClosedMaximisedStoresOnlyMaximized) {
    {
        IniProfile profile(folder_ / "demo.ini");
        profile.setText("[Screen]\nleft=10\ntop=20\nright=510\nbottom=420\n");
        ASSERT_TRUE(profile.save());
    }
    DemoTestApp app(folder_);
    EXPECT_EQ(app.frame().pos(), QPoint(10, 20));
    app.frame().showMaximized();
    pumpEvents();
    ASSERT_TRUE(app.frame().isMaximized());
    app.shutDown();
    IniProfile profile = profileOnDisk();
    EXPECT_EQ(profile.getInt("Screen", "maximized", -1), 1);
    EXPECT_EQ(profile.getInt("Screen", "left", -1), 10);
    EXPECT_EQ(profile.getInt("Screen", "right", -1), 510);
    DemoTestApp again(folder_);
    EXPECT_TRUE(again.frame().isMaximized());
}

// The frame is moved 500 pixels past the screen's right edge and the stored left edge is the
// screen width less 100: on a 1920-wide screen that is a move to 2420 and a stored 1820, with
// maximized written as 0.
TEST_F(DemoAppTest, ALeftEdgeBeyondTheScreenIsClamped) {
    DemoTestApp app(folder_);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    app.frame().move(screen.width() + 500, 30);
    pumpEvents();
    app.shutDown();
    EXPECT_EQ(profileOnDisk().getInt("Screen", "left", -1), screen.width() - 100);
    EXPECT_EQ(profileOnDisk().getInt("Screen", "maximized", -1), 0);
}

// The six resource commands run with no view, and the titles are numbered 1 to 6 in command order
// without any message box being shown.
TEST_F(DemoAppTest, ResourceDocumentsAreNumberedInTurn) {
    DemoTestApp app(folder_);
    app.frame().runCommand(nullptr, ID_IMAGE_LOAD_BITMAP_RESOURCE);
    app.frame().runCommand(nullptr, ID_IMAGE_LOAD_PNG_RESOURCE);
    app.frame().runCommand(nullptr, ID_IMAGE_LOAD_ICON_RESOURCE);
    app.frame().runCommand(nullptr, ID_IMAGE_LOAD_GIF_RESOURCE);
    app.frame().runCommand(nullptr, ID_IMAGE_LOAD_JPEG_RESOURCE);
    app.frame().runCommand(nullptr, ID_IMAGE_LOAD_TIF_RESOURCE);
    EXPECT_TRUE(dialogs_.messages().empty());
    for (const char* title :
         {"BITMAP Resource Image 1", "PNG Resource Image 2", "Icon Resource Image 3",
          "GIF Resource Image 4", "JPEG Resource Image 5", "TIF Resource Image 6"}) {
        CDemoDoc* doc = app.findByTitle(title);
        ASSERT_NE(doc, nullptr) << title;
        EXPECT_TRUE(doc->HasImage());
    }
    // With exactly these six documents open, the next number is one past their count, 7.
    EXPECT_EQ(app.app().m_nextImageNumber, int(app.documents().size()) + 1);
    EXPECT_TRUE(app.findByTitle("PNG Resource Image 2")->image->AlphaIsValid());
}

// The expected pixel is computed from column p and line l: for p=0, l=0, c=128, r=128 and h=0, so
// blue is (255-256)&0xff = 255, green 127, red 256&0xff = 0, and alpha 128.
TEST_F(DemoAppTest, CreateFromArrayBuildsTheTestPattern) {
    DemoTestApp app(folder_);
    app.frame().runCommand(nullptr, ID_IMAGE_CREATE_FROM_ARRAY);
    CDemoDoc* doc = app.findByTitle("CreateFromArray Image 1");
    ASSERT_NE(doc, nullptr);
    const KitImage& image = *doc->image;
    ASSERT_EQ(image.GetWidth(), 256u);
    ASSERT_EQ(image.GetHeight(), 256u);
    for (int l : {0, 1, 100, 255})
        for (int p : {0, 3, 128, 255}) {
            // Integer division truncates: p=3 gives c = 32384/256 = 126.
            const int c = (32768 - 128 * p) / 256, r = (32768 - 128 * l) / 256, h = l / 2;
            const KitRGBQuad px = image.GetPixelColor(p, l, false);  // line 0 is the bottom row
            EXPECT_EQ(px.blue, (255 - (r + c)) & 0xff) << l << "," << p;
            EXPECT_EQ(px.green, (255 - (c + h)) & 0xff);
            EXPECT_EQ(px.red, (r + c) & 0xff);
            EXPECT_EQ(image.AlphaGet(p, l), (c + h) & 0xff);
        }
}

// A 60x30 picture at 300 dpi printed at 1200 dpi scales by 1200/300 = 4 to 240x120 device units,
// placed at (100,100); the PDF must exist and be larger than 500 bytes.
TEST_F(DemoAppTest, APrintAt1200DpiOfA300DpiImageIsFourTimesItsSize) {
    DemoTestApp app(folder_);
    auto image = makeTestImage(60, 30);
    image->SetXDPI(300);
    image->SetYDPI(300);
    CDemoDoc* doc = app.adopt(std::move(image));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(1200);
    const fs::path pdf = artefactsFolder() / "demo_print_1200dpi.pdf";
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    EXPECT_EQ(CDemoView::printRect(printer.logicalDpiX(), printer.logicalDpiY(), *doc->image),
              QRect(100, 100, 240, 120));
    viewOf(doc)->printTo(printer);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 500u);
}

TEST_F(DemoAppTest, TheCommandLineIsOnePathAndDropsTakeLocalFilesOnly) {
    auto image = makeTestImage(9, 9);
    const fs::path spaced = folder_ / "two words.bmp";
    ASSERT_TRUE(image->Save(spaced.c_str(), KIT_FORMAT_BMP));
    // The command line is split as "…/two" and "words.bmp", yet one document named "two words.bmp"
    // opens, so the arguments are taken as a single path.
    DemoTestApp app(folder_, {QString::fromStdString((folder_ / "two").string()), "words.bmp"});
    ASSERT_EQ(app.documents().size(), 1u);
    EXPECT_EQ(app.documents()[0]->GetTitle(), "two words.bmp");

    // Of the two dropped URLs only the local file opens, raising the count from 1 to 2; on failure
    // the recorded message texts are printed.
    app.frame().openDroppedFiles({QUrl::fromLocalFile(QString::fromStdString(spaced.string())),
                                  QUrl("http://example.invalid/x.bmp")});
    pumpEvents();
    EXPECT_EQ(app.documents().size(), 2u) << dialogs_.messageTexts().join("|").toStdString();
}

TEST_F(DemoAppTest, ARelativePathOpensAndIsRememberedAsAFullPath) {
    auto image = makeTestImage(9, 9);
    const fs::path file = folder_ / "relative.bmp";
    ASSERT_TRUE(image->Save(file.c_str(), KIT_FORMAT_BMP));
    const fs::path before = fs::current_path();
    // The working folder is changed only while the app starts and resolves the relative argument,
    // then restored right away.
    fs::current_path(folder_);
    DemoTestApp app(folder_, {"relative.bmp"});
    fs::current_path(before);
    ASSERT_TRUE(app.waitForOpens());  // a file joins the list once it is shown
    ASSERT_EQ(app.documents().size(), 1u);
    const QString full = QDir::cleanPath(QString::fromStdString(file.string()));
    // Both the document path and the first recent-file entry are the cleaned absolute path, not
    // the relative argument.
    EXPECT_EQ(app.documents()[0]->GetPathName(), full);
    ASSERT_FALSE(app.app().recentFiles.entries().empty());
    EXPECT_EQ(QString::fromStdString(app.app().recentFiles.entries()[0]), full)
        << "the recent-file list opens it from any folder";
}

TEST_F(DemoAppTest, CloseAllClosesEveryDocumentAskingOnlyAboutModifiedOnes) {
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.adopt(makeTestImage(5, 5));
    // Negative modifies the first document; the wait for its worker and the extra event pumping
    // let that change settle before the second, unmodified document is adopted.
    app.frame().runCommand(viewOf(doc), ID_IMAGE_NEGATIVE);
    ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }));
    pumpEvents(150);
    app.adopt(makeTestImage(5, 5));
    // One No is queued for the single expected prompt about "Test 1", the title of the first
    // adopted document, so it closes without saving.
    dialogs_.queueAnswer(DialogAnswer::No);
    app.frame().runCommand(nullptr, ID_WINDOW_CLOSEALL);
    pumpEvents();
    EXPECT_TRUE(app.documents().empty());
    ASSERT_EQ(dialogs_.messages().size(), 1u) << "only the modified document is asked about";
    EXPECT_EQ(dialogs_.messages()[0].text, "Save changes to Test 1?");
}

// Cut has no handler and stays disabled, Save is enabled although the document has no file, the
// Move tool starts checked, and New Window adds a second view to the same document.
TEST_F(DemoAppTest, CommandsWithoutHandlerAreDisabledAndNewWindowAddsAView) {
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.adopt(makeTestImage(5, 5));
    app.frame().updateCommands();
    EXPECT_FALSE(app.frame().action(ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(app.frame().action(ID_FILE_SAVE)->isEnabled()) << "Save as it has no file";
    EXPECT_TRUE(app.frame().action(ID_FILE_SAVE_AS)->isEnabled());
    EXPECT_TRUE(app.frame().action(ID_TOOLS_MOVE)->isChecked());
    app.frame().runCommand(viewOf(doc), ID_WINDOW_NEW);
    pumpEvents();
    EXPECT_EQ(doc->views().size(), 2u);
    EXPECT_EQ(app.documents().size(), 1u);
}

TEST_F(DemoAppTest, ScreenshotOfTheMainWindowWithARawPair) {
    // The visible picture is a 320x220 pair of ramps with a 20-pixel checkerboard of 6000 and 8000
    // in channel 2, since 20 * 1 * 100 adds 2000 on odd squares.
    synthetic::Picture visible(320, 220, 3), infrared(320, 220, 1, 12000);
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 320; ++x) {
            visible.at(x, y, 0) = uint16_t(40 * x);
            visible.at(x, y, 1) = uint16_t(60 * y);
            visible.at(x, y, 2) = uint16_t(6000 + 20 * ((x / 20 + y / 20) % 2) * 100);
            // Pixels whose squared distance from (150,100) is below 200, a disc of radius about
            // 14, are set to 3000 in the infrared picture.
            if ((x - 150) * (x - 150) + (y - 100) * (y - 100) < 200)
                infrared.at(x, y) = 3000;
        }
    const auto files =
        synthetic::writeScan({folder_, "Roll_", 1, 1000, false, &visible, &infrared, &infrared});
    DemoTestApp app(folder_, {QString::fromStdString(files.descriptor.string())});
    app.frame().resize(1000, 700);
    pumpEvents();
    // The pair opens on the worker.
    ASSERT_TRUE(waitUntil([&] {
        // The pair opens on the worker, so the test waits for both documents and for the first to
        // finish opening.
        return app.documents().size() == 2u && !app.documents()[0]->IsOpening();
    }));
    pumpEvents(50);
    // As the pair opens: each window fitted to its picture.
    app.frame().grab().save(QString::fromStdString(
        (artefactsFolder() / "demo_main_window_raw_pair_opened.png").string()));
    // Tiling and a command refresh come before the second screenshot, so the toolbars match the
    // tiled windows.
    app.frame().mdiArea()->tileSubWindows();
    pumpEvents(50);
    app.frame().updateCommands();
    const fs::path shot = artefactsFolder() / "demo_main_window_raw_pair.png";
    ASSERT_TRUE(app.frame().grab().save(QString::fromStdString(shot.string())));
}

}  // namespace

namespace {

TEST_F(DemoAppTest, TheAboutBoxHasAnIconOkButton) {
    DemoTestApp app(folder_);
    DlgAbout dialog(&app.frame());
    EXPECT_EQ(dialog.windowTitle(), "About demo");
    // The About dialog's OK button is found by its object name and must be an IconButton carrying
    // a non-null icon.
    auto* ok = dialog.findChild<IconButton*>("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->icon().isNull()) << "icon 155";
}

TEST_F(DemoAppTest, FullScreenTogglesAndEscapeInAViewLeavesIt) {
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.adopt(makeTestImage(5, 5));
    app.frame().runCommand(nullptr, ID_VIEW_FULLSCREEN);
    EXPECT_TRUE(app.frame().isFullScreenMode());
    app.frame().updateCommands();
    EXPECT_TRUE(app.frame().action(ID_VIEW_FULLSCREEN)->isChecked());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape is sent straight to the view rather than through the frame, and that alone must leave
    // full screen.
    QCoreApplication::sendEvent(viewOf(doc), &escape);
    pumpEvents(20);
    EXPECT_FALSE(app.frame().isFullScreenMode());
}

}  // namespace

namespace {

TEST_F(DemoAppTest, OpenedFilesJoinTheRecentFileList) {
    auto image = makeTestImage(4, 4);
    const fs::path a = folder_ / "a.bmp", b = folder_ / "b.bmp";
    ASSERT_TRUE(image->Save(a.c_str(), KIT_FORMAT_BMP));
    ASSERT_TRUE(image->Save(b.c_str(), KIT_FORMAT_BMP));
    {
        DemoTestApp app(folder_);
        app.frame().updateCommands();
        // With an empty list the first slot reads "Recent File" and is disabled.
        EXPECT_EQ(app.frame().action(ID_FILE_MRU_FIRST)->text(), "Recent File");
        EXPECT_FALSE(app.frame().action(ID_FILE_MRU_FIRST)->isEnabled());
        app.open(a);
        app.open(b);
        // Opening a, b, a yields a first and b second, with no duplicate entry, and the third slot
        // is hidden.
        app.open(a);
        app.frame().updateCommands();
        EXPECT_EQ(app.frame().action(ID_FILE_MRU_FIRST)->text(),
                  "&1 " + QString::fromStdString(a.string()));
        EXPECT_EQ(app.frame().action(ID_FILE_MRU_FIRST + 1)->text(),
                  "&2 " + QString::fromStdString(b.string()));
        EXPECT_FALSE(app.frame().action(ID_FILE_MRU_FIRST + 2)->isVisible());
        // A path containing line breaks is not added, so the list stays at 2 entries and no text
        // can become extra profile lines.
        app.app().recentFiles.add((folder_ / "c\n[Screen]\nmaximized=1.bmp").string());
        EXPECT_EQ(app.app().recentFiles.entries().size(), 2u) << "one path a profile line";
        app.shutDown();
    }
    EXPECT_EQ(profileOnDisk().getString("Recent File List", "File1", ""), a.string());
    DemoTestApp again(folder_);
    // The second slot of the list restored from disk opens b.bmp.
    again.frame().runCommand(nullptr, ID_FILE_MRU_FIRST + 1);
    ASSERT_EQ(again.documents().size(), 1u);
    EXPECT_EQ(again.documents()[0]->GetTitle(), "b.bmp");
}

}  // namespace

namespace {

TEST_F(DemoAppTest, ArrangeIconsLinesUpMinimisedWindows) {
    DemoTestApp app(folder_);
    CDemoDoc* a = app.adopt(makeTestImage(50, 50));
    CDemoDoc* b = app.adopt(makeTestImage(50, 50));
    app.adopt(makeTestImage(50, 50));
    // Only two of the three frames are minimised, and Arrange must line up just those two.
    for (CDemoDoc* doc : {a, b})
        viewOf(doc)->GetParentFrame()->showMinimized();
    pumpEvents();
    app.frame().runCommand(nullptr, ID_WINDOW_ARRANGE);
    QWidget* fa = viewOf(a)->GetParentFrame();
    QWidget* fb = viewOf(b)->GetParentFrame();
    const int bottom = app.frame().mdiArea()->viewport()->height();
    // Both minimised frames end at the bottom of the workspace viewport, the first at x 0 and the
    // second right after it.
    EXPECT_EQ(fa->geometry().bottom() + 1, bottom);
    EXPECT_EQ(fb->geometry().bottom() + 1, bottom);
    EXPECT_EQ(fa->x(), 0);
    EXPECT_EQ(fb->x(), fa->width());
}

TEST_F(DemoAppTest, KeypadKeysZoom) {
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.adopt(makeTestImage(50, 50));
    QAction* zoomIn = app.frame().action(ID_VIEW_ZOOMIN);
    EXPECT_TRUE(zoomIn->shortcuts().contains(QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)));
    EXPECT_TRUE(zoomIn->shortcuts().contains(QKeySequence(Qt::Key_Plus)));
    zoomIn->trigger();
    // One trigger from the starting zoom gives 1.5.
    EXPECT_EQ(doc->zoom, 1.5f);
}

// The keys the View menu shows ("+", "-", "/"), typed on the main keyboard or the numeric
// pad, zoom the active picture whether the picture or the workspace has the keyboard.
TEST_F(DemoAppTest, TheKeysTheViewMenuShowsZoom) {
    DemoTestApp app(folder_);
    CDemoDoc* doc = app.adopt(makeTestImage(50, 50));
    CMainFrame& frame = app.frame();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    struct Step {
        Qt::Key key;
        float zoom;  // after the key, from the zoom before it
    };
    // The steps start at zoom 1.0 and end on "/" at 1.0, so each of the four passes (two targets,
    // with and without the pad modifier) starts from the same zoom: 1.5, 2, 1.5, 1, 0.75, back to
    // 1, then 1.5 and 1 again.
    const Step steps[] = {{Qt::Key_Plus, 1.5f},  {Qt::Key_Plus, 2.0f},   {Qt::Key_Minus, 1.5f},
                          {Qt::Key_Minus, 1.0f}, {Qt::Key_Minus, 0.75f}, {Qt::Key_Slash, 1.0f},
                          {Qt::Key_Plus, 1.5f},  {Qt::Key_Slash, 1.0f}};
    QWidget* targets[] = {viewOf(doc), frame.mdiArea()};
    for (QWidget* target : targets) {
        for (Qt::KeyboardModifiers pad :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
            for (const Step& step : steps) {
                SCOPED_TRACE(QString("%1 key %2 on %3")
                                 .arg(pad ? "pad" : "main")
                                 .arg(QKeySequence(step.key).toString())
                                 .arg(target->metaObject()->className())
                                 .toStdString());
                // Focus and a command refresh before each key let the key reach the shortcuts the
                // way a user's key would.
                target->setFocus();
                frame.updateCommands();
                QTest::keyClick(target, step.key, pad);
                pumpEvents();
                EXPECT_EQ(doc->zoom, step.zoom);
            }
        }
    }
    // After the loops the zoom is 1.0, so one more Plus gives the 1.5 shown in the screenshot.
    QTest::keyClick(viewOf(doc), Qt::Key_Plus);
    pumpEvents(50);
    ASSERT_EQ(doc->zoom, 1.5f);
    // The zoomed picture under the View menu that names the keys.
    QMenu* view = nullptr;
    for (QAction* a : frame.menuBar()->actions())
        if (a->text() == "&View")
            view = a->menu();
    ASSERT_NE(view, nullptr);
    // The popup menu is its own window, so its grab is painted onto the frame's grab at the menu's
    // position mapped into frame coordinates; the painter ends in its own scope before the save.
    view->popup(frame.mapToGlobal(QPoint(60, 30)));
    pumpEvents(50);
    QPixmap shot = frame.grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(frame.mapFromGlobal(view->pos()), view->grab());
    }
    EXPECT_TRUE(
        shot.save(QString::fromStdString((artefactsFolder() / "demo_zoom_keys.png").string())));
    view->hide();
}

}  // namespace
