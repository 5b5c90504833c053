// The raw-scan road by hand through the NBX menu: Defaults, Scratch and Dust Detection,
// Inpaint, Crop and Save 48-bits Tiff on the synthetic dusty frame, the TIFF files checked by
// tifffile, numpy and tiffinfo against the same scene scanned clean.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"
#include "platform/kit/KitImage.h"
#include "demo/rawscan/RawScanSave.h"
#include "demo/tests/support/RawScanScene.h"
#include "demo/rawscan/RawTiff.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

class NbxRoadTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    void command(CDemoDoc* doc, int id, bool answerOk) {
        if (answerOk)
            app_.modals().queue(ModalAnswers::click("ok"));
        app_.frame().runCommand(viewOf(doc), id);
        ASSERT_TRUE(waitUntil([doc] { return !doc->IsBusy(); }, 120000));
        pumpEvents(20);
    }

    // The whole road by the menu; the TIFF files stay beside the scan folder.
    void restore(const synthetic::ScanFiles& files, int saveOptions) {
        app_.modals().queue(ModalAnswers::click("ok"));  // the Defaults dialog of the opening
        CDemoDoc* infrared = app_.open(files.descriptor);
        ASSERT_NE(infrared, nullptr);
        ASSERT_TRUE(waitUntil([infrared] { return !infrared->IsBusy(); }, 120000));
        CDemoDoc* visible = infrared->linkedDoc;
        command(infrared, ID_NBX_SCRATCH_DUST, true);
        command(visible, ID_NBX_INPAINT, false);
        ASSERT_TRUE(visible->image->SelectionAddRect(synthetic::kSceneCrop));
        command(visible, ID_NBX_CROP, false);
        app_.modals().queue(saveTiffAnswer(saveOptions));
        app_.frame().runCommand(viewOf(visible), ID_NBX_SAVE_TIFF48);  // closes the pair
        // The files are written on the worker; the pair closes when they are.
        waitUntil([this] { return app_.documents().empty(); }, 120000);
        pumpEvents(20);
        ASSERT_EQ(app_.documents().size(), 0u) << "Close Current closes the pair";
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

TEST_F(NbxRoadTest, TheMenuTurnsTheDustyScanIntoTheCleanScene) {
    synthetic::Picture vis, ir, cal;
    synthetic::drawScene(false, vis, ir, cal);
    const auto clean =
        synthetic::writeScan({app_.folder(), "Clean", 1, 4000, true, &vis, &ir, &cal});
    synthetic::drawScene(true, vis, ir, cal);
    const auto dusty =
        synthetic::writeScan({app_.folder(), "Roll7_", 1, 4000, true, &vis, &ir, &cal});
    restore(clean, kNbxSaveImage | kNbxCloseCurrent);
    // The save stamps its files with the system clock, one by one: each date falls between the
    // clock read before the road and the one read after it (in UTC: no clock change between).
    setenv("TZ", "UTC", 1);
    tzset();
    const std::string earliest = rawScanTiffDate(std::chrono::system_clock::now());
    restore(dusty, kNbxSaveImage | kNbxSaveIrImage | kNbxCloseCurrent);
    const std::string latest = rawScanTiffDate(std::chrono::system_clock::now());
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
        << dialogs_.messageTexts().join("\n").toStdString();

    const fs::path restored = dusty.folder.string() + ".tif";
    const fs::path restoredIr = dusty.folder.string() + "IR.tif";
    const fs::path reference = clean.folder.string() + ".tif";
    const fs::path defects = app_.folder() / "defects.u8";
    synthetic::writeFile(defects, synthetic::croppedSceneDefects());
    const fs::path script =
        fs::path(SUITE_TEST_SOURCE_DIR) / ".." / ".." / "tests" / "check_rawscan_tiff.py";
    const std::vector<std::string> check = {
        runprogram::python(), script.string(),     restored.string(), reference.string(),
        defects.string(),     restoredIr.string(), earliest,          latest};
    const std::string verdict = commandOutput(check);
    EXPECT_EQ(verdict.rfind("ok: ", 0), 0u) << restored << "\n" << verdict;
}

}  // namespace
