// The whole raw-scan road on a synthetic frame written with the scanner program's file-set
// writer: decode the pair, "Defaults", detection, inpainting, crop and the 48-bit TIFF files,
// checked by tifffile, numpy and tiffinfo against the same scene scanned without defects.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "KitImageNBX.h"
#include "RawAlignment.h"
#include "RawInpaint.h"
#include "RawScanSave.h"
#include "support/SyntheticScan.h"

namespace fs = std::filesystem;
using synthetic::Picture;

namespace {

constexpr int32_t W = 200, H = 150;
// The built-in 4000 dpi defaults: shifts red x, red y, green x, green y, blue x, blue y, ir x,
// ir y; gamma 2.2, IR scale 5, IR translate -15360; detection threshold 18 and radius 6.
constexpr std::array<int32_t, 8> kShifts = {-18, 0, -10, 0, -2, 0, -8, 8};
const KitRect kCrop{12, H - 12, W - 20, 10};

// The defects as they lie in the aligned picture: four dust discs and two thin scratches.
std::vector<uint8_t> defectMask() {
    std::vector<uint8_t> d(size_t(W) * H, 0);
    auto set = [&](int32_t x, int32_t y) { d[size_t(y) * W + x] = 1; };
    const int32_t discs[][3] = {{50, 40, 3}, {120, 90, 2}, {160, 50, 3}, {80, 110, 1}};
    for (const auto& c : discs) {
        for (int32_t y = c[1] - c[2]; y <= c[1] + c[2]; ++y) {
            for (int32_t x = c[0] - c[2]; x <= c[0] + c[2]; ++x) {
                if ((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) <= c[2] * c[2]) {
                    set(x, y);
                }
            }
        }
    }
    for (int32_t x = 30; x <= 110; ++x) {
        set(x, 70 + (x - 30) / 20);  // nearly horizontal
    }
    for (int32_t y = 20; y <= 100; ++y) {
        set(130 + (y - 20) / 2, y);  // steep
    }
    return d;
}

// A smooth negative scene, 16-bit, per channel.
double scene(int32_t x, int32_t y, int32_t c) {
    const double base[3] = {22000, 8000, 4000};
    const double dx[3] = {40, 20, 10};
    const double dy[3] = {13, 6, 5};
    return base[c] + dx[c] * x + dy[c] * y;
}

// The scanner's view: each channel displaced by the inverse of its alignment shift, the
// infrared picture also stretched by the inverse of the 115/116 scale. Defects darken it.
void drawScan(bool withDefects, Picture& vis, Picture& ir, Picture& cal) {
    const std::vector<uint8_t> d = withDefects ? defectMask() : std::vector<uint8_t>(W * H, 0);
    auto defect = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < W && y < H && d[size_t(y) * W + x] != 0;
    };
    vis = Picture(W, H, 3);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t fx = x + kShifts[2 * c], fy = y + kShifts[2 * c + 1];
                const double v = scene(fx, fy, c) * (defect(fx, fy) ? 0.45 : 1.0);
                vis.at(x, y, c) = static_cast<uint16_t>(v) >> 2;
            }
        }
    }
    ir = Picture(W, H, 1);
    cal = Picture(W, H, 1);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            ir.at(x, y) = static_cast<uint16_t>(14000 + 40 * (y % 5));
            cal.at(x, y) = static_cast<uint16_t>(12000 + 40 * (y % 5));
        }
    }
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            if (!defect(x, y)) {
                continue;
            }
            const auto o = static_cast<int32_t>(std::trunc((y - kShifts[7]) * kIrVerticalScale));
            const int32_t sx = x - kShifts[6];
            for (const int32_t sy : {o, o + 1}) {
                if (sx >= 0 && sx < W && sy >= 0 && sy < H) {
                    ir.at(sx, sy) = 6000;
                }
            }
        }
    }
}

struct Road {
    KitImage vis;
    KitImage ir;
};

// "Defaults", then "Scratch and Dust Detection", as the document runs them on a pair.
void defaultsAndDetection(Road& road) {
    for (KitImage* image : {&road.ir, &road.vis}) {
        RawScanState& s = image->GetRawScan();
        s.shifts = kShifts;
        s.gamma = 2.2f;
        s.irGain = 5;
        s.irOffset = -15360;
        s.detectThreshold = 18;
        s.detectRadius = 6;
    }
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

void inpaintCropAndSave(Road& road, int options) {
    ASSERT_TRUE(nbxInpaint(road.vis)) << road.vis.GetLastError();
    ASSERT_TRUE(nbxConvertTo8BitImage(road.vis));
    for (KitImage* image : {&road.ir, &road.vis}) {
        ASSERT_TRUE(nbxCrop(*image, kCrop)) << image->GetLastError();
        ASSERT_TRUE(nbxConvertTo8BitImage(*image));
    }
    const RawScanClock clock = [] {
        return std::chrono::system_clock::time_point(
                   std::chrono::sys_days(std::chrono::year(2024) / 3 / 7)) +
               std::chrono::hours(9) + std::chrono::minutes(5) + std::chrono::seconds(3);
    };
    const NbxSaveReport report =
        saveRawScanTiffs(options, road.vis.GetRawScan(), &road.ir.GetRawScan(), clock);
    ASSERT_TRUE(report.ok) << (report.messages.empty() ? "" : report.messages[0]);
}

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
    setenv("TZ", "UTC", 1);
    tzset();
    synthetic::TempFolder temp("road");
    Picture vis, ir, cal;
    drawScan(false, vis, ir, cal);
    const auto cleanFiles =
        synthetic::writeScan({temp.path(), "Clean", 1, 4000, true, &vis, &ir, &cal});
    drawScan(true, vis, ir, cal);
    const auto dustyFiles =
        synthetic::writeScan({temp.path(), "Roll7_", 1, 4000, true, &vis, &ir, &cal});

    auto clean = openPair(cleanFiles);
    defaultsAndDetection(*clean);
    const uint16_t* cs = clean->vis.GetRawScan().samples.get();
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        ASSERT_FALSE(rawScanPixelIsMarked(cs + 3 * i)) << "false defect at pixel " << i;
    }
    inpaintCropAndSave(*clean, kNbxSaveImage);

    auto dusty = openPair(dustyFiles);
    EXPECT_EQ(dusty->ir.GetWidth(), uint32_t(W));
    EXPECT_EQ(dusty->vis.GetRawScan().isNegative, 1);
    defaultsAndDetection(*dusty);
    // Every defect of the scene is marked for inpainting.
    const std::vector<uint8_t> d = defectMask();
    const uint16_t* ds = dusty->vis.GetRawScan().samples.get();
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i]) {
            ASSERT_TRUE(rawScanPixelIsMarked(ds + 3 * i)) << "defect not found at pixel " << i;
        }
    }
    inpaintCropAndSave(*dusty, kNbxSaveImage | kNbxSaveIrImage);
    EXPECT_EQ(dusty->vis.GetWidth(), uint32_t(kCrop.right - kCrop.left));
    EXPECT_EQ(dusty->vis.GetHeight(), uint32_t(kCrop.top - kCrop.bottom));

    // The defects of the cropped picture, top row first as the TIFF holds it.
    const int32_t ch = kCrop.top - kCrop.bottom;
    std::string mask;
    for (int32_t row = 0; row < ch; ++row) {
        const int32_t y = kCrop.bottom + ch - 1 - row;
        for (int32_t x = kCrop.left; x < kCrop.right; ++x) {
            mask.push_back(static_cast<char>(d[size_t(y) * W + x]));
        }
    }
    synthetic::writeFile(temp.path() / "defects.u8", mask);

    const fs::path restored = dustyFiles.folder.string() + ".tif";
    const fs::path restoredIr = dustyFiles.folder.string() + "IR.tif";
    const fs::path reference = cleanFiles.folder.string() + ".tif";
    ASSERT_TRUE(fs::exists(restored));
    ASSERT_TRUE(fs::exists(restoredIr));
    const char* python = std::getenv("SUITE_PYTHON");
    const fs::path script = fs::path(SUITE_TEST_SOURCE_DIR) / "check_rawscan_tiff.py";
    const std::string command = std::string(python ? python : "/usr/bin/python3") + " '" +
                                script.string() + "' '" + restored.string() + "' '" +
                                reference.string() + "' '" + (temp.path() / "defects.u8").string() +
                                "' '" + restoredIr.string() + "' '03/07/24 - 09:05:03'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
