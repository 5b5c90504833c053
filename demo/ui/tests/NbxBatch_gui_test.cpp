// Batch Conversion on a folder of scans written by the scanner program's file-set writer: the
// dialog performs the steps the job posts, in batch mode, without a single message box.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "demo/rawscan/RawScanError.h"
#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/rawscan/DlgNBXBatchConversion.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

class NbxBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.app().startFolder = app_.folder().string();
        root_ = app_.folder() / "scans";
    }

    synthetic::ScanFiles writeScan(const std::string& prefix, int number, int dpi) {
        vis_ = synthetic::Picture(64, 48, 3);
        ir_ = synthetic::Picture(64, 48, 1, 12000);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    vis_.at(x, y, c) = uint16_t(3000 + 60 * x + 40 * y + 500 * c);
        ir_.at(30, 20) = 3000;
        return synthetic::writeScan({root_, prefix, number, dpi, false, &vis_, &ir_, &ir_});
    }

    static fs::path tiffOf(const synthetic::ScanFiles& files) {
        return files.folder.string() + ".tif";
    }

    void start(DlgNBXBatchConversion& dialog) {
        dialog.job().idlePause = std::chrono::milliseconds(5);
        dialog.job().stepPause = std::chrono::milliseconds(0);
        dialog.field(1072)->setText(QString::fromStdString(root_.string()));
        dialog.show();
        dialog.OnStartConversion();
    }

    // Holds the job's steps from its first wait for a step the window performs (the open's,
    // or at the latest the next one's) until the job is stopped: the scan's pair stays open for
    // the test. A run after the stop is held the same way.
    static void holdOnceAStepWaits(DlgNBXBatchConversion& dialog) {
        CNBXBatchJob& job = dialog.job();
        NbxBatchState& state = dialog.state();
        auto holding = std::make_shared<std::atomic<bool>>(false);
        job.SetSleep([&job, &state, holding](std::chrono::milliseconds length) {
            if (state.busy == 1)
                *holding = true;
            if (!*holding) {
                std::this_thread::sleep_for(length);
                return;
            }
            while (!job.StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *holding = false;
        });
    }

    ScriptedDialogs dialogs_;
    DemoTestApp app_;
    fs::path root_;
    synthetic::Picture vis_, ir_;
};

TEST_F(NbxBatchTest, ConvertsEveryScanSkipsADamagedOneAndStopsWhenCancelled) {
    const auto a = writeScan("Roll_", 1, 4000);
    const auto damaged = writeScan("Roll_", 2, 1000);
    const auto b = writeScan("Other_", 5, 1000);
    synthetic::writeFile(damaged.visibleTxt, "not a scan");

    DlgNBXBatchConversion dialog;
    EXPECT_EQ(dialog.field(1072)->text(), QDir::homePath() + "/nbx/");
    dialog.field(1072)->setText(QString::fromStdString(root_.string()));
    dialog.OnCalculate();
    EXPECT_EQ(dialog.field(1073)->text(), "3");

    start(dialog);
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(tiffOf(a)) && fs::exists(tiffOf(b)) &&
                   dialog.skippedScans().size() == 1 && app_.documents().empty();
        },
        120000))
        << dialog.field(1078)->text().toStdString();
    EXPECT_TRUE(dialog.skippedScans()[0].startsWith(
        QString::fromStdString(damaged.descriptor.string()) + ": "))
        << dialog.skippedScans()[0].toStdString();
    EXPECT_TRUE(dialogs_.messages().empty()) << "no box in batch mode";
    EXPECT_FALSE(fs::exists(tiffOf(damaged)));
    EXPECT_TRUE(fs::exists(a.visibleTxt)) << "the raw files stay";

    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
    pumpEvents(20);
    EXPECT_EQ(dialog.field(1078)->text(), "Stopped batching");
    EXPECT_EQ(dialog.field(1075)->text(), "2");
}

// Keeps the first half of a sample file (and one byte more): the scan is damaged.
int truncateHalf(const fs::path& txt, const fs::path& raw) {
    int lines = 0, bytesPerLine = 0;
    std::ifstream(txt) >> lines >> bytesPerLine;
    fs::resize_file(raw, uintmax_t(bytesPerLine) * uintmax_t(lines / 2) + 1);
    return lines;
}

// A short sample file is skipped with its reason, not converted into a black TIFF. The run ends
// with its final counts, waiting for new scans; a new run starts afresh: the mended scan is
// converted and counted in that run alone.
TEST_F(NbxBatchTest, ADamagedScanIsSkippedWithItsReasonAndANewRunStartsAfresh) {
    const auto good = writeScan("Roll_", 1, 500);
    const auto damaged = writeScan("Roll_", 2, 500);
    const std::string whole = synthetic::readFile(damaged.folder / "vs.raw");
    const int lines = truncateHalf(damaged.visibleTxt, damaged.folder / "vs.raw");

    DlgNBXBatchConversion dialog;
    start(dialog);
    ASSERT_TRUE(
        waitUntil([&] { return dialog.field(1078)->text() == "Waiting for new scans..."; }, 120000))
        << dialog.field(1078)->text().toStdString();
    EXPECT_TRUE(fs::exists(tiffOf(good)));
    EXPECT_FALSE(fs::exists(tiffOf(damaged)));
    ASSERT_EQ(dialog.skippedScans().size(), 1);
    const QString reason = QString::fromStdString(
        damaged.descriptor.string() + ": Could not load " + damaged.visibleTxt.string() + ": " +
        keptErrorText(damagedRawScanText((damaged.folder / "vs.raw").string(), lines / 2, lines)));
    EXPECT_EQ(dialog.skippedScans()[0].toStdString(), reason.toStdString());
    EXPECT_EQ(dialog.field(1075)->text(), "1") << "converted";
    EXPECT_EQ(dialog.field(1076)->text(), "0") << "remaining";
    const fs::path shot = artefactsFolder() / "nbx_batch_waiting.png";
    fs::create_directories(shot.parent_path());
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));

    // Calculate counts what a new run would convert: the skipped scan too.
    dialog.OnCalculate();
    EXPECT_EQ(dialog.field(1073)->text(), "1");
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));

    synthetic::writeFile(damaged.folder / "vs.raw", whole);
    start(dialog);
    EXPECT_TRUE(dialog.skippedScans().isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(tiffOf(damaged)) &&
                   dialog.field(1078)->text() == "Waiting for new scans...";
        },
        120000))
        << dialog.field(1078)->text().toStdString();
    EXPECT_EQ(dialog.field(1075)->text(), "1") << "this run's own count";
    EXPECT_TRUE(dialog.skippedScans().isEmpty());
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

TEST_F(NbxBatchTest, AMissingFolderIsNamed) {
    DlgNBXBatchConversion dialog;
    const QString missing = QString::fromStdString((root_ / "nowhere").string());
    dialog.field(1072)->setText(missing);
    dialog.OnCalculate();
    EXPECT_EQ(dialog.field(1073)->text(), "0");
    EXPECT_EQ(dialog.field(1078)->text(), "The folder \"" + missing + "\" does not exist.");
    dialog.field(1078)->clear();
    dialog.OnStartConversion();
    EXPECT_FALSE(dialog.job().IsRunning());
    EXPECT_EQ(dialog.field(1078)->text(), "The folder \"" + missing + "\" does not exist.");
}

// A good Calculate replaces the missing-folder text of a Calculate before it.
TEST_F(NbxBatchTest, AGoodCalculateClearsTheMissingFolderText) {
    writeScan("Roll_", 1, 500);
    DlgNBXBatchConversion dialog;
    dialog.field(1072)->setText(QString::fromStdString((root_ / "nowhere").string()));
    dialog.OnCalculate();
    ASSERT_TRUE(dialog.field(1078)->text().endsWith("does not exist."));
    dialog.field(1072)->setText(QString::fromStdString(root_.string()));
    dialog.OnCalculate();
    EXPECT_EQ(dialog.field(1073)->text(), "1");
    EXPECT_EQ(dialog.field(1078)->text(), "");
}

// While the job waits for new scans in one folder, Start on another folder moves the watch
// there: the scan of the new folder is converted, by a job that watches that folder.
TEST_F(NbxBatchTest, StartOnAnotherFolderWhileWaitingMovesTheWatch) {
    const fs::path first = root_;
    fs::create_directories(first);
    root_ = app_.folder() / "second";
    const auto scan = writeScan("Roll_", 1, 500);

    DlgNBXBatchConversion dialog;
    dialog.job().idlePause = std::chrono::milliseconds(5);
    dialog.job().stepPause = std::chrono::milliseconds(0);
    dialog.field(1072)->setText(QString::fromStdString(first.string()));
    dialog.show();
    dialog.OnStartConversion();
    ASSERT_TRUE(
        waitUntil([&] { return dialog.field(1078)->text() == "Waiting for new scans..."; }, 120000));

    dialog.field(1072)->setText(QString::fromStdString(root_.string()));
    dialog.OnStartConversion();
    EXPECT_EQ(dialog.state().folder, root_.string());
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(tiffOf(scan)) &&
                   dialog.field(1078)->text() == "Waiting for new scans...";
        },
        60000))
        << dialog.field(1078)->text().toStdString();
    EXPECT_EQ(dialog.field(1075)->text(), "1");
    EXPECT_TRUE(dialog.skippedScans().isEmpty()) << dialog.skippedScans().join("\n").toStdString();
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

// While a scan's documents are open, Start on another folder says why it does not start.
TEST_F(NbxBatchTest, StartWhileAScanIsConvertedSaysWhyNot) {
    writeScan("Roll_", 1, 1000);
    DlgNBXBatchConversion dialog;
    holdOnceAStepWaits(dialog);
    start(dialog);
    ASSERT_TRUE(waitUntil([&] { return app_.documents().size() == 2; }, 120000));
    const fs::path other = app_.folder() / "other";
    fs::create_directories(other);
    dialog.field(1072)->setText(QString::fromStdString(other.string()));
    dialog.OnStartConversion();
    EXPECT_TRUE(dialog.field(1078)->text().startsWith("Still converting "))
        << dialog.field(1078)->text().toStdString();
    EXPECT_EQ(dialog.state().folder, root_.string());
    EXPECT_TRUE(dialog.job().IsRunning());
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

// A run cancelled while a scan's documents were open leaves them open for the user; the next
// run does not take them for its own scan: its watch moves to another folder at once.
TEST_F(NbxBatchTest, DocumentsLeftOpenByACancelledRunDoNotHoldBackTheNext) {
    writeScan("Roll_", 1, 1000);
    DlgNBXBatchConversion dialog;
    holdOnceAStepWaits(dialog);
    start(dialog);
    ASSERT_TRUE(waitUntil([&] { return app_.documents().size() == 2; }, 120000));
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
    ASSERT_EQ(app_.documents().size(), 2u);

    const fs::path empty = app_.folder() / "empty";
    const fs::path other = app_.folder() / "other";
    fs::create_directories(empty);
    fs::create_directories(other);
    dialog.field(1072)->setText(QString::fromStdString(empty.string()));
    dialog.OnStartConversion();
    ASSERT_TRUE(
        waitUntil([&] { return dialog.field(1078)->text() == "Waiting for new scans..."; }, 60000));
    dialog.field(1072)->setText(QString::fromStdString(other.string()));
    dialog.OnStartConversion();
    EXPECT_EQ(dialog.state().folder, other.string()) << dialog.field(1078)->text().toStdString();
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

// An empty descriptor cannot start a conversion: it is not counted, and the run lists it with
// its reason, whole, in a list that does not scroll sideways.
TEST_F(NbxBatchTest, AnEmptyDescriptorIsListedWithItsReason) {
    // A deep folder: the skipped scan's text is far wider than the dialog.
    root_ = app_.folder() / "scans" / "a_folder_with_a_long_name_for_the_films_of_this_year" /
            "and_a_second_long_name_for_the_rolls_of_one_month";
    const auto good = writeScan("Roll_", 1, 500);
    const auto empty = writeScan("Roll_", 2, 500);
    synthetic::writeFile(empty.descriptor, "");

    DlgNBXBatchConversion dialog;
    dialog.field(1072)->setText(QString::fromStdString(root_.string()));
    dialog.OnCalculate();
    EXPECT_EQ(dialog.field(1073)->text(), "1");
    start(dialog);
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(tiffOf(good)) &&
                   dialog.field(1078)->text() == "Waiting for new scans...";
        },
        120000))
        << dialog.field(1078)->text().toStdString();
    EXPECT_FALSE(fs::exists(tiffOf(empty)));
    const QString text =
        QString::fromStdString(empty.descriptor.string() + ": the descriptor is empty (0 bytes)");
    ASSERT_EQ(dialog.skippedScans(), QStringList{text});
    EXPECT_EQ(dialog.field(1075)->text(), "1") << "converted";

    auto* list = dialog.findChild<QListWidget*>("skipped");
    ASSERT_NE(list, nullptr);
    pumpEvents(20);
    QListWidgetItem* item = list->item(0);
    EXPECT_EQ(item->toolTip(), text);
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
    const QRect shown = list->visualItemRect(item);
    EXPECT_LE(shown.right(), list->viewport()->width());
    EXPECT_GT(shown.height(), 2 * list->fontMetrics().height()) << "the text wraps";
    EXPECT_EQ(dialog.field(1078)->toolTip(), dialog.field(1078)->text());
    const fs::path shot = artefactsFolder() / "nbx_batch_skipped_wrapped.png";
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));

    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

// Waits for `done` without handling any event (the posted messages stay queued); false when
// it does not come within the time.
bool waitWithoutEvents(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A run that ended leaves its messages in the queue ("Stopped batching" at least); a Start
// right after drops them, so that each message of the new run performs its own step: the
// empty descriptor of the new folder is listed once, with its reason.
TEST_F(NbxBatchTest, MessagesLeftByAnEndedRunDoNotActOnTheNextRun) {
    const fs::path first = root_;
    const auto old = writeScan("Roll_", 1, 500);
    synthetic::writeFile(old.descriptor, "");
    root_ = app_.folder() / "second";
    const auto empty = writeScan("Roll_", 1, 500);
    synthetic::writeFile(empty.descriptor, "");

    DlgNBXBatchConversion dialog;
    dialog.job().idlePause = std::chrono::milliseconds(5);
    dialog.field(1072)->setText(QString::fromStdString(first.string()));
    dialog.OnStartConversion();
    // The first run has listed its empty descriptor (one message queued), then ends (another).
    ASSERT_TRUE(waitWithoutEvents([&] { return !dialog.state().skipped().empty(); },
                                  std::chrono::seconds(60)));
    dialog.OnCancelConversion();
    ASSERT_TRUE(
        waitWithoutEvents([&] { return !dialog.job().IsRunning(); }, std::chrono::seconds(60)));

    dialog.field(1072)->setText(QString::fromStdString(root_.string()));
    dialog.OnStartConversion();
    ASSERT_TRUE(waitWithoutEvents([&] { return !dialog.state().skipped().empty(); },
                                  std::chrono::seconds(60)));
    ASSERT_TRUE(
        waitUntil([&] { return dialog.field(1078)->text() == "Waiting for new scans..."; }, 60000));
    pumpEvents(20);
    EXPECT_EQ(dialog.skippedScans().join("\n").toStdString(),
              empty.descriptor.string() + ": the descriptor is empty (0 bytes)");
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

// "Batch Conversion..." of the main window and of a document's NBX menu: the application's
// handler shows the batch dialog.
TEST_F(NbxBatchTest, TheBatchCommandsShowTheBatchDialog) {
    app_.app().OnNbxBatchConversion();
    app_.frame().runCommand(nullptr, 32931);
    const auto files = writeScan("Roll_", 1, 500);
    CDemoDoc* doc = app_.open(files.descriptor);
    ASSERT_NE(doc, nullptr);
    doc->OnNbxBatchConversion();
    EXPECT_EQ(app_.modals().seen().count("DlgNBXBatchConversion"), 3)
        << app_.modals().seen().join(",").toStdString();
}

// The steps performed one by one, as the job would post them: the pair is shown at a zoom that
// fits its resolution, and the save writes the TIFF and closes the pair.
TEST_F(NbxBatchTest, StepsShowThePairAtTheZoomOfItsResolution) {
    const std::pair<int, float> cases[] = {
        {4000, 0.125f}, {2000, 0.25f}, {1000, 0.5f}, {500, 1.0f}};
    int number = 1;
    for (const auto& [dpi, zoom] : cases) {
        const auto files = writeScan("Roll_", number++, dpi);
        DlgNBXBatchConversion dialog;
        const std::string scan = files.descriptor.string();
        for (int code = kBatchOpen; code <= kBatchSave; ++code) {
            dialog.state().pushStep(NbxBatchStepData{code, 1, scan, 0});
            dialog.OnBatchStep(code, 1);
            pumpEvents(5);
            if (code == kBatchInpaint) {
                ASSERT_EQ(app_.documents().size(), 2u) << dpi;
                for (CDemoDoc* doc : app_.documents())
                    EXPECT_EQ(doc->zoom, zoom) << dpi << " dpi";
            }
        }
        EXPECT_TRUE(dialog.skippedScans().isEmpty())
            << dialog.skippedScans().join("\n").toStdString();
        EXPECT_TRUE(fs::exists(tiffOf(files))) << dpi;
        EXPECT_TRUE(app_.documents().empty()) << dpi;
    }
    EXPECT_TRUE(dialogs_.messages().empty()) << "no box in batch mode";
}

// Closing the dialog mid-run stops the job and says which scan it left open, half converted.
TEST_F(NbxBatchTest, ClosingTheDialogMidRunJoinsTheJobAndNamesTheScanLeftOpen) {
    for (int i = 1; i <= 3; ++i)
        writeScan("Roll_", i, 1000);
    auto dialog = std::make_unique<DlgNBXBatchConversion>();
    holdOnceAStepWaits(*dialog);
    start(*dialog);
    ASSERT_TRUE(waitUntil([&] { return app_.documents().size() == 2; }, 120000));
    const QString scan = dialog->field(1077)->text();
    ASSERT_TRUE(scan.endsWith(".nbx")) << scan.toStdString();
    dialog->reject();
    EXPECT_FALSE(dialog->job().IsRunning());
    ASSERT_EQ(dialogs_.messages().size(), 1u);
    EXPECT_EQ(dialogs_.messages()[0].text,
              "Batch conversion stopped. " + scan + " is left open, not converted.");
    EXPECT_EQ(app_.documents().size(), 2u) << "the pair stays for the user";
    dialog.reset();
    pumpEvents(50);
    EXPECT_EQ(g_pBatchDialog, nullptr);
}

// Calculate lists what it passes over, as a run does: a descriptor whose scan folder is gone.
TEST_F(NbxBatchTest, CalculateListsADescriptorWithoutItsScanFolder) {
    writeScan("Roll_", 1, 500);
    const auto orphan = writeScan("Roll_", 2, 500);
    fs::remove_all(orphan.folder);
    DlgNBXBatchConversion dialog;
    dialog.field(1072)->setText(QString::fromStdString(root_.string()));
    dialog.OnCalculate();
    EXPECT_EQ(dialog.field(1073)->text(), "1");
    EXPECT_EQ(dialog.skippedScans(),
              QStringList{QString::fromStdString(orphan.descriptor.string() + ": No scan folder: " +
                                                 orphan.folder.string() + " does not exist")});
    // A second Calculate lists it once.
    dialog.OnCalculate();
    EXPECT_EQ(dialog.skippedScans().size(), 1);
}

// A run on a folder counts that folder's scans, converts the visible-only scan saying that its
// dust stays, and lists the descriptor without its scan folder with the reason.
TEST_F(NbxBatchTest, ARunListsWhatItConvertedAndWhatItPassedOver) {
    const fs::path scans = root_;
    root_ = app_.folder() / "before";
    for (int i = 1; i <= 3; ++i)
        writeScan("Roll_", i, 500);
    root_ = scans;
    const auto whole = writeScan("Roll_", 1, 500);
    const auto visibleOnly =
        synthetic::writeScan({root_, "Roll_", 2, 500, false, &vis_, nullptr, nullptr});
    const auto orphan = writeScan("Roll_", 3, 500);
    fs::remove_all(orphan.folder);

    DlgNBXBatchConversion dialog;
    dialog.field(1072)->setText(QString::fromStdString((app_.folder() / "before").string()));
    dialog.OnCalculate();
    ASSERT_EQ(dialog.field(1073)->text(), "3");
    start(dialog);
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(tiffOf(whole)) && fs::exists(tiffOf(visibleOnly)) &&
                   dialog.field(1078)->text() == "Waiting for new scans...";
        },
        120000))
        << dialog.field(1078)->text().toStdString();
    EXPECT_EQ(dialog.field(1073)->text(), "2") << "this folder's count";
    EXPECT_EQ(dialog.field(1075)->text(), "2");
    EXPECT_EQ(dialog.convertedScans(),
              (QStringList{QString::fromStdString(whole.descriptor.string()),
                           QString::fromStdString(visibleOnly.descriptor.string() +
                                                  ": visible only: no dust or scratch removal")}));
    EXPECT_EQ(dialog.skippedScans(),
              QStringList{QString::fromStdString(orphan.descriptor.string() + ": No scan folder: " +
                                                 orphan.folder.string() + " does not exist")});
    EXPECT_TRUE(dialogs_.messages().empty()) << "no box in batch mode";
    pumpEvents(20);
    const fs::path shot = artefactsFolder() / "nbx_batch_converted_and_skipped.png";
    fs::create_directories(shot.parent_path());
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));
    dialog.OnCancelConversion();
    ASSERT_TRUE(waitUntil([&] { return !dialog.job().IsRunning(); }, 120000));
}

}  // namespace
