#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>

#include "scanner/ScanFileWrites.h"
#include "scanner/job/tests/support/EmulatedScanFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kRead = 0x28, kDataStatus = 0x34, kScan = 0x1B, kCancel = 0xE4, kMove = 0xE6;

bool anyFailureHas(const ScanJobReport& report, const std::string& text) {
    for (const std::string& f : report.failures())
        if (f.find(text) != std::string::npos)
            return true;
    return false;
}

// A disk that fills up: from the first block written to a file named `first` on, every block
// written to a scan file fails with ENOSPC, as on a full file system.
class DiskFillsUp {
  public:
    explicit DiskFillsUp(std::string first) {
        setScanWriteFault([this, first](const std::string& target, size_t) {
            if (fs::path(target).filename() == first)
                full_ = true;
            return full_ ? ENOSPC : 0;
        });
    }
    ~DiskFillsUp() { setScanWriteFault({}); }

  private:
    std::atomic<bool> full_{false};
};

class ScanJobFaultTest : public EmulatedScanFixture {
  protected:
    // Runs the job with a recording target; returns its code.
    int run(const ScanParameters& p) {
        NotifyOnlyJob job;
        EXPECT_TRUE(job.Start(&target_, WM_SCAN_PROGRESS));
        job.Join();
        return fsRunScanJob(p, &job, &report_);
    }
    fs::path frameFolder(int n) const {
        return out_ / "Img" / "Roll7_" / ("Roll7_" + std::to_string(n));
    }
    fs::path descriptor(int n) const {
        return out_ / "Img" / "Roll7_" / ("Roll7_" + std::to_string(n) + ".nbx");
    }
    // The opcode sent right after each SCAN's pass ended: after its last READ, or after GET
    // DATA STATUS when no READ followed.
    std::vector<uint8_t> afterEachPass() const {
        std::vector<uint8_t> next;
        const auto all = scanner_->commands();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].cdb[0] != kScan)
                continue;
            size_t j = i + 1;
            while (j < all.size() && (all[j].cdb[0] == kDataStatus || all[j].cdb[0] == kRead))
                ++j;
            next.push_back(j < all.size() ? all[j].cdb[0] : 0);
        }
        return next;
    }
    RecordingTarget target_;
    ScanJobReport report_;
};

TEST_F(ScanJobFaultTest, RefusedParametersSendNothing) {
    struct Case {
        const char* directory;
        const char* prefix;
        float gamma;
        const char* message;
    } cases[] = {
        {nullptr, "a/b", 2.2f, "Prefix"},    {nullptr, "..", 2.2f, "Prefix"},
        {nullptr, ".", 2.2f, "Prefix"},      {nullptr, "", 2.2f, "Prefix"},
        {"d:\\nbx\\", "P", 2.2f, "Windows"}, {"C:", "P", 2.2f, "Windows"},
        {"scans\\x", "P", 2.2f, "Windows"},  {"", "P", 2.2f, "Directory"},
        {nullptr, "P", 0.0f, "Gamma"},       {nullptr, "P", -1.0f, "Gamma"},
        {nullptr, "P", NAN, "Gamma"},        {nullptr, "P", INFINITY, "Gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ScanParameters p = parameters({1, 0, 0, 0, 0, 0}, false);
        if (c.directory != nullptr)
            p.directory = c.directory;
        p.prefix = c.prefix;
        p.gamma = c.gamma;
        report_.clear();
        EXPECT_EQ(run(p), 1);
        EXPECT_TRUE(anyFailureHas(report_, c.message));
        EXPECT_TRUE(scanner_->commands().empty());
        EXPECT_EQ(target_.posted().back().code, SP_DONE);
    }
}

TEST_F(ScanJobFaultTest, UnusableDataStatusSkipsThePass) {
    struct Case {
        uint32_t lines, bytesPerLine;
    } cases[] = {{738, 3001},         {0, 3000},       {738, 0},
                 {0x80000000u, 3000}, {200000, 24000}, {2, 0x1000002}};
    calibrate(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " x " + std::to_string(c.bytesPerLine));
        scsi::DataStatusReply reply;
        reply.lines = c.lines;
        reply.bytesPerLine = c.bytesPerLine;
        reply.totalBytes = reply.totalBytes2 = c.lines * c.bytesPerLine;
        scanner_->overrideDataStatus(reply);
        scanner_->clearCommands();
        report_.clear();
        EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
        EXPECT_TRUE(anyFailureHas(report_, "visible pass: unusable data status"));
        EXPECT_TRUE(anyFailureHas(report_, "infrared pass: unusable data status"));
        EXPECT_TRUE(commandsWith(kRead).empty());
        EXPECT_EQ(target_.posted().back().code, SP_DONE);
        // Each refused pass is cancelled before the scanner hears anything else.
        EXPECT_EQ(afterEachPass(), (std::vector<uint8_t>{kCancel, kCancel}));
    }
    EXPECT_FALSE(fs::exists(frameFolder(1) / "vs.raw"));
    EXPECT_FALSE(fs::exists(descriptor(1)));
}

TEST_F(ScanJobFaultTest, LinesLongerThanABlockAreReadOneAtATime) {
    calibrate(500);
    scsi::DataStatusReply reply;
    reply.lines = 3;
    reply.bytesPerLine = 131070;
    reply.totalBytes = reply.totalBytes2 = 3 * 131070;
    scanner_->overrideDataStatus(reply);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 0);
    const auto reads = commandsWith(kRead);
    ASSERT_EQ(reads.size(), 6u);
    for (const auto& r : reads)
        EXPECT_EQ(r.length, 131070u);
    EXPECT_EQ(fs::file_size(frameFolder(1) / "vs.raw"), 3u * 131070u);
    EXPECT_EQ(fs::file_size(frameFolder(1) / "ir.raw"), 3u * 131070u);
    EXPECT_TRUE(fs::is_regular_file(descriptor(1)));
    EXPECT_TRUE(commandsWith(kCancel).empty());  // complete passes need no CANCEL
}

// A READ that fails at the scanner ends the job: the frame leaves no file that looks like a
// scan, the later passes and frames are not tried, the user reads once what the scanner
// reported, and the frame's number serves the next scan.
TEST_F(ScanJobFaultTest, AFailedReadStopsTheJobLeavesNothingAndSaysWhatTheScannerReported) {
    calibrate(500);
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 5;
    fault.sense = {0x04, 0x44, 0x00};
    scanner_->injectFault(kRead, fault);
    EXPECT_EQ(run(parameters({1, 1, 0, 0, 0, 0}, true)), 1);
    EXPECT_EQ(report_.failures(),
              std::vector<std::string>{
                  "frame 1 (Roll7_1), visible pass: READ failed at line 84 of 738: the scanner "
                  "reports HARDWARE ERROR - INTERNAL TARGET FAILURE (the scanner reports a "
                  "hardware fault). The scan stopped there."});
    EXPECT_EQ(commandsWith(kRead).size(), 5u);
    EXPECT_EQ(commandsWith(kScan).size(), 1u) << "no infrared pass, no frame 2";
    EXPECT_EQ(afterEachPass(), std::vector<uint8_t>{kCancel});
    EXPECT_FALSE(fs::exists(frameFolder(1)));
    EXPECT_FALSE(fs::exists(descriptor(1)));
    EXPECT_FALSE(fs::exists(frameFolder(2)));
    EXPECT_EQ(target_.posted().back().code, SP_DONE);

    scanner_->clearFaults();
    report_.clear();
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, false)), 0);
    EXPECT_TRUE(fs::is_regular_file(descriptor(1))) << "the number was not used up";
}

// After Eject, with no holder to put back, the first SCAN is refused: the job says so once,
// in words, and tries no other frame.
TEST_F(ScanJobFaultTest, WithoutAHolderTheJobStopsAtTheFirstFrameAndSaysSo) {
    calibrate(500);
    scanner_->setHolder(scsi::HolderType::None, 0);
    EXPECT_EQ(run(parameters({1, 1, 1, 1, 1, 1}, true)), 1);
    EXPECT_EQ(report_.failures(),
              std::vector<std::string>{
                  "frame 1 (Roll7_1), visible pass: SCAN failed: the scanner reports NOT READY - "
                  "MEDIUM NOT PRESENT (no film holder is loaded). The scan stopped there."});
    EXPECT_EQ(commandsWith(kScan).size(), 1u);
    EXPECT_TRUE(commandsWith(kRead).empty());
    EXPECT_FALSE(fs::exists(out_ / "Img" / "Roll7_" / "Roll7_1"));
    EXPECT_FALSE(fs::exists(out_ / "Img" / "Roll7_" / "Roll7_2"));
    EXPECT_EQ(target_.posted().back().code, SP_DONE);
}

// Calibrate IR without a holder: its first run's SCAN is refused, and the other resolutions
// are not tried, so the user reads the scanner's answer once.
TEST_F(ScanJobFaultTest, WithoutAHolderCalibrationStopsAtItsFirstRunAndSaysSoOnce) {
    scanner_->setHolder(scsi::HolderType::None, 0);
    NotifyOnlyJob job;
    EXPECT_TRUE(job.Start(&target_, WM_SCAN_PROGRESS));
    job.Join();
    EXPECT_EQ(fsRunCalibration(parameters({1, 0, 0, 0, 0, 0}, true), &job, &report_), 1);
    ASSERT_EQ(report_.failures().size(), 1u);
    EXPECT_TRUE(
        anyFailureHas(report_, "(no film holder is loaded). The calibration stopped there."));
    EXPECT_EQ(commandsWith(kScan).size(), 1u);
    EXPECT_FALSE(fs::exists(out_ / "Cal" / "Cal1000"));
}

// A calibration run that fails keeps the calibration scan made before it, whole.
TEST_F(ScanJobFaultTest, AFailedCalibrationRunKeepsThePreviousCalibrationScan) {
    calibrate(500);
    const fs::path calFolder = out_ / "Cal" / "Cal500";
    const fs::path calDescriptor = out_ / "Cal" / "Cal500.nbx";
    const std::string before = readFile(calFolder / "ir.raw");
    ASSERT_EQ(before.size(), 738u * 1000u);
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 2;
    fault.sense = {0x04, 0x44, 0x00};
    scanner_->injectFault(kRead, fault);
    ScanParameters p = parameters({1, 0, 0, 0, 0, 0}, true);
    fsSetScanOptions(p, {1, 0, 0, 0, 0, 0}, 500, kCompositionCalibration, 14, 0, 1, 0);
    p.prefix = "Cal";
    EXPECT_EQ(run(p), 1);
    EXPECT_TRUE(readFile(calFolder / "ir.raw") == before);
    EXPECT_TRUE(fs::is_regular_file(calDescriptor));
    EXPECT_TRUE(fs::is_regular_file(calFolder / "ir.tif"));
    EXPECT_EQ(afterEachPass(), std::vector<uint8_t>{kCancel});
}

// A calibration run that finds the disk full names its run as the paths do ("Cal/Cal500"),
// says that the calibration stopped, and leaves no description without its samples: samples
// that do not fit leave an earlier pair as it was (none on a first calibration); a description
// that does not fit takes the samples it was written for and the earlier description along.
TEST_F(ScanJobFaultTest, AFullDiskStopsACalibrationRunWithoutAHalfWrittenPair) {
    const fs::path calFolder = out_ / "Cal" / "Cal500";
    ScanParameters p = parameters({1, 0, 0, 0, 0, 0}, true);
    fsSetScanOptions(p, {1, 0, 0, 0, 0, 0}, 500, kCompositionCalibration, 14, 0, 1, 0);
    p.prefix = "Cal";
    for (const char* full : {"ir.raw", "ir.txt"}) {
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(full) + (earlier ? " over an earlier calibration" : ""));
            fs::remove_all(calFolder);
            std::string raw, text;
            if (earlier) {
                calibrate(500);
                raw = readFile(calFolder / "ir.raw");
                text = readFile(calFolder / "ir.txt");
            }
            report_.clear();
            {
                DiskFillsUp disk(full);
                EXPECT_EQ(run(p), 1);
            }
            EXPECT_EQ(report_.failures(), std::vector<std::string>{
                                              "frame 1 (Cal/Cal500), infrared pass: cannot write " +
                                              (calFolder / full).string() +
                                              ": No space left on device. The calibration "
                                              "stopped there."});
            const bool kept = earlier && std::string(full) == "ir.raw";
            EXPECT_EQ(fs::exists(calFolder / "ir.raw"), kept);
            EXPECT_EQ(fs::exists(calFolder / "ir.txt"), kept);
            if (kept) {
                EXPECT_TRUE(readFile(calFolder / "ir.raw") == raw);
                EXPECT_TRUE(readFile(calFolder / "ir.txt") == text);
            }
        }
    }
}

TEST_F(ScanJobFaultTest, FailedDataStatusIsReported) {
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.sense = {0x02, 0x04, 0x00};
    scanner_->injectFault(kDataStatus, fault);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, false)), 1);
    EXPECT_TRUE(anyFailureHas(report_,
                              "visible pass: GET DATA STATUS failed: the scanner reports "
                              "NOT READY"));
    EXPECT_TRUE(commandsWith(kRead).empty());
    EXPECT_EQ(afterEachPass(), std::vector<uint8_t>{kCancel});
    EXPECT_FALSE(fs::exists(descriptor(1)));
}

// A visible pass that fails at the scanner ends the frame there: no infrared pass, no files.
TEST_F(ScanJobFaultTest, ADeviceFailureOfTheVisiblePassSkipsTheInfraredPass) {
    calibrate(500);
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 1;  // the visible pass's GET DATA STATUS
    fault.sense = {0x02, 0x04, 0x00};
    scanner_->injectFault(kDataStatus, fault);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_EQ(commandsWith(kScan).size(), 1u);
    EXPECT_FALSE(fs::exists(frameFolder(1)));
    EXPECT_FALSE(fs::exists(descriptor(1)));
    EXPECT_EQ(afterEachPass(), (std::vector<uint8_t>{kCancel}));
}

// A frame whose infrared pass fails after a whole visible pass leaves neither the visible
// files nor the TIFF nor the calibration copy.
TEST_F(ScanJobFaultTest, AFailedInfraredPassRemovesTheFramesVisibleFilesToo) {
    calibrate(500);
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 2;  // the infrared pass's GET DATA STATUS
    fault.sense = {0x04, 0x44, 0x00};
    scanner_->injectFault(kDataStatus, fault);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_EQ(commandsWith(kScan).size(), 2u);
    EXPECT_FALSE(fs::exists(frameFolder(1)));
    EXPECT_FALSE(fs::exists(descriptor(1)));
}

// A folder that cannot be made for another cause than a full disk skips what would have been
// written to it: the passes fail, and the job goes on to the next frame.
TEST_F(ScanJobFaultTest, FolderThatCannotBeMadeFailsThePasses) {
    fs::create_directories(out_ / "Img");
    std::ofstream(out_ / "Img" / "Roll7_") << "a file where the prefix folder belongs";
    EXPECT_EQ(run(parameters({1, 1, 0, 0, 0, 0}, true)), 1);
    // Frame 1 kept nothing, so frame 2 is numbered Roll7_1 too.
    std::vector<std::string> expected;
    for (const char* frame : {"frame 1", "frame 2"})
        for (const char* pass : {"visible", "infrared"})
            expected.push_back(std::string(frame) + " (Roll7_1), " + pass +
                               " pass: cannot create " + frameFolder(1).string() +
                               ": Not a directory");
    EXPECT_EQ(report_.failures(), expected);
    EXPECT_TRUE(commandsWith(kRead).empty());
    EXPECT_EQ(target_.posted().back().code, SP_DONE);
    EXPECT_EQ(afterEachPass(), (std::vector<uint8_t>{kCancel, kCancel, kCancel, kCancel}));
}

// A disk that fills up while frame 1 is written ends the job there, as a failure of the scanner
// would: frame 2 is not scanned, the user reads the cause in the system's words, frame 1
// leaves nothing that looks like a scan, and its number serves the next scan.
TEST_F(ScanJobFaultTest, AFullDiskStopsTheJobAtTheFirstFrameItCannotWrite) {
    struct Case {
        const char* first;  // the file whose write finds the disk full
        const char* pass;   // what the failure text names
    };
    const Case cases[] = {
        {"vs.txt", "visible pass: "},  {"vs.raw", "visible pass: "},
        {"vs.tif", "visible pass: "},  {"ir.txt", "infrared pass: "},
        {"ir.raw", "infrared pass: "}, {"Cal.raw", "infrared pass: "},
        {"Roll7_1.nbx", ""},
    };
    calibrate(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        report_.clear();
        scanner_->clearCommands();
        {
            DiskFillsUp disk(c.first);
            EXPECT_EQ(run(parameters({1, 1, 0, 0, 0, 0}, true)), 1);
        }
        const fs::path file =
            std::string(c.first) == "Roll7_1.nbx" ? descriptor(1) : frameFolder(1) / c.first;
        const std::string separator = *c.pass ? ", " : ": ";
        EXPECT_EQ(report_.failures(),
                  std::vector<std::string>{"frame 1 (Roll7_1)" + separator + c.pass +
                                           "cannot write " + file.string() +
                                           ": No space left on device. The scan stopped there."});
        for (const auto& move : commandsWith(kMove))
            EXPECT_NE(move.cdb[3] << 8 | move.cdb[4], 836) << "frame 2 was not approached";
        EXPECT_FALSE(fs::exists(frameFolder(1)));
        EXPECT_FALSE(fs::exists(descriptor(1)));
        EXPECT_FALSE(fs::exists(frameFolder(2)));
        EXPECT_EQ(target_.posted().back().code, SP_DONE);
    }
    report_.clear();
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 0);
    EXPECT_TRUE(fs::is_regular_file(descriptor(1))) << "the number was not used up";
}

// A calibration scan cut short (a disk that filled up, a copy that broke off) is not copied
// beside the frame's infrared pass: the job says so and the frame has no Cal.raw.
TEST_F(ScanJobFaultTest, ADamagedCalibrationScanIsNotCopied) {
    calibrate(500);
    const fs::path calibration = out_ / "Cal" / "Cal500" / "ir.raw";
    fs::resize_file(calibration, 5000);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_EQ(report_.failures(),
              std::vector<std::string>{"frame 1 (Roll7_1), infrared pass: no Cal.raw: the "
                                       "calibration scan is damaged: " +
                                       calibration.string() +
                                       " holds 5000 of the 738000 bytes that its description "
                                       "announces"});
    EXPECT_FALSE(fs::exists(frameFolder(1) / "Cal.raw"));
    EXPECT_TRUE(fs::is_regular_file(frameFolder(1) / "ir.raw"));
}

TEST_F(ScanJobFaultTest, MissingCalibrationScanIsReported) {
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_TRUE(anyFailureHas(report_, "infrared pass: no Cal.raw"));
    EXPECT_TRUE(fs::is_regular_file(frameFolder(1) / "ir.raw"));
    EXPECT_FALSE(fs::exists(frameFolder(1) / "Cal.raw"));
}

}  // namespace
