// "Save 48-bits Tiff...": its options dialog, the files it writes, the scan it deletes and the
// next scan it opens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <cstdio>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/rawscan/DlgNBXBatchConversion.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"
#include "demo/ui/rawscan/DlgNBXScratchDust.h"
#include "demo/rawscan/RawScanSave.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// Runs the tiffinfo tool on the file and returns what it prints, so the tests can search it for
// tag values.
std::string tiffinfo(const fs::path& path) {
    return commandOutput({"tiffinfo", path.string()});
}

// Defined first: the options are the program's, and the later tests change them.
TEST(NbxSaveDialog, TheFirstShowingTicksSaveImageCloseCurrentAndLoadNext) {
    // The options are static and live for the whole process, so this checks the value the program
    // starts with, before any later test stores its own choices.
    EXPECT_EQ(DlgNBXSaveTiff::options(), 25);
    DlgNBXSaveTiff dialog;
    EXPECT_TRUE(dialog.box(kNbxSaveImage)->isChecked());
    EXPECT_FALSE(dialog.box(kNbxSaveIrImage)->isChecked());
    EXPECT_FALSE(dialog.box(kNbxDeleteFiles)->isChecked());
    EXPECT_TRUE(dialog.box(kNbxCloseCurrent)->isChecked());
    EXPECT_TRUE(dialog.box(kNbxLoadNext)->isChecked());
    EXPECT_EQ(dialog.box(kNbxLoadNext)->text(), "Load Next");
    dialog.box(kNbxSaveIrImage)->setChecked(true);
    // A box was ticked, but rejecting the dialog does not store it.
    dialog.reject();
    EXPECT_EQ(DlgNBXSaveTiff::options(), 25) << "Cancel keeps the bits";
}

class NbxSaveTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    // The scan number becomes part of the names; writing scan n+1 beside scan n gives Load Next a
    // scan to open.
    synthetic::ScanFiles writeScan(int number) {
        vis_ = synthetic::Picture(48, 32, 3, 6000);
        ir_ = synthetic::Picture(48, 32, 1, 12000);
        return synthetic::writeScan(
            {app_.folder(), "Roll", number, 4000, false, &vis_, &ir_, &ir_});
    }

    // No answer is queued before the open; the pair is returned after a short event pump.
    CDemoDoc* openCancelled(const synthetic::ScanFiles& files) {
        CDemoDoc* doc = app_.open(files.descriptor);  // Defaults is cancelled
        pumpEvents(20);
        return doc;
    }

    // Runs Save 48-bits Tiff with `options` ticked in its dialog.
    void save(CDemoDoc* doc, int options) {
        // Queued before the command, because the dialog is modal and the command does not return
        // until it is answered.
        app_.modals().queue(saveTiffAnswer(options));
        app_.frame().runCommand(viewOf(doc), ID_NBX_SAVE_TIFF48);
        waitUntilIdle();
    }

    // The files are written on the worker, which may close its document when done; the next
    // scan opens on its own worker.
    void waitUntilIdle() {
        // Idle means that no open document is saving or opening. The save's own close and the next
        // scan's open both happen on workers, so counting documents without waiting would miss
        // them. A timeout is not reported here; the checks that follow show it.
        waitUntil(
            [this] {
                for (CDemoDoc* d : app_.documents())
                    if (d->IsBusy() || d->IsOpening())
                        return false;
                return true;
            },
            60000);
        pumpEvents(20);
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

TEST_F(NbxSaveTest, AFailedSaveKeepsScanAndDocumentsAndSaysWhy) {
    const auto files = writeScan(12);
    writeScan(13);
    // A directory already at the TIFF's path makes writing the TIFF fail.
    fs::create_directory(files.folder.string() + ".tif");
    CDemoDoc* infrared = openCancelled(files);
    ASSERT_NE(infrared, nullptr);
    save(infrared, kNbxSaveImage | kNbxDeleteFiles | kNbxCloseCurrent | kNbxLoadNext);
    // OK stored the ticked options even though the save then failed.
    EXPECT_EQ(DlgNBXSaveTiff::options(), 29);
    // The only message is the error, so no deletion question was asked after the failure.
    ASSERT_EQ(dialogs_.messages().size(), 1u) << "no deletion question";
    EXPECT_NE(dialogs_.messages()[0].text.indexOf(QString::fromStdString(files.folder.string())),
              -1)
        << dialogs_.messages()[0].text.toStdString();
    EXPECT_TRUE(fs::exists(files.visibleTxt));
    EXPECT_TRUE(fs::exists(files.descriptor));
    // Both halves of the pair stay open, and scan 13 was not opened.
    EXPECT_EQ(app_.documents().size(), 2u) << "nothing opened or closed";
}

TEST_F(NbxSaveTest, SaveDeleteLoadNextAndClose) {
    const auto files = writeScan(12);
    const auto next = writeScan(13);
    CDemoDoc* infrared = openCancelled(files);
    ASSERT_NE(infrared, nullptr);
    // Answers the deletion question with Yes.
    dialogs_.queueAnswer(DialogAnswer::Yes);
    save(infrared,
         kNbxSaveImage | kNbxSaveIrImage | kNbxDeleteFiles | kNbxCloseCurrent | kNbxLoadNext);
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].text,
              QString("Delete all from \n %1 \n ?").arg(QString::fromStdString(files.folder)));
    EXPECT_EQ(dialogs_.messages()[0].icon, MessageIcon::Error);
    // Yes removed the scan's folder and its descriptor, while the two TIFF files beside them
    // remain.
    EXPECT_FALSE(fs::exists(files.folder));
    EXPECT_FALSE(fs::exists(files.descriptor));
    const fs::path tiff = files.folder.string() + ".tif";
    ASSERT_TRUE(fs::exists(tiff));
    ASSERT_TRUE(fs::exists(files.folder.string() + "IR.tif"));
    const std::string info = tiffinfo(tiff);
    // Three samples of 16 bits make the 48 bits per pixel, and the resolution is the 4000 given to
    // writeScan.
    for (const char* needle : {"Image Width: 48 Image Length: 32", "Bits/Sample: 16",
                               "Samples/Pixel: 3", "Resolution: 4000, 4000 (unitless)"})
        EXPECT_NE(info.find(needle), std::string::npos) << needle << " in\n" << info;

    pumpEvents(20);
    const auto docs = app_.documents();
    // The current pair closed and the pair of scan 13 opened in its place.
    ASSERT_EQ(docs.size(), 2u) << "the next pair, the current one closed";
    EXPECT_TRUE(app_.findByTitle("IMAGE of " + QString::fromStdString(next.descriptor.string())));
}

TEST_F(NbxSaveTest, NoToTheQuestionKeepsTheScan) {
    const auto files = writeScan(12);
    CDemoDoc* infrared = openCancelled(files);
    ASSERT_NE(infrared, nullptr);
    dialogs_.queueAnswer(DialogAnswer::No);
    // Close Current is not ticked, so after No both documents stay open along with every file.
    save(infrared, kNbxSaveImage | kNbxDeleteFiles);
    EXPECT_TRUE(fs::exists(files.folder.string() + ".tif"));
    EXPECT_TRUE(fs::exists(files.visibleTxt));
    EXPECT_TRUE(fs::exists(files.descriptor));
    EXPECT_EQ(app_.documents().size(), 2u);
}

// Load Next on the last scan of a roll opens nothing and says so in the status bar, without a
// box; the scan is saved and closed as asked.
TEST_F(NbxSaveTest, AtTheEndOfARollLoadNextSaysThereIsNoNextScan) {
    // Scan 4 is the only scan written, so the next one, Roll5, does not exist.
    const auto files = writeScan(4);
    CDemoDoc* infrared = openCancelled(files);
    ASSERT_NE(infrared, nullptr);
    save(infrared, kNbxSaveImage | kNbxCloseCurrent | kNbxLoadNext);
    EXPECT_TRUE(dialogs_.messages().empty()) << dialogs_.messageTexts().join("|").toStdString();
    EXPECT_TRUE(fs::exists(files.folder.string() + ".tif"));
    EXPECT_TRUE(app_.documents().empty());
    const fs::path next = files.folder.parent_path() / "Roll5.nbx";
    EXPECT_EQ(app_.frame().paneText(0).toStdString(),
              "No next scan: Roll5.nbx does not exist");
    EXPECT_FALSE(fs::exists(next));
    // Load Next created neither a descriptor nor a folder for the missing scan.
    EXPECT_FALSE(fs::exists(next.parent_path() / "Roll5")) << "nothing written for it";
    EXPECT_TRUE(app_.frame().grab().save(
        QString::fromStdString((artefactsFolder() / "nbx_end_of_roll_status.png").string())));
}

}  // namespace

namespace {

// Screenshots of the raw-scan dialogs for a person to look at.
TEST(NbxDialogs, Screenshots) {
    const fs::path folder = artefactsFolder();
    fs::create_directories(folder);
    DlgNBXDefaults defaults(folder);
    DlgNBXScratchDust scratch(folder);
    // Earlier tests in this process changed the static options, so they are reset before this
    // dialog is built.
    DlgNBXSaveTiff::setOptions(kNbxSaveDefaultOptions);  // as the program first shows it
    DlgNBXSaveTiff save;
    DlgNBXBatchConversion batch;
    const std::pair<QDialog*, const char*> shots[] = {{&defaults, "nbx_defaults.png"},
                                                      {&scratch, "nbx_scratch_dust.png"},
                                                      {&save, "nbx_save_tiff.png"},
                                                      {&batch, "nbx_batch.png"}};
    // Each dialog is shown and its events pumped before grabbing, so the image holds painted
    // widgets.
    for (const auto& [dialog, name] : shots) {
        dialog->show();
        pumpEvents(20);
        EXPECT_TRUE(dialog->grab().save(QString::fromStdString((folder / name).string())));
        dialog->hide();
    }
    // The default field texts, read after every dialog has been shown.
    EXPECT_EQ(qobject_cast<QLineEdit*>(defaults.control(1054))->text(), "2.200000");
    EXPECT_EQ(qobject_cast<QLineEdit*>(defaults.control(1040))->text(), "-3");
    EXPECT_EQ(qobject_cast<QLineEdit*>(defaults.control(1047))->text(), "0");
    EXPECT_EQ(qobject_cast<QLineEdit*>(defaults.control(1016 + 4 * 5 + 3))->text(), "8");
}

}  // namespace

namespace {

// "Save IR Image" ticked for one scan is not carried to the next: its dialog starts unticked,
// and OK as shown writes no infrared file.
TEST_F(NbxSaveTest, SaveIrImageStartsUntickedForTheNextScan) {
    const auto files = writeScan(22);
    const auto next = writeScan(23);
    CDemoDoc* infrared = openCancelled(files);
    ASSERT_NE(infrared, nullptr);
    save(infrared, kNbxSaveImage | kNbxSaveIrImage | kNbxCloseCurrent | kNbxLoadNext);
    ASSERT_TRUE(fs::exists(files.folder.string() + "IR.tif"));
    // The next pair was opened by Load Next and is found by the title of its infrared text file.
    CDemoDoc* nextDoc = app_.findByTitle(QString::fromStdString(next.infraredTxt.string()));
    ASSERT_NE(nextDoc, nullptr);

    // Each flag starts at the opposite of the value expected, so the checks fail if the callback
    // never ran.
    bool irTicked = true;
    bool imageTicked = false;
    app_.modals().queue([&](QDialog& dialog) {
        auto& save = static_cast<DlgNBXSaveTiff&>(dialog);
        irTicked = save.box(kNbxSaveIrImage)->isChecked();
        imageTicked = save.box(kNbxSaveImage)->isChecked();
        // Unticking Load Next keeps this save from opening a further scan.
        save.box(kNbxLoadNext)->setChecked(false);
        ModalAnswers::click("ok")(dialog);
    });
    app_.frame().runCommand(viewOf(nextDoc), ID_NBX_SAVE_TIFF48);
    waitUntilIdle();
    EXPECT_FALSE(irTicked);
    // Only Save IR Image is cleared between scans.
    EXPECT_TRUE(imageTicked) << "the other boxes keep their ticks";
    EXPECT_TRUE(fs::exists(next.folder.string() + ".tif"));
    EXPECT_FALSE(fs::exists(next.folder.string() + "IR.tif"));
}

}  // namespace
