// Raw scans open and save on the document's worker: the open returns before the halves are
// decoded, the status bar shows the progress and then the time the opening took, Escape or
// closing the window stops the decode, the visible half opens beside the infrared one, and
// Save 48-bits Tiff writes its files while the window stays usable.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QToolBar>
#include <QPainter>
#include <QTest>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "demo/ui/tests/support/PaintCounter.h"
#include "demo/ui/tests/support/ReloadCopyGate.h"
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"
#include "demo/rawscan/RawScanSave.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

class RawScanOpenTest : public ::testing::Test {
  protected:
    void SetUp() override { app_.app().startFolder = app_.folder().string(); }

    // A scan of w x h pixels (as loaded) with a bright film area in its infrared pass.
    synthetic::ScanFiles writeScan(int number, int w, int h) {
        vis_ = synthetic::Picture(w, h, 3, 6000);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                vis_.at(x, y, 0) = uint16_t(40 * x % 16000);
        ir_ = synthetic::Picture(w, h, 1, 12000);
        return synthetic::writeScan(
            {app_.folder(), "Roll", number, 2000, false, &vis_, &ir_, &ir_});
    }
    // Starts the open as File > Open does and returns at once.
    CDemoDoc* startOpen(const fs::path& descriptor) {
        return static_cast<CDemoDoc*>(
            app_.app().OpenDocumentFile(QString::fromStdString(descriptor.string())));
    }
    bool anyOpening() {
        for (CDemoDoc* d : app_.documents())
            if (d->IsOpening() || d->IsBusy())
                return true;
        return false;
    }
    void save(const char* name) {
        EXPECT_TRUE(app_.frame().grab().save(
            QString::fromStdString((artefactsFolder() / name).string())));
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    synthetic::Picture vis_, ir_;
};

TEST_F(RawScanOpenTest, TheOpenReturnsAtOnceAndThePairOpensBesideEachOther) {
    const auto files = writeScan(1, 300, 200);
    CDemoDoc* doc = startOpen(files.descriptor);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsOpening()) << "the halves are decoded on the worker";
    EXPECT_TRUE(doc->IsBusy());
    EXPECT_FALSE(doc->HasImage());
    app_.frame().updateCommands();
    EXPECT_FALSE(app_.frame().action(ID_FILE_SAVE_AS)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !anyOpening(); }, 60000));
    pumpEvents(50);

    ASSERT_EQ(app_.documents().size(), 2u);
    CDemoDoc* infrared = doc;
    CDemoDoc* visible = infrared->linkedDoc;
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(infrared->GetTitle().toStdString(), files.infraredTxt.string());
    EXPECT_EQ(visible->GetTitle(),
              "IMAGE of " + QString::fromStdString(files.descriptor.string()));
    EXPECT_EQ(visible->image->GetWidth(), 300u);
    EXPECT_EQ(infrared->image->GetWidth(), 300u);

    // The time the opening took, not 0.
    EXPECT_GT(visible->ElapsedSeconds(), 0.0f);
    visible->UpdateStatusBar();
    EXPECT_EQ(app_.frame().paneText(2),
              QString::asprintf("Time (s): %.3f", double(visible->ElapsedSeconds())));
    EXPECT_NE(app_.frame().paneText(2), "Time (s): 0.000");

    // Beside each other, not on top: the two windows do not overlap.
    const QRect a = viewOf(infrared)->GetParentFrame()->geometry();
    const QRect b = viewOf(visible)->GetParentFrame()->geometry();
    EXPECT_FALSE(a.intersects(b)) << a.x() << "," << a.y() << " " << a.width() << "x"
                                  << a.height() << " / " << b.x() << "," << b.y() << " "
                                  << b.width() << "x" << b.height();
    EXPECT_EQ(viewOf(visible)->GetParentFrame()->windowTitle(), "IMAGE of Roll1.nbx");
    EXPECT_EQ(viewOf(infrared)->GetParentFrame()->windowTitle(), "Roll1/ir.txt");
    save("demo_pair_beside.png");
    app_.frame().runCommand(nullptr, ID_WINDOW_CASCADE);
    pumpEvents(50);
    save("demo_pair_cascaded.png");
}

TEST_F(RawScanOpenTest, EscapeStopsTheOpenAndNothingIsLeft) {
    const auto files = writeScan(2, 1500, 2200);
    CDemoDoc* doc = startOpen(files.descriptor);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsOpening());
    QTest::keyClick(viewOf(doc), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return app_.documents().empty(); }, 60000));
    EXPECT_TRUE(dialogs_.messages().empty()) << "a stop is not an error";
    EXPECT_EQ(app_.frame().paneText(0).toStdString(),
              "Cancelled opening " + files.descriptor.filename().string());
    EXPECT_EQ(app_.frame().paneText(4), "");
    // The same scan opens normally afterwards.
    CDemoDoc* again = app_.open(files.descriptor);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(app_.documents().size(), 2u);
}

TEST_F(RawScanOpenTest, ClosingTheWindowStopsTheOpen) {
    const auto files = writeScan(3, 1500, 2200);
    CDemoDoc* doc = startOpen(files.descriptor);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->IsOpening());
    viewOf(doc)->GetParentFrame()->close();
    pumpEvents();
    EXPECT_TRUE(app_.documents().empty());
    pumpEvents(100);  // a late result of the stopped worker finds no document
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_TRUE(dialogs_.messages().empty());
}

// Every way of ending an open while it loads, after a reload copy was written, leaves no copy in
// the scan folder: Escape, and closing the window.
TEST_F(RawScanOpenTest, AStoppedOpenLeavesNoReloadCopy) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "window closed");
        const auto files = writeScan(escape ? 4 : 5, 120, 90);
        ReloadCopyGate gate;
        CDemoDoc* doc = startOpen(files.descriptor);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(waitUntil([&] { return gate.reached(); }, 60000));
        EXPECT_TRUE(fs::exists(files.folder / "ir.tmp")) << "the infrared copy is written";
        if (escape) {
            QTest::keyClick(viewOf(doc), Qt::Key_Escape);
            gate.release();
        } else {
            gate.release();  // closing waits for the worker
            viewOf(doc)->GetParentFrame()->close();
        }
        ASSERT_TRUE(waitUntil([&] { return app_.documents().empty(); }, 60000));
        pumpEvents(50);
        EXPECT_TRUE(dialogs_.messages().empty()) << "a stop is not an error";
        EXPECT_FALSE(fs::exists(files.folder / "ir.tmp"));
        EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));
        EXPECT_TRUE(fs::exists(files.folder / "vs.raw"));
    }
}

// True while the thread `tid` of this process sleeps (waits for something), as the system
// says it.
bool threadSleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() &&
           (text[end + 2] == 'S' || text[end + 2] == 'D');
}

// Closing the window while the visible half decodes waits for that decode to stop (it looks at
// the escape value) rather than let the open go on alone: the close returns only after the
// held decode went on and ended. The decode is let go once the window's thread, closing, has
// gone to sleep: a close that waits for nothing returns before.
TEST_F(RawScanOpenTest, ClosingDuringTheVisibleHalfWaitsForItsDecode) {
    const auto files = writeScan(9, 120, 90);
    ReloadCopyGate gate;
    CDemoDoc* doc = startOpen(files.descriptor);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }, 60000));
    const pid_t window = pid_t(syscall(SYS_gettid));
    std::atomic<bool> closing{false};
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        while (!closing || !threadSleeps(window))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
        gate.release();
    });
    closing = true;
    viewOf(doc)->GetParentFrame()->close();
    const bool waited = released;
    releaser.join();
    EXPECT_TRUE(waited) << "the close let the visible half's decode go on alone";
    ASSERT_TRUE(waitUntil([&] { return app_.documents().empty(); }, 60000));
    pumpEvents(50);
    EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));
}

// Escape late in an open, when the worker has decoded both halves but the window has not yet
// shown them, still stops it: nothing opens, no Defaults, no copy left, "Cancelled". Once the
// pair is shown Escape has nothing left to stop and is not offered.
TEST_F(RawScanOpenTest, AnEscapeAfterTheHalvesAreDecodedStillStopsTheOpen) {
    const auto files = writeScan(6, 120, 90);
    {
        ReloadCopyGate gate;
        CDemoDoc* doc = startOpen(files.descriptor);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(waitUntil([&] { return gate.reached(); }, 60000));
        gate.release();
        // The worker ends the small visible half; the window's thread is held here meanwhile.
        for (int i = 0; i < 60000 && !doc->WorkerEnded(); ++i)  // a hang guard: a minute
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(doc->WorkerEnded());
        QTest::keyClick(viewOf(doc), Qt::Key_Escape);
        EXPECT_EQ(app_.frame().paneText(0), "Stopping...");
        ASSERT_TRUE(waitUntil([&] { return !anyOpening(); }, 60000));
        pumpEvents(300);
    }
    save("demo_escape_late_in_open.png");
    EXPECT_TRUE(app_.documents().empty());
    EXPECT_TRUE(app_.modals().seen().isEmpty()) << "no Defaults after a stopped open";
    EXPECT_TRUE(dialogs_.messages().empty()) << "a stop is not an error";
    EXPECT_EQ(app_.frame().paneText(0).toStdString(),
              "Cancelled opening " + files.descriptor.filename().string());
    EXPECT_FALSE(fs::exists(files.folder / "ir.tmp"));
    EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));

    CDemoDoc* again = app_.open(files.descriptor);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(app_.documents().size(), 2u);
    app_.frame().setPaneText(0, QString());
    QTest::keyClick(viewOf(again), Qt::Key_Escape);
    pumpEvents(50);
    EXPECT_EQ(app_.frame().paneText(0).toStdString(), "") << "nothing to stop: no \"Stopping...\"";
    EXPECT_EQ(app_.documents().size(), 2u);
}

// "Stopping..." goes with the open it belongs to: an open stopped by Escape and then closed
// with Close All leaves no status text behind.
TEST_F(RawScanOpenTest, NoStatusTextOutlivesAStoppedOpen) {
    const auto files = writeScan(7, 120, 90);
    ReloadCopyGate gate;
    CDemoDoc* doc = startOpen(files.descriptor);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }, 60000));
    QTest::keyClick(viewOf(doc), Qt::Key_Escape);
    EXPECT_EQ(app_.frame().paneText(0), "Stopping...");
    save("demo_escape_stopping.png");
    gate.release();
    app_.frame().runCommand(nullptr, ID_WINDOW_CLOSEALL);
    ASSERT_TRUE(waitUntil([&] { return app_.documents().empty(); }, 60000));
    pumpEvents(100);
    EXPECT_NE(app_.frame().paneText(0).toStdString(), "Stopping...");
    EXPECT_FALSE(fs::exists(files.folder / "ir.tmp"));
    EXPECT_FALSE(fs::exists(files.folder / "vs.tmp"));
}

// While an open runs, the progress goes into its status pane and nothing else of the window is
// painted again: a whole-window repaint hands its fills to Qt's painting threads and waits for
// them, and on a busy machine those wait for the cores the open keeps busy.
TEST_F(RawScanOpenTest, TheProgressRepaintsOnlyItsPane) {
    const auto files = writeScan(8, 120, 90);
    ReloadCopyGate gate;
    CDemoDoc* doc = startOpen(files.descriptor);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate.reached(); }, 60000));
    pumpEvents(400);  // the window settles: the new child window, the commands' states
    PaintCounter toolbar, workspace, view;
    auto* bar = app_.frame().findChild<QToolBar*>();
    auto* area = app_.frame().findChild<QMdiArea*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(area, nullptr);
    bar->installEventFilter(&toolbar);
    area->viewport()->installEventFilter(&workspace);
    viewOf(doc)->viewport()->installEventFilter(&view);
    EXPECT_TRUE(waitUntil([&] { return app_.frame().paneText(2) == "50 %"; }, 60000))
        << "the infrared half is read: " << app_.frame().paneText(2).toStdString();
    pumpEvents(1200);  // three and more progress ticks
    EXPECT_EQ(app_.frame().paneText(2).toStdString(), "50 %");
    EXPECT_EQ(toolbar.paints, 0);
    EXPECT_EQ(workspace.paints, 0);
    EXPECT_EQ(view.paints, 0);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !anyOpening(); }, 60000));
    EXPECT_EQ(app_.documents().size(), 2u);
}

TEST_F(RawScanOpenTest, SaveRunsOnTheWorkerAndLoadNextOpensTheNextScan) {
    const auto files = writeScan(12, 400, 300);
    const auto next = writeScan(13, 400, 300);
    CDemoDoc* infrared = app_.open(files.descriptor);
    ASSERT_NE(infrared, nullptr);
    app_.modals().queue(saveTiffAnswer(kNbxSaveImage | kNbxCloseCurrent | kNbxLoadNext));
    app_.frame().runCommand(viewOf(infrared), ID_NBX_SAVE_TIFF48);
    EXPECT_TRUE(infrared->IsBusy()) << "the files are written on the worker";
    EXPECT_EQ(app_.frame().paneText(0), "Saving 48-bits Tiff...");
    ASSERT_TRUE(waitUntil([&] { return !anyOpening() && app_.documents().size() == 2u &&
                                       app_.findByTitle("IMAGE of " +
                                                        QString::fromStdString(
                                                            next.descriptor.string())); },
                          60000));
    EXPECT_TRUE(fs::exists(files.folder.string() + ".tif"));
    EXPECT_EQ(app_.findByTitle("IMAGE of " + QString::fromStdString(files.descriptor.string())),
              nullptr)
        << "the saved scan is closed";
    EXPECT_TRUE(dialogs_.messages().empty());
}

}  // namespace
