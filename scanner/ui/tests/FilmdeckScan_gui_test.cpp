// The Filmdeck dialog scanning from the emulated film scanner, typed and clicked as a user.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "scanner/RawScanFiles.h"
#include "scanner/ScanFileWrites.h"
#include "scanner/job/tests/support/PythonCheck.h"
#include "scanner/ui/HistogramCtrl.h"
#include "scanner/ui/ScanOutcomeText.h"
#include "scanner/ui/tests/support/FilmdeckFixture.h"

namespace fs = std::filesystem;
using namespace filmdeck;

namespace {

constexpr uint8_t kRead = 0x28, kMove = 0xE6;

// Lets the commands held by Block faults go when release() is called, or after 20 s at the
// latest: a dialog that waits for the job on the UI thread (the test's own) cannot hold the test
// for ever.
class BoundedRelease {
  public:
    explicit BoundedRelease(scsi::EmulatedScanner& scanner)
        : thread_([this, &scanner] {
              const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              while (!now_ && std::chrono::steady_clock::now() < limit)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              scanner.releaseBlocked();
          }) {}
    ~BoundedRelease() {
        release();
        thread_.join();
    }
    BoundedRelease(const BoundedRelease&) = delete;
    BoundedRelease& operator=(const BoundedRelease&) = delete;
    void release() { now_ = true; }

  private:
    std::atomic<bool> now_{false};
    std::thread thread_;
};

class FilmdeckScanTest : public FilmdeckFixture {
  protected:
    void SetUp() override {
        FilmdeckFixture::SetUp();
        for (int id : {IDC_PROGRESS_OVERALL, IDC_PROGRESS_FRAME}) {
            std::vector<int>* values = id == IDC_PROGRESS_OVERALL ? &overall_ : &frame_;
            values->push_back(bar(id)->value());
            QObject::connect(bar(id), &QProgressBar::valueChanged,
                             [values](int value) { values->push_back(value); });
        }
    }
    fs::path descriptor(int number) const { return rawScanFrameDescriptor(out_, "Roll7_", number); }
    // Holds the job in the READ command number `call` of the scan (counted from now).
    void blockRead(int call) {
        scsi::InjectedFault fault;
        fault.kind = scsi::FaultKind::Block;
        fault.onCall = call;
        scanner_->injectFault(kRead, fault);
    }
    // The controls a running scan disables, less the three that wait for the thread's end.
    static constexpr int kFields[] = {IDC_PREFIX, IDC_DIRECTORY, IDC_SCANNER_ID,  IDC_RED_GAIN,
                                      IDC_FRAME1, IDC_DPI1000,   IDC_OPEN_CONFIG, IDOK};
    static constexpr int kScannerActions[] = {IDC_START_SCAN, IDC_CALIBRATE_IR, IDC_EJECT};

    std::vector<int> overall_;
    std::vector<int> frame_;
};

TEST_F(FilmdeckScanTest, TwoFramesWithInfraredMoveBothBarsAndWriteTheFileSets) {
    calibrate(500);
    tickFrames({1, 2});
    click(IDC_START_SCAN);
    EXPECT_TRUE(dlg_->scanJob().IsRunning() || !enabled(IDC_START_SCAN));
    for (int id : kFields)
        EXPECT_FALSE(enabled(id)) << id;
    ASSERT_TRUE(waitForJobEnd());
    for (int id : kFields)
        EXPECT_TRUE(enabled(id)) << id;
    for (int id : kScannerActions)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(scripted_->messages().empty()) << scripted_->messageTexts().join("|").toStdString();

    // Bar 1021 counts the four passes of the two ticked frames and ends full; bar 1022 at 0.
    std::vector<int> passes;
    for (int v : overall_)
        if (passes.empty() || passes.back() != v)
            passes.push_back(v);
    ASSERT_FALSE(passes.empty());
    std::vector<int> walked;
    for (int v : passes)
        if (v == static_cast<int>(walked.size()))
            walked.push_back(v);
    EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->maximum(), 4);
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->value(), bar(IDC_PROGRESS_OVERALL)->maximum());
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->text(), "100%");
    EXPECT_EQ(bar(IDC_PROGRESS_FRAME)->value(), 0);
    // Bar 1022 runs through each pass's lines: four climbs.
    int climbs = 0;
    for (size_t i = 1; i < frame_.size(); ++i)
        if (frame_[i] < frame_[i - 1] && frame_[i - 1] > 100)
            ++climbs;
    EXPECT_GE(climbs, 4);

    std::ostringstream gamma;
    gamma.precision(17);
    gamma << static_cast<double>(2.2f);
    const PythonCheckResult check =
        runPythonCheck(fs::path(SUITE_TEST_SOURCE_DIR) / "../../job/tests/check_scan_files.py",
                       {out_.string(), "Roll7_", gamma.str(), "1", "2"});
    EXPECT_EQ(check.status, 0) << check.output;

    // The visible frames' counts reach the histogram page.
    EXPECT_GT(dlg_->histogramCtrl()->histogram()->sampleCount(), 0u);
    click(IDC_REFRESH_HISTOGRAM);
    const QImage& drawn = dlg_->histogramCtrl()->image();
    EXPECT_NE(drawn, QImage(drawn.size(), drawn.format()).copy());
}

TEST_F(FilmdeckScanTest, CancelGivesTheFieldsBackAtOnceAndTheScannerAtTheEnd) {
    click(IDC_IR_OFF);
    tickFrames({1, 2, 3});
    blockRead(3);
    click(IDC_START_SCAN);
    ASSERT_TRUE(scanner_->waitForBlocked(1, std::chrono::seconds(20)));
    click(IDC_CANCEL_SCAN);
    for (int id : kFields)
        EXPECT_TRUE(enabled(id)) << id;
    for (int id : kScannerActions)
        EXPECT_FALSE(enabled(id)) << id;
    dlg_->OnStartScan();  // refused while the thread runs
    dlg_->OnEject();
    EXPECT_TRUE(scripted_->messages().empty());
    scanner_->releaseBlocked();
    ASSERT_TRUE(waitForJobEnd());
    for (int id : kScannerActions)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(fs::is_regular_file(descriptor(1)));
    EXPECT_FALSE(fs::exists(descriptor(2)));
    EXPECT_FALSE(fs::exists(descriptor(3)));
}

// The window's close button mid-scan, while Quit is greyed, does what Escape does: Cancel Scan;
// the dialog stays. Closing again stops the job after the pass being read, waits for it and
// closes.
TEST_F(FilmdeckScanTest, ClosingMidScanCancelsTheScanThenStopsAndWaitsForTheJob) {
    click(IDC_IR_OFF);
    tickFrames({1, 2});
    blockRead(3);
    click(IDC_START_SCAN);
    ASSERT_TRUE(scanner_->waitForBlocked(1, std::chrono::seconds(20)));
    BoundedRelease held(*scanner_);
    dlg_->close();
    EXPECT_TRUE(scripted_->messages().empty());
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_TRUE(dlg_->scanJob().IsRunning());
    EXPECT_TRUE(dlg_->scanJob().StopRequested());
    for (int id : kFields)
        EXPECT_TRUE(enabled(id)) << id;
    saveShot(dlg_.get(), "filmdeck_close_button_mid_scan");

    held.release();
    dlg_->close();
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_FALSE(dlg_->scanJob().IsRunning());
    EXPECT_TRUE(fs::is_regular_file(descriptor(1)));
    EXPECT_FALSE(fs::exists(descriptor(2)));
}

// Escape mid-scan, while Quit is greyed, does what Cancel Scan does and leaves the dialog open;
// when the job has ended the user reads which frames were kept whole and which hold the
// visible pass only.
TEST_F(FilmdeckScanTest, EscapeOrCancelScanStopsTheScanAndSaysWhatWasKept) {
    calibrate(500);
    // At 500 dpi a visible pass takes 36 READs and an infrared pass 12: READ 60 is in frame 2's
    // visible pass.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel Scan");
        scripted_->clear();
        tickFrames({1, 2, 3});
        blockRead(60);
        click(IDC_START_SCAN);
        ASSERT_TRUE(scanner_->waitForBlocked(1, std::chrono::seconds(30)));
        BoundedRelease held(*scanner_);
        if (escape)
            QTest::keyClick(dlg_.get(), Qt::Key_Escape);
        else
            click(IDC_CANCEL_SCAN);
        EXPECT_TRUE(dlg_->isVisible());
        EXPECT_TRUE(dlg_->scanJob().StopRequested());
        for (int id : kFields)
            EXPECT_TRUE(enabled(id)) << id;
        if (escape)
            saveShot(dlg_.get(), "filmdeck_escape_mid_scan");
        held.release();
        ASSERT_TRUE(waitForJobEnd());
        const int first = escape ? 1 : 3;  // the second round numbers on from the first
        const auto name = [](int n) { return "Roll7_" + std::to_string(n); };
        EXPECT_EQ(
            scripted_->messageTexts(),
            QStringList{QString::fromStdString(
                "The scan was cancelled. Kept:\nframe 1 (" + name(first) + "): whole\nframe 2 (" +
                name(first + 1) + "): visible pass only, no infrared pass\n")});
        EXPECT_TRUE(fs::is_regular_file(descriptor(first)));
        EXPECT_TRUE(fs::is_regular_file(rawScanFrameFolder(out_, "Roll7_", first + 1) / "vs.tif"));
        EXPECT_FALSE(fs::exists(rawScanFrameFolder(out_, "Roll7_", first + 1) / "ir.raw"));
        EXPECT_FALSE(fs::exists(descriptor(first + 2)));
        if (escape)
            saveLastMessage("filmdeck_cancelled_scan_kept");
    }
}

// Cancelled while the holder moves to the first frame: no pass is scanned, and the message
// says that nothing was kept.
TEST_F(FilmdeckScanTest, CancelledBeforeAnyFrameSaysNothingWasKept) {
    click(IDC_IR_OFF);
    tickFrames({1, 2});
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::Block;
    fault.onCall = 1;
    scanner_->injectFault(kMove, fault);
    click(IDC_START_SCAN);
    ASSERT_TRUE(scanner_->waitForBlocked(1, std::chrono::seconds(20)));
    BoundedRelease held(*scanner_);
    QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    held.release();
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_EQ(scripted_->messageTexts(),
              QStringList{"The scan was cancelled before any frame was kept.\n"});
    EXPECT_FALSE(fs::exists(descriptor(1)));
}

// A Directory whose disk fills up while frame 1 is written: the scan stops there and one
// message says so in the system's words.
TEST_F(FilmdeckScanTest, AFullDiskStopsTheScanWithOneMessageInPlainWords) {
    calibrate(500);
    setScanWriteFault([](const std::string& target, size_t) {
        return fs::path(target).filename() == "vs.tif" ? ENOSPC : 0;
    });
    tickFrames({1, 2});
    click(IDC_START_SCAN);
    const bool ended = waitForJobEnd();
    setScanWriteFault({});
    ASSERT_TRUE(ended);
    EXPECT_EQ(scripted_->messageTexts(),
              QStringList{QString::fromStdString(
                  "The scan did not complete:\nframe 1 (Roll7_1), visible pass: cannot write " +
                  (rawScanFrameFolder(out_, "Roll7_", 1) / "vs.tif").string() +
                  ": No space left on device. The scan stopped there.\n")});
    EXPECT_EQ(scripted_->messages()[0].icon, MessageIcon::Error);
    EXPECT_FALSE(fs::exists(rawScanFrameFolder(out_, "Roll7_", 1)));
    EXPECT_FALSE(fs::exists(rawScanFrameFolder(out_, "Roll7_", 2)));
    saveLastMessage("filmdeck_full_disk");
}

// Calibrate IR on a full disk: one message names the run as the paths do and says that the
// calibration stopped; the run leaves no description without its samples.
TEST_F(FilmdeckScanTest, CalibrateIrOnAFullDiskSaysTheCalibrationStopped) {
    setScanWriteFault([](const std::string& target, size_t) {
        return fs::path(target).filename() == "ir.raw" ? ENOSPC : 0;
    });
    click(IDC_CALIBRATE_IR);
    const bool ended =
        waitFor([this] { return !dlg_->scanJob().IsRunning() && enabled(IDC_CALIBRATE_IR); });
    setScanWriteFault({});
    ASSERT_TRUE(ended);
    waitFor([this] { return scripted_->messages().size() >= 2; }, 2000);
    const fs::path folder = rawScanCalibrationFolder(out_, 500);
    EXPECT_EQ(scripted_->messageTexts().last(),
              QString::fromStdString(
                  "Calibrate IR did not complete:\nframe 1 (Cal/Cal500), infrared pass: cannot "
                  "write " +
                  (folder / "ir.raw").string() +
                  ": No space left on device. The calibration stopped there.\n"));
    EXPECT_FALSE(fs::exists(folder / "ir.txt"));
    EXPECT_FALSE(fs::exists(folder / "ir.raw"));
    saveLastMessage("filmdeck_calibration_full_disk");
}

// Frames 2 and 5 of six, infrared off: two passes, so the bar is half full after the first.
TEST_F(FilmdeckScanTest, TheOverallBarCountsOnlyTheTickedFrames) {
    click(IDC_IR_OFF);
    tickFrames({2, 5});
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_TRUE(scripted_->messages().empty()) << scripted_->messageTexts().join("|").toStdString();
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->maximum(), 2);
    EXPECT_NE(std::find(overall_.begin(), overall_.end(), 1), overall_.end());
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->text(), "100%");
}

// After Eject the holder goes back in with the next scan, which works as before.
TEST_F(FilmdeckScanTest, AScanAfterEjectFindsTheHolderBackIn) {
    click(IDC_IR_OFF);
    tickFrames({1});
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    click(IDC_EJECT);
    EXPECT_EQ(scanner_->state().holder, scsi::HolderType::None);
    tickFrames({1, 2});
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_TRUE(scripted_->messages().empty()) << scripted_->messageTexts().join("|").toStdString();
    for (int n : {1, 2, 3})
        EXPECT_TRUE(fs::is_regular_file(rawScanFrameFolder(out_, "Roll7_", n) / "vs.tif")) << n;
}

// With no holder to put back, the scan stops at the first frame with one message that says,
// in words, what the scanner reported; nothing that looks like a scan is left behind.
TEST_F(FilmdeckScanTest, WithoutAHolderOneMessageSaysSoAndNoFilesStay) {
    calibrate(500);
    scanner_->setHolder(scsi::HolderType::None, 0);
    tickFrames({1, 2, 3, 4, 5, 6});
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(scripted_->messages().size(), 1u);
    const QString shown = scripted_->messageTexts()[0];
    EXPECT_EQ(shown,
              "The scan did not complete:\nframe 1 (Roll7_1), visible pass: SCAN failed: the "
              "scanner reports NOT READY - MEDIUM NOT PRESENT (no film holder is loaded). The "
              "scan stopped there.\n");
    EXPECT_FALSE(fs::exists(out_ / "Img" / "Roll7_" / "Roll7_1"));
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->value(), 0) << "the bar is not full for a failed scan";
    const fs::path shot = fs::path(SUITE_ARTEFACTS_DIR) / "filmdeck_no_holder.png";
    fs::create_directories(shot.parent_path());
    EXPECT_TRUE(dlg_->grab().save(QString::fromStdString(shot.string())));
}

TEST_F(FilmdeckScanTest, AFailedReadIsReportedWhenTheJobEnds) {
    click(IDC_IR_OFF);
    tickFrames({1});
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 5;
    fault.sense = {0x04, 0x44, 0x00};
    scanner_->injectFault(kRead, fault);
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    ASSERT_EQ(scripted_->messages().size(), 1u);
    EXPECT_TRUE(scripted_->messageTexts()[0].contains("READ failed"))
        << scripted_->messageTexts()[0].toStdString();
}

}  // namespace
