// A copy of a raw-scan window (Window > Duplicate) is a picture of its own, without the other
// half of the scan: the raw-scan commands do not run on it, and say why instead of doing
// nothing. So do they on a half opened by its own file and on an ordinary picture.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

class NbxCopyTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    // The visible half is 3 channels at 6000 and the infrared half 1 channel at 12000, 64 by 48
    // pixels, with one infrared pixel lowered to 3000; the same infrared picture fills both of the
    // last two picture slots.
    synthetic::ScanFiles writeScan() {
        vis_ = synthetic::Picture(64, 48, 3, 6000);
        ir_ = synthetic::Picture(64, 48, 1, 12000);
        ir_.at(30, 20) = 3000;  // a dust speck
        return synthetic::writeScan({app_.folder(), "Roll_", 1, 1000, false, &vis_, &ir_, &ir_});
    }
    // Window > Duplicate of `doc`'s window, as the menu does it.
    CDemoDoc* duplicate(CDemoDoc* doc) {
        // The command below is given no view, so it acts on the active window; this line makes
        // `doc`'s window that window first.
        app_.frame().mdiArea()->setActiveSubWindow(viewOf(doc)->GetParentFrame());
        // Counting documents before and after, and taking the last one, assumes the copy is added
        // to the end of the document list.
        const size_t before = app_.documents().size();
        app_.frame().runCommand(nullptr, ID_WINDOW_DUPLICATE);
        pumpEvents(50);
        EXPECT_EQ(app_.documents().size(), before + 1);
        return app_.documents().back();
    }
    // Copies every byte of the bitmap (GetEffWidth() bytes per row times the number of rows), so
    // two snapshots compare as equal only if no byte changed.
    static QByteArray pixels(const KitImage& image) {
        return QByteArray(reinterpret_cast<const char*>(image.GetBits()),
                          qsizetype(image.GetEffWidth()) * qsizetype(image.GetHeight()));
    }

    // Declared before app_, so the scripted dialogs are built before the application and destroyed
    // after it.
    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

TEST_F(NbxCopyTest, TheRawScanCommandsOutsideAScanSayWhyTheyDoNotRun) {
    const synthetic::ScanFiles files = writeScan();
    // Answers the Defaults dialog that the open brings up.
    app_.modals().queue(ModalAnswers::click("ok"));
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    ASSERT_NE(visible, nullptr);
    // Defaults runs on the infrared document after the dialog, so the snapshots below wait until
    // it has finished.
    ASSERT_TRUE(waitUntil([&] { return !infrared->IsBusy(); }, 60000)) << "Defaults runs";
    pumpEvents(150);
    // These snapshots of the original pair show at the end that no command on a copy reached the
    // halves it came from.
    const QByteArray visibleBefore = pixels(*visible->image);
    const QByteArray infraredBefore = pixels(*infrared->image);

    CDemoDoc* visibleCopy = duplicate(visible);
    CDemoDoc* infraredCopy = duplicate(infrared);
    const fs::path picturePath = app_.folder() / "p.bmp";
    ASSERT_TRUE(makeTestImage(40, 30)->Save(picturePath.string().c_str(), KIT_FORMAT_BMP));
    CDemoDoc* picture = app_.open(picturePath);
    // The infrared half's own text file opens without its partner; its image type is still NBX, so
    // it is refused for being alone, not for its format.
    CDemoDoc* loneHalf = app_.open(files.infraredTxt);
    ASSERT_TRUE(picture && loneHalf);
    EXPECT_EQ(visibleCopy->GetTitle().toStdString(),
              "Copy 1 of IMAGE of " + files.descriptor.string());
    // A copy carries no link to the other half, which is why the raw-scan commands refuse it.
    EXPECT_EQ(visibleCopy->linkedDoc, nullptr);
    ASSERT_EQ(loneHalf->image->GetType(), uint32_t(KIT_FORMAT_NBX));

    const QString copyWord = "a copy has no other half: run it in the scan's own windows";
    const std::pair<CDemoDoc*, QString> outside[] = {
        {visibleCopy, copyWord},
        {infraredCopy, copyWord},
        {picture, "not a raw scan: open a scan's .nbx file"},
        {loneHalf, "one half opened alone: open the scan's .nbx file for both"}};
    for (const auto& [doc, word] : outside) {
        SCOPED_TRACE(doc->GetTitle().toStdString());
        const QByteArray before = pixels(*doc->image);
        // Given in the window in front, as from the menu.
        app_.frame().mdiArea()->setActiveSubWindow(viewOf(doc)->GetParentFrame());
        pumpEvents(20);
        for (int id : {ID_NBX_SCRATCH_DUST, ID_NBX_DEFAULTS, ID_NBX_INPAINT, ID_NBX_SAVE_TIFF48}) {
            SCOPED_TRACE(id);
            // Counting the modals already seen and clearing the status pane make sure both checks
            // below measure only this command.
            const int seen = int(app_.modals().seen().size());
            app_.frame().setPaneText(0, QString());
            app_.frame().runCommand(nullptr, id);
            pumpEvents(100);
            EXPECT_EQ(int(app_.modals().seen().size()), seen) << "no dialog for values not used";
            EXPECT_EQ(app_.frame().paneText(0).toStdString(), word.toStdString());
            // One screenshot of the refusal, taken for a person to look at.
            if (id == ID_NBX_SCRATCH_DUST && doc == visibleCopy) {
                EXPECT_TRUE(app_.frame().grab().save(QString::fromStdString(
                    (artefactsFolder() / "nbx_detection_on_a_copy.png").string())));
            }
        }
        // Four refused commands together left this document's pixels unchanged.
        EXPECT_EQ(pixels(*doc->image), before);
    }
    EXPECT_EQ(pixels(*visible->image), visibleBefore);
    EXPECT_EQ(pixels(*infrared->image), infraredBefore);
    // The refusals appear only in the status bar, never as message boxes.
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
        << dialogs_.messageTexts().join("\n").toStdString();
    // Save 48-bits Tiff would write its file beside the scan folder; no such file is there.
    EXPECT_FALSE(fs::exists(files.folder.string() + ".tif")) << "nothing saved";
}

}  // namespace
