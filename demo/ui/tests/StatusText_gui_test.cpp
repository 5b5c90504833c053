// A word in the status bar goes with the document it is about: it leaves when that document
// closes (Close All included) or another document becomes active, and a word left from before
// does not stand beside a message box that comes up later.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMdiArea>
#include <QMessageBox>

#include "demo/rawscan/RawScanSave.h"
#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/ModalDialogs.h"
#include "platform/kit/KitImage.h"

namespace fs = std::filesystem;

namespace {

const QString kNothingToDetect = "no infrared half: nothing to detect";

class StatusTextTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    synthetic::ScanFiles writeScan(int number, bool withInfrared) {
        vis_ = synthetic::Picture(64, 48, 3, 6000);
        ir_ = synthetic::Picture(64, 48, 1, 12000);
        return synthetic::writeScan({app_.folder(), "Roll", number, 1000, false, &vis_,
                                     withInfrared ? &ir_ : nullptr, &ir_});
    }
    // Opens the scan, its Defaults dialog cancelled.
    CDemoDoc* openScan(const synthetic::ScanFiles& files) {
        app_.modals().queue(ModalAnswers::click("cancel"));
        return app_.open(files.descriptor);
    }
    void activate(CDemoDoc* doc) {
        app_.frame().mdiArea()->setActiveSubWindow(viewOf(doc)->GetParentFrame());
        pumpEvents(20);
    }
    std::string pane() { return app_.frame().paneText(0).toStdString(); }
    void save(const char* name) {
        EXPECT_TRUE(app_.frame().grab().save(
            QString::fromStdString((artefactsFolder() / name).string())));
    }

    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

TEST_F(StatusTextTest, NothingToDetectGoesWithItsScan) {
    CDemoDoc* lone = openScan(writeScan(1, false));
    CDemoDoc* paired = openScan(writeScan(2, true));
    ASSERT_NE(lone, nullptr);
    ASSERT_NE(paired, nullptr);
    ASSERT_EQ(lone->linkedDoc, nullptr);

    activate(lone);
    app_.run(lone, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    ASSERT_EQ(pane(), kNothingToDetect.toStdString());
    // The partner of a pair is the same scan: its word stays there. Another scan is not.
    activate(paired);
    EXPECT_EQ(pane(), "") << "beside a scan that has its infrared half";
    save("status_text_other_scan_active.png");

    activate(lone);
    app_.run(lone, ID_NBX_INPAINT);
    ASSERT_EQ(pane(), kNothingToDetect.toStdString());
    app_.frame().runCommand(nullptr, ID_WINDOW_CLOSEALL);
    pumpEvents(50);
    ASSERT_TRUE(app_.documents().empty());
    EXPECT_EQ(pane(), "") << "after Close All";
    save("status_text_after_close_all.png");
}

// The pointer readout is the picture's: it leaves with the picture and when another picture
// becomes active; it stays while another window of the same picture, or a raw scan's partner,
// becomes active.
TEST_F(StatusTextTest, ThePointerReadoutGoesWithItsPicture) {
    auto openPicture = [&](const std::string& name) {
        const fs::path path = app_.folder() / name;
        EXPECT_TRUE(makeTestImage(40, 30)->Save(path.string().c_str(), KIT_FORMAT_BMP));
        return app_.open(path);
    };
    auto hover = [&](CDemoDoc* doc) {
        activate(doc);
        sendMouse(viewOf(doc), QEvent::MouseMove, QPoint(7, 13), Qt::NoButton, Qt::NoButton);
        pumpEvents();
        return pane();
    };
    CDemoDoc* a = openPicture("a.bmp");
    CDemoDoc* b = openPicture("b.bmp");
    ASSERT_TRUE(a && b);
    const std::string readout = "x: 7 y: 13  idx: 0  RGBA: (7, 13, 7, 0)";
    EXPECT_EQ(hover(a), readout);
    app_.frame().runCommand(viewOf(a), ID_WINDOW_NEW);
    pumpEvents(50);
    ASSERT_NE(app_.frame().mdiArea()->activeSubWindow(), viewOf(a)->GetParentFrame());
    EXPECT_EQ(pane(), readout) << "a second window of the same picture became active";
    activate(b);
    EXPECT_EQ(pane(), "") << "another picture became active";

    EXPECT_EQ(hover(b), readout);
    CDemoDoc* infrared = openScan(writeScan(3, true));
    ASSERT_NE(infrared, nullptr);
    EXPECT_EQ(hover(infrared).substr(0, 11), "x: 7 y: 13 ");
    activate(infrared->linkedDoc);
    EXPECT_EQ(pane().substr(0, 11), "x: 7 y: 13 ") << "the other half of the same scan";

    EXPECT_EQ(hover(a), readout);
    app_.frame().runCommand(nullptr, ID_WINDOW_CLOSEALL);
    pumpEvents(50);
    ASSERT_TRUE(app_.documents().empty());
    EXPECT_EQ(pane(), "") << "the readout of a closed picture";
}

// At the end of a roll Load Next says that there is no next scan, once the saved scan has
// closed and another window has come forward; a message box about something else that comes up
// later does not stand beside that word.
TEST_F(StatusTextTest, NoNextScanDoesNotStandBesideALaterMessageBox) {
    const fs::path picture = app_.folder() / "p.bmp";
    ASSERT_TRUE(makeTestImage(40, 30)->Save(picture.string().c_str(), KIT_FORMAT_BMP));
    ASSERT_NE(app_.open(picture), nullptr);
    const synthetic::ScanFiles files = writeScan(4, true);
    CDemoDoc* infrared = openScan(files);
    ASSERT_NE(infrared, nullptr);
    app_.modals().queue(saveTiffAnswer(kNbxSaveImage | kNbxCloseCurrent | kNbxLoadNext));
    app_.frame().runCommand(viewOf(infrared), ID_NBX_SAVE_TIFF48);
    ASSERT_TRUE(waitUntil([&] { return app_.documents().size() == 1u; }, 60000));
    pumpEvents(100);
    ASSERT_EQ(pane(), "No next scan: Roll5.nbx does not exist");
    save("status_text_no_next_scan.png");

    QString besideTheBox = "(no box)";
    QString boxText;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        besideTheBox = app_.frame().paneText(0);
        boxText = box->text();
        EXPECT_TRUE(saveWithDialog(app_.frame(), *box, "status_text_beside_error_box.png"));
        box->button(QMessageBox::Ok)->click();
    });
    // A descriptor whose scan folder is missing: an error box.
    const fs::path missing = app_.folder() / "Missing7.nbx";
    synthetic::writeFile(missing, "x");
    app_.app().OpenDocumentFile(QString::fromStdString(missing.string()));
    pumpEvents(50);
    EXPECT_TRUE(boxText.contains("Missing7")) << boxText.toStdString();
    EXPECT_EQ(besideTheBox.toStdString(), "");
}

// A scan saved in the background takes back only its own word when the save ends: the word of
// the picture the user turned to meanwhile stays.
TEST_F(StatusTextTest, TheEndOfABackgroundSaveLeavesAnotherDocumentsWord) {
    const fs::path path = app_.folder() / "p.bmp";
    ASSERT_TRUE(makeTestImage(40, 30)->Save(path.string().c_str(), KIT_FORMAT_BMP));
    CDemoDoc* picture = app_.open(path);
    const synthetic::ScanFiles files = writeScan(5, true);
    CDemoDoc* infrared = openScan(files);
    ASSERT_TRUE(picture && infrared);
    app_.modals().queue(saveTiffAnswer(kNbxSaveImage));
    app_.frame().runCommand(viewOf(infrared), ID_NBX_SAVE_TIFF48);
    ASSERT_TRUE(infrared->IsBusy()) << "the file is written on the worker";
    EXPECT_EQ(pane(), "Saving 48-bits Tiff...");
    // Before the save has ended: no turn of the event loop.
    app_.frame().mdiArea()->setActiveSubWindow(viewOf(picture)->GetParentFrame());
    sendMouse(viewOf(picture), QEvent::MouseMove, QPoint(7, 13), Qt::NoButton, Qt::NoButton);
    const std::string readout = "x: 7 y: 13  idx: 0  RGBA: (7, 13, 7, 0)";
    ASSERT_EQ(pane(), readout);
    ASSERT_TRUE(waitUntil([&] { return !infrared->IsBusy(); }, 60000));
    pumpEvents(150);
    ASSERT_TRUE(fs::exists(files.folder.string() + ".tif")) << "the save ended";
    EXPECT_EQ(pane(), readout);
    save("status_text_after_background_save.png");
}

}  // namespace
