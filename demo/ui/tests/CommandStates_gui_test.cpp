// Which commands are enabled, read from the main window's own actions after the real menus
// or tools were used: a table of picture kinds, selection and busy state; the refresh after
// changes made with the view's tools; the histogram bar and the status bar following the
// active image; the named handlers of the command table.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <chrono>
#include <thread>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/app/DlgHistogramBar.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/ui/framework/WorkerCommands.h"

namespace {

// A worker command whose body polls every 5 ms until the document image's escape value is
// non-zero, so a document stays busy until the test sets that value itself.
constexpr int kHoldCommand = 40301;  // runs until the image's escape value is set

enum class Kind { Rgb, Palette, AlphaPalette, AlphaChannel };

// Every kind starts from the same 40x30 test image: Palette and AlphaPalette reduce it to 8 bits
// per pixel, AlphaChannel adds an alpha channel, and Rgb is returned as made.
std::unique_ptr<KitImage> picture(Kind kind) {
    auto image = makeTestImage(40, 30);
    if (kind == Kind::Palette || kind == Kind::AlphaPalette)
        image->DecreaseBpp(8, false);
    if (kind == Kind::AlphaPalette)
        for (uint32_t i = 0; i < image->GetNumColors(); ++i) {
            const KitRGBQuad c = image->GetPaletteColor(uint8_t(i));
            // Odd palette entries get alpha 255 and even ones 0, so entry 0 is transparent, entry
            // 1 opaque, entry 2 transparent again, and the palette holds both kinds.
            image->SetPaletteColor(uint8_t(i), c.red, c.green, c.blue, uint8_t(i % 2 ? 255 : 0));
        }
    if (kind == Kind::AlphaChannel)
        image->AlphaCreate();
    return image;
}

// Each test gets its own dialogs and application; dialogs_ is declared before app_, so it is built
// before the application and destroyed after it.
class CommandStatesTest : public ::testing::Test {
  protected:
    // Runs once before the suite's tests, so kHoldCommand is registered before any test starts it.
    static void SetUpTestSuite() {
        registerWorkerCommand(kHoldCommand, {[](CDemoDoc& doc) {
                                                 while (doc.image->GetEscape() == 0)
                                                     std::this_thread::sleep_for(
                                                         std::chrono::milliseconds(5));
                                             },
                                             false});
    }

    // Refreshes the frame's command states before reading the action, so the result reflects the
    // document as it is now rather than at the last refresh.
    bool enabled(int id) {
        app_.frame().updateCommands();
        return app_.frame().action(id)->isEnabled();
    }

    // A rectangle selection dragged with the Select tool and Shift, as a user makes it.
    void dragSelection(CDemoView* view) {
        // The press carries Shift with the Select tool active; the moves keep LeftButton held
        // while passing from (5,5) to (25,20), and the release lets go at the end point.
        app_.frame().runCommand(view, ID_TOOLS_SELECT);
        sendMouse(view, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton,
                  Qt::ShiftModifier);
        for (QPoint p : {QPoint(5, 5), QPoint(15, 12), QPoint(25, 20)})
            sendMouse(view, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton,
                      Qt::ShiftModifier);
        sendMouse(view, QEvent::MouseButtonRelease, {25, 20}, Qt::LeftButton, Qt::NoButton,
                  Qt::ShiftModifier);
        pumpEvents();
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
};

// Sixteen cases, 4 kinds by selection by busy, each on a fresh document closed at the end; a busy
// document disables every row, otherwise the row's rule decides.
TEST_F(CommandStatesTest, EnablingRulesByKindSelectionAndBusy) {
    struct Row {
        int id;
        const char* name;
        bool (*rule)(Kind kind, bool selection);
    };
    const Row rows[] = {
        {ID_IMAGE_CROP, "Crop", [](Kind, bool sel) { return sel; }},
        {ID_ALPHA_PALETTE_TOGGLE, "Toggle Alpha Palette",
         [](Kind k, bool) { return k == Kind::AlphaPalette; }},
        {ID_ALPHA_STRIP, "Strip",
         [](Kind k, bool) { return k == Kind::AlphaPalette || k == Kind::AlphaChannel; }},
        {ID_ALPHA_REMOVE, "Remove", [](Kind k, bool) { return k == Kind::AlphaChannel; }},
        {ID_ALPHA_SPLIT, "Split", [](Kind k, bool) { return k == Kind::AlphaChannel; }},
        {ID_VIEW_PALETTE, "Palette",
         [](Kind k, bool) { return k == Kind::Palette || k == Kind::AlphaPalette; }},
        {ID_FILE_SAVE, "Save", [](Kind, bool) { return true; }},
        {ID_FILE_SAVE_AS, "Save As", [](Kind, bool) { return true; }},
        {ID_IMAGE_PSEUDOCOLORS, "Pseudo Colors", [](Kind, bool) { return true; }},
    };
    const Kind kinds[] = {Kind::Rgb, Kind::Palette, Kind::AlphaPalette, Kind::AlphaChannel};
    const char* kindNames[] = {"rgb", "palette", "alpha palette", "alpha channel"};
    // The bound 4 matches the lengths of kinds and kindNames, which are indexed together.
    for (size_t k = 0; k < 4; ++k)
        for (bool selection : {false, true})
            for (bool busy : {false, true}) {
                CDemoDoc* doc = app_.adopt(picture(kinds[k]));
                CDemoView* view = viewOf(doc);
                if (selection)
                    dragSelection(view);
                if (busy) {
                    // Starts the hold worker; the ASSERT ends the test if the command cannot
                    // start, since the busy expectations would be meaningless.
                    ASSERT_TRUE(doc->StartImageCommand(kHoldCommand));
                }
                for (const Row& row : rows)
                    EXPECT_EQ(enabled(row.id), !busy && row.rule(kinds[k], selection))
                        << row.name << " on " << kindNames[k] << (selection ? ", selected" : "")
                        << (busy ? ", busy" : "");
                if (busy) {
                    // A non-zero escape ends the hold loop; waiting for the worker to stop lets
                    // the close below run on an idle document.
                    doc->image->SetEscape(1);
                    ASSERT_TRUE(waitUntil([doc] { return !doc->WorkerRunning(); }));
                }
                // Closes the case's document before the next case adopts its own.
                app_.frame().runCommand(view, ID_FILE_CLOSE);
                pumpEvents();
            }
}

// After the first refresh no check calls updateCommands, so Undo's enabled state must be updated
// by the view's tool handling and by the undo itself.
TEST_F(CommandStatesTest, TheViewsToolsRefreshUndoAtOnce) {
    CDemoDoc* doc = app_.adopt(picture(Kind::Palette));
    CDemoView* view = viewOf(doc);
    QAction* undo = app_.frame().action(ID_EDIT_UNDO);
    app_.frame().updateCommands();
    ASSERT_FALSE(undo->isEnabled());

    // Pick the transparent colour with a click: no menu is opened afterwards.
    app_.frame().runCommand(view, ID_IMAGE_SETTRANSPARENCY);
    sendMouse(view, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
    pumpEvents();
    // A transparent index of zero or more means one is set; after the undo it drops below zero
    // again.
    EXPECT_GE(doc->image->GetTransIndex(), 0);
    EXPECT_TRUE(undo->isEnabled()) << "Ctrl+Z and the toolbar's Undo after the pick";
    EXPECT_TRUE(app_.frame().action(ID_IMAGE_REMOVETRANSPARENCY)->isEnabled());

    // Ctrl+Z works at once, by its key.
    undo->trigger();
    pumpEvents();
    EXPECT_LT(doc->image->GetTransIndex(), 0);
    EXPECT_FALSE(undo->isEnabled());

    // Placing text with the Text tool (the state its dialog's OK leaves) enables Undo too.
    doc->tool = 3;
    sendMouse(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    pumpEvents();
    // A single click with the tool leaves exactly one undo level.
    EXPECT_EQ(doc->UndoLevel(), 1);
    EXPECT_TRUE(undo->isEnabled()) << "Undo after placing text, without opening a menu";
}

// 64 * 32 = 2048 pixels: before Pseudo Colors all of them sit in bin 7 of histogram row 2;
// afterwards row 3 must still count all 2048, while row 2's bin 7 no longer holds every pixel.
TEST_F(CommandStatesTest, TheHistogramFollowsEveryChangeOfTheActiveImage) {
    CDemoDoc* doc = app_.adopt(makeTestImage(64, 32));
    app_.frame().action(ID_VIEW_HISTOGRAM)->trigger();
    pumpEvents();
    ASSERT_TRUE(app_.frame().histogramBar()->isVisible());
    // Waits for the histogram to be filled in, since histogramMax stays at 0 until then.
    ASSERT_TRUE(waitUntil([doc] { return doc->histogramMax > 0; }));
    // Blue is 7 everywhere in the test picture; Pseudo Colors makes it grey first.
    EXPECT_EQ(doc->histogram[2][7], 64 * 32);
    app_.frame().action(ID_IMAGE_PSEUDOCOLORS)->trigger();
    pumpEvents();
    long counted = 0;
    for (long n : doc->histogram[3])
        counted += n;
    EXPECT_EQ(counted, 64 * 32);
    EXPECT_NE(doc->histogram[2][7], 64 * 32) << "the bar shows the new picture, not the old";
}

TEST_F(CommandStatesTest, TheStatusBarIsClearedWithTheLastDocument) {
    CDemoDoc* doc = app_.adopt(makeTestImage(40, 30));
    doc->UpdateStatusBar();
    // Pane 4 shows the picture's size, 40x30, followed by 24.
    ASSERT_EQ(app_.frame().paneText(4), "(40x30x24)");
    app_.frame().action(ID_WINDOW_CLOSEALL)->trigger();
    pumpEvents();
    ASSERT_TRUE(app_.documents().empty());
    for (int pane : {2, 3, 4})
        EXPECT_EQ(app_.frame().paneText(pane), "") << "pane " << pane;
}

// The same CmdUI is filled twice: text on the clipboard leaves Paste disabled, a 4x3 image enables
// it, and the action must agree with the handler each time.
TEST_F(CommandStatesTest, NamedHandlersServeTheCommandTable) {
    // Paste follows the clipboard through CMainFrame::OnUpdateEditPaste.
    QGuiApplication::clipboard()->setText("words");
    pumpEvents();
    CmdUI ui;
    app_.frame().OnUpdateEditPaste(ui);
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(app_.frame().action(ID_EDIT_PASTE)->isEnabled());
    QImage small(4, 3, QImage::Format_RGB32);
    small.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(small);
    pumpEvents();
    app_.frame().OnUpdateEditPaste(ui);
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(app_.frame().action(ID_EDIT_PASTE)->isEnabled());

    // The two demonstration files through CDemoApp's members and through the menu items.
    const std::filesystem::path here = std::filesystem::current_path();
    // Both demonstration commands write into the current folder, so it is switched to the app's
    // folder and restored before the checks, keeping later tests out of the temporary folder.
    std::filesystem::current_path(app_.folder());
    app_.app().OnImageSaveMultiPageTiff();
    app_.frame().action(ID_IMAGE_SAVE_ANIMATED_GIF)->trigger();
    std::filesystem::current_path(here);
    EXPECT_TRUE(std::filesystem::exists(app_.folder() / "multipage.tif"));
    EXPECT_TRUE(std::filesystem::exists(app_.folder() / "ani.gif"));
    // The message texts are compared exactly as the handlers produce them.
    EXPECT_TRUE(dialogs_.messageTexts().contains("file mulipage.tif saved to disk"));
    EXPECT_TRUE(dialogs_.messageTexts().contains("file ani.gif saved to disk"));
}

}  // namespace
