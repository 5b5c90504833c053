// The job's entry points with the dialog's arguments: paths, gamma, histogram, options, texts,
// then a Start Scan whose job runs over what was handed over.
#include <gtest/gtest.h>

#include "scanner/job/tests/support/EmulatedScanFixture.h"
#include "scanner/job/FrameProcessing.h"
#include "scanner/job/ScanHistogram.h"

namespace fs = std::filesystem;

using ScanJobEntryPointsTest = EmulatedScanFixture;

TEST_F(ScanJobEntryPointsTest, StartScanRunsOverTheHandedOverParameters) {
    ScanHistogram histogram;
    frameSetPaths(out_.string(), "Roll9_");
    frameSetGamma(1.0f);
    frameSetHistogram(&histogram);
    fsSetScanOptions(0, 0, 0, 1, 0, 0, 500, kCompositionColour, 14, 1, 0, 1);
    fsSetScanModeValues(44, -49, 600, 37, -49, 260, 33, -49, 150, 0, 6);
    fsSetScanTexts("(c) Entry", "Entry Tester", "Provia");

    const ScanParameters p = fsScanParameters();
    EXPECT_EQ(p.directory, out_.string());
    EXPECT_EQ(p.prefix, "Roll9_");
    EXPECT_EQ(p.gamma, 1.0f);
    EXPECT_EQ(p.histogram, &histogram);
    EXPECT_EQ(p.frames, (std::array<int, 6>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(p.medium, 1);
    EXPECT_EQ(p.scanMode.shutter[1], 260);
    EXPECT_EQ(p.author, "Entry Tester");

    RecordingTarget target;
    CScanJob job;  // no parameters of its own: fsRunScanJobFor with itself
    ASSERT_TRUE(job.Start(&target, WM_SCAN_PROGRESS));
    job.Join();
    EXPECT_EQ(job.Result(), 0);
    EXPECT_TRUE(job.Report().failures().empty()) << job.Report().failures().front();
    EXPECT_EQ(target.values(SP_PASS), (std::vector<long>{6, 7}));
    EXPECT_EQ(target.values(SP_DONE), (std::vector<long>{1, 1}));
    const fs::path frame = out_ / "Img" / "Roll9_" / "Roll9_1";
    EXPECT_EQ(readFile(frame / "vs.txt"), "738\n3000\n500\n14\n");
    EXPECT_TRUE(fs::is_regular_file(frame / "vs.tif"));
    const std::string nbx = readFile(out_ / "Img" / "Roll9_" / "Roll9_1.nbx");
    EXPECT_NE(nbx.find("(c) Entry"), std::string::npos);
    EXPECT_NE(nbx.find("Provia"), std::string::npos);

    // A refused hand-over (no folder) is the job's failure, not a crash.
    frameSetPaths("", "Roll9_");
    EXPECT_EQ(fsRunScanJobFor(nullptr), 1);
    EXPECT_FALSE(fsLastScanJobReport().failures().empty());
    frameSetHistogram(nullptr);
}
