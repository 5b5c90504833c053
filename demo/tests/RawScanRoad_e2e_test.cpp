// The whole raw-scan road on a synthetic frame written with the scanner program's file-set
// writer: decode the pair, "Defaults", detection, inpainting, crop and the 48-bit TIFF files,
// checked by tifffile, numpy and tiffinfo against the same scene scanned without defects.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "demo/rawscan/KitImageNBX.h"
#include "demo/rawscan/RawAlignment.h"
#include "demo/rawscan/RawInpaint.h"
#include "demo/rawscan/RawScanSave.h"
#include "demo/tests/support/RawScanScene.h"
#include "demo/tests/support/SyntheticScan.h"
#include "platform/parallel/RowBands.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;
using synthetic::Picture;

namespace {

// The visible buffer is checked as three samples per pixel over W x H, before cropping.
constexpr int32_t W = synthetic::kSceneWidth, H = synthetic::kSceneHeight;
// The built-in 4000 dpi defaults: the scene's shifts; gamma 2.2, IR scale 5, IR translate
// -15360; detection threshold 18 and radius 6.
constexpr const std::array<int32_t, 8>& kShifts = synthetic::kSceneShifts;
const KitRect kCrop = synthetic::kSceneCrop;
// One byte per scene pixel, nonzero where the dusty drawing puts a defect.
const auto defectMask = synthetic::sceneDefects;
const auto drawScan = synthetic::drawScene;

// One visible and one infrared record of the same frame. Each step takes the other one as its
// partner.
struct Road {
    KitImage vis;
    KitImage ir;
};

// "Defaults", then "Scratch and Dust Detection", as the document runs them on a pair.
void defaultsAndDetection(Road& road) {
    // The same settings go on both records before anything runs.
    for (KitImage* image : {&road.ir, &road.vis}) {
        RawScanState& s = image->GetRawScan();
        s.shifts = kShifts;
        s.gamma = 2.2f;
        s.irGain = 5;
        s.irOffset = -15360;
        s.detectThreshold = 18;
        s.detectRadius = 6;
    }
    // Each record is restarted against the other and then gets gamma. The 8-bit view is rebuilt
    // after each step that changes the visible samples, including after detection marks them.
    ASSERT_TRUE(nbxRestartAndAllign(road.ir, road.vis)) << road.ir.GetLastError();
    ASSERT_TRUE(nbxApplyGamma(road.ir)) << road.ir.GetLastError();
    ASSERT_TRUE(nbxRestartAndAllign(road.vis, road.ir)) << road.vis.GetLastError();
    ASSERT_TRUE(nbxApplyGamma(road.vis)) << road.vis.GetLastError();
    ASSERT_TRUE(nbxNeg2Pos(road.vis, 0));
    ASSERT_TRUE(nbxConvertTo8BitImage(road.ir));
    ASSERT_TRUE(nbxConvertTo8BitImage(road.vis));
    ASSERT_TRUE(nbxScratchDetect(road.ir, road.vis)) << road.ir.GetLastError();
    ASSERT_TRUE(nbxConvertTo8BitImage(road.vis));
}

// Inpaints the visible record, crops both to kCrop, and writes the TIFFs selected by `options`.
void inpaintCropAndSave(Road& road, int options) {
    ASSERT_TRUE(nbxInpaint(road.vis)) << road.vis.GetLastError();
    ASSERT_TRUE(nbxConvertTo8BitImage(road.vis));
    for (KitImage* image : {&road.ir, &road.vis}) {
        ASSERT_TRUE(nbxCrop(*image, kCrop)) << image->GetLastError();
        ASSERT_TRUE(nbxConvertTo8BitImage(*image));
    }
    // A fixed instant. With TZ set to UTC it gives the date text handed to the check script, and
    // both threaded runs write the same bytes.
    const RawScanClock clock = [] {
        return std::chrono::system_clock::time_point(
                   std::chrono::sys_days(std::chrono::year(2024) / 3 / 7)) +
               std::chrono::hours(9) + std::chrono::minutes(5) + std::chrono::seconds(3);
    };
    const NbxSaveReport report =
        saveRawScanTiffs(options, road.vis.GetRawScan(), &road.ir.GetRawScan(), clock);
    ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages[0]);
}

// The NBX format is registered before the pair is opened. EXPECT rather than ASSERT returns the
// pair anyway, so a bad load fails in the later steps with its error.
std::unique_ptr<Road> openPair(const synthetic::ScanFiles& files) {
    KitImageNBX::Register();
    auto road =
        std::unique_ptr<Road>(new Road{KitImage(files.visibleTxt.c_str(), KIT_FORMAT_NBX),
                                       KitImage(files.infraredTxt.c_str(), KIT_FORMAT_NBX)});
    EXPECT_TRUE(road->vis.IsValid()) << road->vis.GetLastError();
    EXPECT_TRUE(road->ir.IsValid()) << road->ir.GetLastError();
    return road;
}

TEST(RawScanRoadTest, RestoresDustAndScratchesIntoA48BitTiff) {
    // The TIFF date is written in local time, so UTC keeps it equal to the expected text.
    setenv("TZ", "UTC", 1);
    tzset();
    synthetic::TempFolder temp("road");
    Picture vis, ir, cal;
    // The clean frame is drawn and written first, then the same pictures are redrawn with defects
    // into a second file set.
    drawScan(false, vis, ir, cal);
    const auto cleanFiles =
        synthetic::writeScan({temp.path(), "Clean", 1, 4000, true, &vis, &ir, &cal});
    drawScan(true, vis, ir, cal);
    const auto dustyFiles =
        synthetic::writeScan({temp.path(), "Roll7_", 1, 4000, true, &vis, &ir, &cal});

    // On the defect-free scene no visible pixel may carry a mark.
    auto clean = openPair(cleanFiles);
    defaultsAndDetection(*clean);
    const uint16_t* cs = clean->vis.GetRawScan().samples.get();
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        ASSERT_FALSE(rawScanPixelIsMarked(cs + 3 * i)) << "false defect at pixel " << i;
    }
    // Only the visible TIFF is written, as the reference.
    inpaintCropAndSave(*clean, kNbxSaveImage);

    auto dusty = openPair(dustyFiles);
    EXPECT_EQ(dusty->ir.GetWidth(), uint32_t(W));
    EXPECT_EQ(dusty->vis.GetRawScan().isNegative, 1);
    defaultsAndDetection(*dusty);
    // Every defect of the scene is marked for inpainting.
    const std::vector<uint8_t> d = defectMask();
    const uint16_t* ds = dusty->vis.GetRawScan().samples.get();
    // Only defect pixels are checked here, and the script judges the rest after inpainting.
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i]) {
            ASSERT_TRUE(rawScanPixelIsMarked(ds + 3 * i)) << "defect not found at pixel " << i;
        }
    }
    inpaintCropAndSave(*dusty, kNbxSaveImage | kNbxSaveIrImage);
    // The crop is right minus left wide and top minus bottom high.
    EXPECT_EQ(dusty->vis.GetWidth(), uint32_t(kCrop.right - kCrop.left));
    EXPECT_EQ(dusty->vis.GetHeight(), uint32_t(kCrop.top - kCrop.bottom));

    // The defects of the cropped picture, top row first as the TIFF holds it.
    const std::string mask = synthetic::croppedSceneDefects();
    synthetic::writeFile(temp.path() / "defects.u8", mask);

    // Each TIFF sits beside its scan folder, named after it.
    const fs::path restored = dustyFiles.folder.string() + ".tif";
    const fs::path restoredIr = dustyFiles.folder.string() + "IR.tif";
    const fs::path reference = cleanFiles.folder.string() + ".tif";
    ASSERT_TRUE(fs::exists(restored));
    ASSERT_TRUE(fs::exists(restoredIr));
    // The script must exit with 0. It compares the restored file with the reference and the defect
    // mask, and checks the infrared file and the date.
    const fs::path script = fs::path(SUITE_TEST_SOURCE_DIR) / "check_rawscan_tiff.py";
    EXPECT_EQ(runprogram::run({runprogram::python(), script.string(), restored.string(),
                               reference.string(), (temp.path() / "defects.u8").string(),
                               restoredIr.string(), "03/07/24 - 09:05:03"}),
              0)
        << restored;
}

// The per-pixel steps split by rows over the worker threads: every sample, every byte of the
// 8-bit views and of both TIFF files is the same as when one thread does all the rows.
TEST(RawScanRoadTest, AllThreadsGiveTheBytesOfOneThread) {
    synthetic::TempFolder temp("road_threads");
    Picture vis, ir, cal;
    drawScan(true, vis, ir, cal);
    const auto files =
        synthetic::writeScan({temp.path(), "Roll7_", 1, 4000, true, &vis, &ir, &cal});
    struct Result {
        std::vector<uint16_t> samples;
        std::vector<uint8_t> view;
        std::string tiff;
        std::string tiffIr;
    };
    // Each run reopens the files and repeats every step. The TIFFs are read at once because the
    // next run overwrites them.
    auto run = [&] {
        auto road = openPair(files);
        defaultsAndDetection(*road);
        inpaintCropAndSave(*road, kNbxSaveImage | kNbxSaveIrImage);
        Result r;
        const RawScanState& s = road->vis.GetRawScan();
        // The samples after the crop: width x height x 3.
        r.samples.assign(s.samples.get(), s.samples.get() + size_t(s.width) * size_t(s.height) * 3);
        for (uint32_t y = 0; y < road->vis.GetHeight(); ++y) {
            const uint8_t* row = road->vis.GetBits(y);
            r.view.insert(r.view.end(), row, row + 3 * size_t(road->vis.GetWidth()));
        }
        r.tiff = synthetic::readFile(files.folder.string() + ".tif");
        r.tiffIr = synthetic::readFile(files.folder.string() + "IR.tif");
        return r;
    };
    ASSERT_GT(workerCount(), 0u);
    Result one;
    {
        const WorkerLimit limit(1);
        one = run();
    }
    const Result all = run();
    // A non-empty file is required, since two empty reads would compare equal.
    ASSERT_FALSE(one.tiff.empty());
    EXPECT_TRUE(one.samples == all.samples);
    EXPECT_TRUE(one.view == all.view);
    EXPECT_TRUE(one.tiff == all.tiff);
    EXPECT_TRUE(one.tiffIr == all.tiffIr);
}

}  // namespace
