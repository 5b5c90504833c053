// Two frames scanned with infrared from the emulated scanner by the scan job, then restored by
// demo's raw-scan road, and the restored pictures measured against the same film scanned
// without dust and scratches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "scanner/job/tests/support/EmulatedScanFixture.h"
#include "demo/rawscan/KitImageNBX.h"
#include "scanner/job/tests/support/PythonCheck.h"
#include "scanner/RawScanFiles.h"
#include "demo/rawscan/RawScanSave.h"
#include "platform/scsi/emulator/ScanStream.h"
#include "platform/scsi/emulator/SceneReference.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 500;
// The emulated sensor's lag at 500 dpi: red, green and blue lead by 3, 2 and 1 lines; the
// infrared channel is in step. The road undoes it with these shifts (red x, red y, green x,
// green y, blue x, blue y, infrared x, infrared y).
constexpr std::array<int32_t, 8> kShifts = {-3, 0, -2, 0, -1, 0, 0, 0};

// The visible pass the scanner would deliver for holder frame `frame` if the film were clean:
// the clean scene of a window a few lines longer, each channel taken from its lagged line.
std::string cleanVisiblePass(int frame) {
    const std::array<int, 3> lead = scsi::channelLag(kDpi, kDpi).visibleLead;
    const scsi::ScanWindow window{kDpi, kDpi, 0, 0, 4000, 5904 + 8 * 8, 5, 14};
    const std::vector<uint16_t> scene = scsi::cleanVisibleScene(frame, window);
    const int pixels = kDpi, lines = 5904 * kDpi / 4000;
    std::string bytes;
    for (int n = 0; n < lines; ++n) {
        for (int p = 0; p < pixels; ++p) {
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = scene[(size_t(n + lead[c]) * pixels + p) * 3 + c];
                bytes.push_back(static_cast<char>(v & 0xFF));
                bytes.push_back(static_cast<char>(v >> 8));
            }
        }
    }
    return bytes;
}

void copyFileSet(const fs::path& fromPrefixFolder, const fs::path& toPrefixFolder,
                 const std::string& name) {
    fs::create_directories(toPrefixFolder);
    fs::copy(fromPrefixFolder / name, toPrefixFolder / name, fs::copy_options::recursive);
    fs::copy_file(fromPrefixFolder / (name + ".nbx"), toPrefixFolder / (name + ".nbx"));
}

// Opens the pair, applies the defaults, optionally detects and inpaints, saves "<folder>.tif".
void restore(const fs::path& frameFolder, bool repair) {
    KitImageNBX::Register();
    KitImage vis((frameFolder / "vs.txt").c_str(), KIT_FORMAT_NBX);
    KitImage ir((frameFolder / "ir.txt").c_str(), KIT_FORMAT_NBX);
    ASSERT_TRUE(vis.IsValid()) << vis.GetLastError();
    ASSERT_TRUE(ir.IsValid()) << ir.GetLastError();
    for (KitImage* image : {&ir, &vis}) {
        RawScanState& s = image->GetRawScan();
        s.shifts = kShifts;
        s.gamma = 2.2f;
        s.irGain = 5;
        s.irOffset = -15360;
        s.detectThreshold = 18;
        s.detectRadius = 6;
    }
    ASSERT_TRUE(nbxRestartAndAllign(ir, vis)) << ir.GetLastError();
    ASSERT_TRUE(nbxApplyGamma(ir)) << ir.GetLastError();
    ASSERT_TRUE(nbxRestartAndAllign(vis, ir)) << vis.GetLastError();
    ASSERT_TRUE(nbxApplyGamma(vis)) << vis.GetLastError();
    ASSERT_TRUE(nbxNeg2Pos(vis, 0));
    ASSERT_TRUE(nbxConvertTo8BitImage(ir));
    ASSERT_TRUE(nbxConvertTo8BitImage(vis));
    if (repair) {
        ASSERT_TRUE(nbxScratchDetect(ir, vis)) << ir.GetLastError();
        ASSERT_TRUE(nbxConvertTo8BitImage(vis));
        ASSERT_TRUE(nbxInpaint(vis)) << vis.GetLastError();
    }
    const NbxSaveReport report =
        saveRawScanTiffs(kNbxSaveImage, vis.GetRawScan(), &ir.GetRawScan(), systemRawScanClock());
    ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages[0]);
}

using ScanRestoreTest = EmulatedScanFixture;

TEST_F(ScanRestoreTest, ScannedFramesComeOutCleanAfterRestoration) {
    calibrate(kDpi);
    ScanJobReport report;
    ASSERT_EQ(fsRunScanJob(parameters({0, 1, 0, 0, 1, 0}, true), nullptr, &report), 0)
        << report.failures().front();
    const fs::path scanned = out_ / "Img" / "Roll7_";
    const fs::path unrepaired = root_ / "unrepaired" / "Img" / "Roll7_";
    const fs::path clean = root_ / "clean" / "Img" / "Roll7_";
    for (auto [holder, number] : {std::pair{2, 1}, std::pair{5, 2}}) {
        const std::string name = rawScanFrameName("Roll7_", number);
        SCOPED_TRACE(name);
        copyFileSet(scanned, unrepaired, name);
        copyFileSet(scanned, clean, name);
        std::ofstream(clean / name / "vs.raw", std::ios::binary | std::ios::trunc)
            << cleanVisiblePass(holder);
        restore(scanned / name, true);
        restore(unrepaired / name, false);
        restore(clean / name, false);

        const PythonCheckResult check = runPythonCheck(
            fs::path(SUITE_TEST_SOURCE_DIR) / "check_scan_restore.py",
            {(scanned / (name + ".tif")).string(), (unrepaired / (name + ".tif")).string(),
             (clean / (name + ".tif")).string()});
        EXPECT_EQ(check.status, 0) << check.output;
        std::printf("%s: %s", name.c_str(), check.output.c_str());
    }
}

}  // namespace
