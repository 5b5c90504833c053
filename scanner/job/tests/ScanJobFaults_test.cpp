#include <gtest/gtest.h>

#include <cmath>

#include "EmulatedScanFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kRead = 0x28, kDataStatus = 0x34, kScan = 0x1B, kCancel = 0xE4;

bool anyFailureHas(const ScanJobReport& report, const std::string& text) {
    for (const std::string& f : report.failures())
        if (f.find(text) != std::string::npos)
            return true;
    return false;
}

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

TEST_F(ScanJobFaultTest, FailedReadLeavesAShortRawFileAndIsReported) {
    calibrate(500);
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 5;
    fault.sense = {0x04, 0x44, 0x00};
    scanner_->injectFault(kRead, fault);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, false)), 1);
    EXPECT_TRUE(
        anyFailureHas(report_, "frame 1 (Roll7_1), visible pass: READ failed at line 84 of 738"));
    EXPECT_EQ(commandsWith(kRead).size(), 5u);
    EXPECT_EQ(fs::file_size(frameFolder(1) / "vs.raw"), 4u * 21u * 3000u);
    EXPECT_TRUE(fs::is_regular_file(frameFolder(1) / "vs.tif"));
    EXPECT_EQ(afterEachPass(), std::vector<uint8_t>{kCancel});
    // No descriptor claims the short set.
    EXPECT_FALSE(fs::exists(descriptor(1)));
    EXPECT_TRUE(anyFailureHas(report_, "no descriptor is written for an incomplete set"));
}

TEST_F(ScanJobFaultTest, ShortInfraredPassRemovesTheDescriptorOfAnEarlierScan) {
    // A calibration run writes over the same folder each time: the second, failing run must not
    // leave the first run's descriptor beside its short ir.raw.
    calibrate(500);
    const fs::path calDescriptor = out_ / "Cal" / "Cal500.nbx";
    ASSERT_TRUE(fs::is_regular_file(calDescriptor));
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 2;
    fault.sense = {0x04, 0x44, 0x00};
    scanner_->injectFault(kRead, fault);
    ScanParameters p = parameters({1, 0, 0, 0, 0, 0}, true);
    fsSetScanOptions(p, {1, 0, 0, 0, 0, 0}, 500, kCompositionCalibration, 14, 0, 1, 0);
    p.prefix = "Cal";
    EXPECT_EQ(run(p), 1);
    EXPECT_LT(fs::file_size(out_ / "Cal" / "Cal500" / "ir.raw"), 738u * 1000u);
    EXPECT_FALSE(fs::exists(calDescriptor));
    EXPECT_EQ(afterEachPass(), std::vector<uint8_t>{kCancel});
}

TEST_F(ScanJobFaultTest, FailedDataStatusIsReported) {
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.sense = {0x02, 0x04, 0x00};
    scanner_->injectFault(kDataStatus, fault);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, false)), 1);
    EXPECT_TRUE(anyFailureHas(report_, "visible pass: GET DATA STATUS failed"));
    EXPECT_TRUE(commandsWith(kRead).empty());
    EXPECT_EQ(afterEachPass(), std::vector<uint8_t>{kCancel});
    EXPECT_FALSE(fs::exists(descriptor(1)));
}

TEST_F(ScanJobFaultTest, AFailedVisiblePassLeavesNoDescriptorBesideACompleteInfraredPass) {
    calibrate(500);
    scsi::InjectedFault fault;
    fault.kind = scsi::FaultKind::CheckCondition;
    fault.onCall = 1;  // the visible pass's GET DATA STATUS
    fault.sense = {0x02, 0x04, 0x00};
    scanner_->injectFault(kDataStatus, fault);
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_EQ(fs::file_size(frameFolder(1) / "ir.raw"), 738u * 1000u);
    EXPECT_FALSE(fs::exists(frameFolder(1) / "vs.raw"));
    EXPECT_FALSE(fs::exists(descriptor(1)));
    EXPECT_EQ(afterEachPass(), (std::vector<uint8_t>{kCancel, 0x12 /* the closing INQUIRY */}));
}

TEST_F(ScanJobFaultTest, FolderThatCannotBeMadeFailsThePasses) {
    fs::create_directories(out_ / "Img");
    std::ofstream(out_ / "Img" / "Roll7_") << "a file where the prefix folder belongs";
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_TRUE(anyFailureHas(report_, "frame 1 (Roll7_1), visible pass: cannot create"));
    EXPECT_TRUE(anyFailureHas(report_, "frame 1 (Roll7_1), infrared pass: cannot create"));
    EXPECT_TRUE(commandsWith(kRead).empty());
    EXPECT_EQ(target_.posted().back().code, SP_DONE);
    EXPECT_EQ(afterEachPass(), (std::vector<uint8_t>{kCancel, kCancel}));
}

TEST_F(ScanJobFaultTest, MissingCalibrationScanIsReported) {
    EXPECT_EQ(run(parameters({1, 0, 0, 0, 0, 0}, true)), 1);
    EXPECT_TRUE(anyFailureHas(report_, "infrared pass: no Cal.raw"));
    EXPECT_TRUE(fs::is_regular_file(frameFolder(1) / "ir.raw"));
    EXPECT_FALSE(fs::exists(frameFolder(1) / "Cal.raw"));
}

}  // namespace
