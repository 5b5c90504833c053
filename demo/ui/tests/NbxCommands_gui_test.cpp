// The raw-scan commands on a pair opened from a scan written by the scanner program's file-set
// writer, their dialogs answered as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QMdiArea>
#include <QLineEdit>
#include <thread>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/rawscan/DlgNBXScratchDust.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/framework/WorkerCommands.h"

namespace fs = std::filesystem;

namespace {

// The command registered under this id keeps a document busy until g_release turns true; the
// busy-partner test uses it to hold one half of a pair while commands are tried on the other.
constexpr int kHoldCommand = 40101;  // runs until cancelled
// Read on the worker thread and written on the test thread, hence atomic; a test must set it false
// before starting the hold command and true before waiting for idle, or idle() waits its full two
// minutes.
std::atomic<bool> g_release{false};

// dialogs_ is declared before app_, so it is constructed before the application and destroyed
// after it.
class NbxCommandsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Registered once, before any test runs, so every test's documents can start kHoldCommand;
        // the body polls every 2 ms, so the worker ends within a few milliseconds of the release.
        registerWorkerCommand(kHoldCommand,
                              {[](CDemoDoc&) {
                                   while (!g_release.load())
                                       std::this_thread::sleep_for(std::chrono::milliseconds(2));
                               },
                               false});
    }
    // The application starts in this test's own folder, which is also where the gamma test reads
    // back the defaults file written by "Set as My Defaults".
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    // A scan with a soft gradient, so that every step has something to work on.
    synthetic::ScanFiles writeScan(int dpi, bool withInfrared, int number = 1) {
        // The same 64 by 48 size for both halves, so the pair opens as matching visible and
        // infrared images.
        vis_ = synthetic::Picture(64, 48, 3);
        ir_ = synthetic::Picture(64, 48, 1, 12000);
        // Worked values: at x=10, y=20, channel 0 the sample is 3000+600+800 = 4400; the largest,
        // at x=63, y=47, channel 2, is 3000+3780+1880+1000 = 9660, well inside 16 bits.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    vis_.at(x, y, c) = uint16_t(3000 + 60 * x + 40 * y + 500 * c);
        // The only infrared sample that differs from the rest, so detection finds one spot and
        // Inpaint changes the visible samples around it.
        ir_.at(30, 20) = 3000;  // a dust speck
        // `number` keeps scans written into the same folder apart; a test that opens a second scan
        // passes 2.
        return synthetic::writeScan({app_.folder(), "Roll_", number, dpi, false, &vis_,
                                     withInfrared ? &ir_ : nullptr, &ir_});
    }

    // Opens the scan; `answer` goes to the Defaults dialog it opens with.
    CDemoDoc* open(const synthetic::ScanFiles& files, ModalAnswers::Answer answer) {
        // Queued before the open because opening shows the Defaults dialog modally; the answer
        // must already be waiting when it appears.
        app_.modals().queue(std::move(answer));
        CDemoDoc* doc = app_.open(files.descriptor);
        // The open may fail and return null; idle() is only called on a document, and the tests
        // then assert it is not null.
        if (doc)
            idle(doc);
        return doc;
    }

    void idle(CDemoDoc* doc) {
        // Waits up to two minutes for the document's worker to finish, then pumps events so that
        // what the finished command posted reaches the documents and the frame before the test
        // checks them.
        EXPECT_TRUE(waitUntil([doc] { return !doc->IsBusy(); }, 120000));
        pumpEvents(150);
    }

    // An empty answer queues nothing: Inpaint and Crop show no dialog, so their calls pass none.
    void run(CDemoDoc* doc, int id, ModalAnswers::Answer answer = {}) {
        if (answer)
            app_.modals().queue(std::move(answer));
        // Goes through the frame with the document's view, as a menu choice would, so the
        // command's enabling and busy checks apply.
        app_.frame().runCommand(viewOf(doc), id);
        idle(doc);
    }

    static std::vector<uint16_t> samples(const KitImage& image) {
        const RawScanState& s = image.GetRawScan();
        // One sample per pixel for the infrared half, three for the visible one: 64*48 gives 3072
        // and 9216 samples.
        const size_t n = size_t(s.width) * size_t(s.height) * (s.isInfrared ? 1 : 3);
        // A copy, so a before-and-after comparison is unaffected by later changes to the image.
        return std::vector<uint16_t>(s.samples.get(), s.samples.get() + n);
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

TEST_F(NbxCommandsTest, DefaultsTakesTheRowOfTheScansResolution) {
    // Each case pairs a resolution with the eight shifts expected after Defaults' OK; the loop
    // checks that both halves receive the same row.
    const std::pair<int, std::array<int32_t, 8>> cases[] = {
        {1000, {-6, 0, -4, 0, -2, 0, 0, 0}},
        {1200, {-3, 0, -2, 0, -2, 0, 0, 0}},
        {4000, {-18, 0, -10, 0, -2, 0, -8, 8}},
    };
    int number = 1;
    for (const auto& [dpi, row] : cases) {
        // With an infrared half the open returns the infrared document, and its linkedDoc is the
        // visible one.
        CDemoDoc* infrared = open(writeScan(dpi, true, number++), ModalAnswers::click("ok"));
        ASSERT_NE(infrared, nullptr);
        CDemoDoc* visible = infrared->linkedDoc;
        EXPECT_EQ(visible->image->GetRawScan().shifts, row) << dpi;
        EXPECT_EQ(infrared->image->GetRawScan().shifts, row) << dpi;
        EXPECT_FLOAT_EQ(visible->image->GetRawScan().gamma, 2.2f);
        EXPECT_EQ(infrared->image->GetRawScan().irOffset, -15360);
        EXPECT_EQ(infrared->image->GetRawScan().irHolderThreshold, 3300);
        // The holder threshold is set on the infrared half alone.
        EXPECT_EQ(visible->image->GetRawScan().irHolderThreshold, 0) << "only the partner's";
        // Closing between cases keeps each scan's pair apart; the three entries in seen() show one
        // Defaults dialog per opened scan.
        app_.frame().runCommand(viewOf(infrared), ID_FILE_CLOSE);
        pumpEvents();
    }
    EXPECT_EQ(app_.modals().seen(),
              QStringList({"DlgNBXDefaults", "DlgNBXDefaults", "DlgNBXDefaults"}));
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
        << dialogs_.messageTexts().join("\n").toStdString();
}

TEST_F(NbxCommandsTest, CancellingDefaultsLeavesBothImagesUntouched) {
    CDemoDoc* infrared = open(writeScan(1000, true), ModalAnswers::click("cancel"));
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    const auto visBefore = samples(*visible->image);
    const auto irBefore = samples(*infrared->image);
    const unsigned revision = visible->ImageRevision();
    run(infrared, ID_NBX_DEFAULTS, ModalAnswers::click("cancel"));
    EXPECT_EQ(samples(*visible->image), visBefore);
    EXPECT_EQ(samples(*infrared->image), irBefore);
    EXPECT_EQ(visible->ImageRevision(), revision);
    // Shifts stay all zero when no Defaults dialog was confirmed, at the open or after it.
    EXPECT_EQ(visible->image->GetRawScan().shifts, (std::array<int32_t, 8>{}));
}

TEST_F(NbxCommandsTest, TheDialogsKeepWhatOkConfirmedAndRefuseABadGamma) {
    CDemoDoc* infrared = open(writeScan(1000, true), ModalAnswers::click("cancel"));
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    // The captures are by value because the returned answer runs later, when the command shows its
    // dialog.
    auto edit = [](int id, QString text, const char* button) {
        return [id, text, button](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QString::number(id))->setText(text);
            ModalAnswers::click(button)(dialog);
        };
    };
    // Gamma 0 is refused on OK (the dialog stays and is then cancelled); nothing changes.
    run(visible, ID_NBX_DEFAULTS, edit(1054, "0", "ok"));
    // value(0) yields an empty string when no message was shown, so a missing refusal fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(dialogs_.messageTexts().value(0), "Gamma must be a number greater than 0");
    EXPECT_EQ(visible->image->GetRawScan().shifts, (std::array<int32_t, 8>{}));

    // Table cell row 1, column 0 ends up in shifts[0] of the visible half.
    run(visible, ID_NBX_DEFAULTS, edit(DlgNBXDefaults::tableEditId(1, 0), "-7", "ok"));
    EXPECT_EQ(visible->image->GetRawScan().shifts[0], -7);
    // The next showing starts from the confirmed values.
    run(visible, ID_NBX_DEFAULTS, [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1042")->text(), "-7");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1054")->text(), "2.200000");
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("1079")->isChecked());
        // "Set as My Defaults" writes the file, then Cancel.
        ModalAnswers::click("1050")(dialog);
        dialog.reject();
    });
    // The file already holds the edited table although the dialog was then cancelled: the button
    // writes it at once.
    const std::string mine = synthetic::readFile(app_.folder() / kNbxDefaultsFile);
    EXPECT_EQ(mine, [] {
        // The expected text is built with the same formatter from the built-in defaults plus the
        // one edit, so the check does not depend on the file's layout.
        NbxDefaults v = builtInNbxDefaults();
        v.table[1][0] = -7;
        return formatNbxDefaults(v);
    }());

    // A threshold confirmed on the infrared half is also stored on the visible one, while the
    // radius keeps its default of 6.
    run(infrared, ID_NBX_SCRATCH_DUST, edit(1064, "25", "ok"));
    EXPECT_EQ(infrared->image->GetRawScan().detectThreshold, 25);
    EXPECT_EQ(visible->image->GetRawScan().detectThreshold, 25);
    EXPECT_EQ(visible->image->GetRawScan().detectRadius, 6);
}

TEST_F(NbxCommandsTest, OnAVisibleOnlyScanDetectionStoresTheValuesAndInpaintDoesNothing) {
    CDemoDoc* visible = open(writeScan(1000, false), ModalAnswers::click("ok"));
    ASSERT_NE(visible, nullptr);
    // No linkedDoc: the open of a visible-only scan returns the visible document on its own.
    ASSERT_EQ(visible->linkedDoc, nullptr);
    EXPECT_EQ(visible->image->GetRawScan().shifts[0], -6) << "Defaults ran on the lone half";
    const auto before = samples(*visible->image);
    const unsigned revision = visible->ImageRevision();
    run(visible, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    EXPECT_EQ(visible->image->GetRawScan().detectRadius, 6);
    EXPECT_EQ(visible->image->GetRawScan().detectThreshold, 18);
    run(visible, ID_NBX_INPAINT);
    EXPECT_EQ(samples(*visible->image), before);
    // An unchanged revision shows that Inpaint did not even mark the image as modified.
    EXPECT_EQ(visible->ImageRevision(), revision);
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());
}

// Without an infrared half the two steps stay no-ops, and the status bar says why nothing
// happened: after the detection dialog's OK, and after Inpaint. A cancelled dialog says nothing.
TEST_F(NbxCommandsTest, OnAVisibleOnlyScanDetectionAndInpaintSayThereIsNothingToDetect) {
    const QString nothing = "no infrared half: nothing to detect";
    CDemoDoc* visible = open(writeScan(1000, false), ModalAnswers::click("ok"));
    ASSERT_NE(visible, nullptr);
    ASSERT_EQ(visible->linkedDoc, nullptr);
    // The pane is cleared before each step, so the text checked comes from that step alone.
    app_.frame().setPaneText(0, QString());
    run(visible, ID_NBX_SCRATCH_DUST, ModalAnswers::click("cancel"));
    // A cancelled dialog must leave the cleared pane empty.
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "");
    run(visible, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), nothing.toStdString());
    EXPECT_TRUE(app_.frame().grab().save(QString::fromStdString(
        (artefactsFolder() / "demo_scratch_dust_without_infrared.png").string())));
    app_.frame().setPaneText(0, QString());
    run(visible, ID_NBX_INPAINT);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), nothing.toStdString());
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());

    // With both halves the steps run and say nothing of the kind.
    CDemoDoc* infrared = open(writeScan(1000, true, 2), ModalAnswers::click("ok"));
    ASSERT_NE(infrared, nullptr);
    app_.frame().setPaneText(0, QString());
    run(infrared, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    run(infrared, ID_NBX_INPAINT);
    EXPECT_NE(app_.frame().paneText(0), nothing);
}

TEST_F(NbxCommandsTest, AfterTheRawScanStepsNoUndoIsOffered) {
    CDemoDoc* infrared = open(writeScan(1000, true), ModalAnswers::click("cancel"));
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    // Undo states are submitted first, so the level of 0 checked below shows the raw-scan steps
    // discard them.
    visible->SubmitUndo();
    infrared->SubmitUndo();
    run(visible, ID_NBX_DEFAULTS, ModalAnswers::click("ok"));
    run(infrared, ID_NBX_SCRATCH_DUST, ModalAnswers::click("ok"));
    const auto beforeInpaint = samples(*visible->image);
    run(visible, ID_NBX_INPAINT);
    EXPECT_NE(samples(*visible->image), beforeInpaint) << "the speck was filled";
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
        << dialogs_.messageTexts().join("\n").toStdString();
    for (CDemoDoc* doc : {visible, infrared})
        EXPECT_EQ(doc->UndoLevel(), 0);
    CmdUI ui;
    ui.id = ID_EDIT_UNDO;
    visible->commands().find(ID_EDIT_UNDO)->updater(ui);
    EXPECT_FALSE(ui.enabled);
    // The menu text keeps its plain form while the item is disabled.
    EXPECT_EQ(ui.text.value_or(""), "&Undo\tCtrl+Z");
}

TEST_F(NbxCommandsTest, CropCutsBothHalvesToTheSelection) {
    CDemoDoc* infrared = open(writeScan(1000, true), ModalAnswers::click("cancel"));
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    // Sample index 3*(20*64+10) = 3870 is channel 0 of pixel (10,20), the top-left corner of the
    // rectangle below.
    const uint16_t corner = visible->image->GetRawScan().samples[3 * (20 * 64 + 10)];
    visible->SubmitUndo();
    // The rectangle spans x 10 to 50 and y 20 to 40, so the crop gives 40 by 20 and pixel (10,20)
    // becomes the first sample.
    ASSERT_TRUE(visible->image->SelectionAddRect(KitRect{10, 40, 50, 20}));
    ASSERT_EQ(visible->image->SelectionGetBox().right, 50);
    run(visible, ID_NBX_CROP);
    EXPECT_EQ(visible->image->GetWidth(), 40u);
    EXPECT_EQ(visible->image->GetHeight(), 20u);
    EXPECT_EQ(infrared->image->GetWidth(), 40u);
    EXPECT_EQ(visible->image->GetRawScan().samples[0], corner);
    // The crop also leaves no undo level.
    EXPECT_EQ(visible->UndoLevel(), 0);
}

TEST_F(NbxCommandsTest, CropIsGreyWithoutASelectionItCanCutAndTheOutlineGoesWithTheCrop) {
    CDemoDoc* infrared = open(writeScan(1000, true), ModalAnswers::click("cancel"));
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    CDemoView* view = viewOf(visible);
    app_.frame().mdiArea()->setActiveSubWindow(view->GetParentFrame());
    auto enabled = [this](int id) {
        // Action enabling is only refreshed by an update pass, so each query runs one first.
        app_.frame().updateCommands();
        return app_.frame().action(id)->isEnabled();
    };
    auto drag = [&](std::vector<QPoint> points, int modifiers) {
        // The selection tool is chosen before each drag so the mouse events draw a selection.
        app_.frame().runCommand(view, ID_TOOLS_SELECT);
        sendMouse(view, QEvent::MouseButtonPress, points.front(), Qt::LeftButton, Qt::LeftButton,
                  modifiers);
        // Every point, the first included, is sent as a move with the left button held; the
        // release at the last point ends the outline.
        for (QPoint p : points)
            sendMouse(view, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, modifiers);
        sendMouse(view, QEvent::MouseButtonRelease, points.back(), Qt::LeftButton, Qt::NoButton,
                  modifiers);
        pumpEvents();
    };
    EXPECT_FALSE(enabled(ID_IMAGE_CROP));
    EXPECT_FALSE(enabled(ID_NBX_CROP)) << "no selection";

    // A rectangle dragged with Shift can be turned: this crop does not take it.
    drag({{10, 10}, {30, 20}, {40, 30}}, Qt::ShiftModifier);
    EXPECT_TRUE(enabled(ID_IMAGE_CROP));
    EXPECT_FALSE(enabled(ID_NBX_CROP)) << "a rotatable rectangle";

    drag({{10, 10}, {40, 10}, {40, 30}, {10, 30}}, Qt::NoModifier);
    // Four points dragged without Shift form an outline of at least three points, which the
    // raw-scan crop accepts.
    ASSERT_GE(visible->selectionPointCount, 3);
    EXPECT_TRUE(view->selectionTimerActive());
    EXPECT_TRUE(enabled(ID_NBX_CROP));
    app_.frame().action(ID_NBX_CROP)->trigger();
    pumpEvents(50);
    EXPECT_LT(visible->image->GetWidth(), 64u);
    EXPECT_EQ(infrared->image->GetWidth(), visible->image->GetWidth());
    // After the crop the outline, its timer and the image's selection are all gone, so the command
    // turns grey again.
    EXPECT_EQ(visible->selectionPointCount, 0) << "the outline stayed after the crop";
    EXPECT_FALSE(view->selectionTimerActive());
    EXPECT_FALSE(visible->image->SelectionIsValid());
    EXPECT_FALSE(enabled(ID_NBX_CROP)) << "nothing left to cut";
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty())
        << dialogs_.messageTexts().join("\n").toStdString();
    EXPECT_TRUE(app_.frame().grab().save(
        QString::fromStdString((artefactsFolder() / "nbx_crop_done.png").string())));
}

TEST_F(NbxCommandsTest, ACommandOnThePartnerOfABusyDocumentIsRefused) {
    CDemoDoc* infrared = open(writeScan(1000, true), ModalAnswers::click("cancel"));
    ASSERT_NE(infrared, nullptr);
    CDemoDoc* visible = infrared->linkedDoc;
    const auto before = samples(*infrared->image);
    g_release = false;
    // The visible half stays busy until g_release is set; the commands below are all tried on its
    // partner.
    ASSERT_TRUE(visible->StartImageCommand(kHoldCommand));
    // Recorded so that any dialog shown during the loop shows up as a larger count.
    const int seen = app_.modals().seen().size();
    for (int id :
         {ID_NBX_DEFAULTS, ID_NBX_SCRATCH_DUST, ID_NBX_INPAINT, ID_NBX_CROP, ID_NBX_SAVE_TIFF48}) {
        app_.frame().runCommand(viewOf(infrared), id);
        pumpEvents(20);
        EXPECT_EQ(app_.modals().seen().size(), seen) << "no dialog for " << id;
        // Each command is refused with this status text instead of opening a dialog or touching
        // the samples.
        EXPECT_EQ(app_.frame().paneText(0),
                  "The image is busy: wait until the running command ends.");
    }
    EXPECT_EQ(samples(*infrared->image), before);
    // Released before the end of the test, or the worker would keep polling after the document is
    // gone; idle() then waits for it to finish.
    g_release = true;
    idle(visible);
}

}  // namespace
