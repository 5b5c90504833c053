#include "demo/rawscan/RawScanLoad.h"

#include <gtest/gtest.h>

#include "demo/rawscan/IrCalibration.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;
using synthetic::Picture;

namespace {

// A picture whose samples tell where they came from: (x, y, c) holds 100 x + 7 y + c.
Picture labelled(int32_t w, int32_t h, int32_t channels) {
    Picture p(w, h, channels);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t c = 0; c < channels; ++c) {
                p.at(x, y, c) = static_cast<uint16_t>(100 * x + 7 * y + c);
            }
        }
    }
    return p;
}

RawScanState loaded(const fs::path& txt) {
    RawScanState s;
    s.fileName = txt.string();
    decodeRawScan(s, {});
    return s;
}

class RawScanLoadTest : public ::testing::Test {
  protected:
    synthetic::TempFolder temp_{"load"};
};

TEST_F(RawScanLoadTest, TurnsAndWidensTheVisiblePass) {
    // 5 lines of 12 bytes: a visible picture 5 wide and 2 high.
    const Picture vis = labelled(5, 2, 3);
    const auto files = synthetic::writeScan({temp_.path(), "P", 1, 1000, false, &vis});
    const RawScanState s = loaded(files.visibleTxt);
    EXPECT_EQ(s.isInfrared, 0);
    EXPECT_EQ(s.lineCount, 5);
    EXPECT_EQ(s.bytesPerLine, 12);
    ASSERT_EQ(s.width, 5);
    ASSERT_EQ(s.height, 2);
    EXPECT_EQ(s.bitsPerSample, 16);
    EXPECT_EQ(s.dpi, 1000);
    EXPECT_EQ(s.loadedWidth, 5);
    ASSERT_TRUE(s.reloadBuffer);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(s.samples[3 * (y * 5 + x) + c], vis.at(x, y, c) * 4);
            }
        }
    }
    // The reload copy holds exactly the loaded bytes.
    EXPECT_EQ(fs::file_size(files.folder / "vs.tmp"), 60u);
    EXPECT_EQ(s.stemPath, (files.folder / "vs").string());
    EXPECT_EQ(s.nbxLines[4], "P1\n");
    EXPECT_EQ(s.nbxLines[6], "CANON    IX-40015G\n");
    EXPECT_EQ(s.isNegative, 0);
}

TEST_F(RawScanLoadTest, InfraredPassIsTurnedAndLevelledAgainstCalibration) {
    // 5 lines of 12 bytes: an infrared picture 5 wide and 6 high.
    Picture ir(5, 6, 1, 8000);
    Picture cal(5, 6, 1, 8000);
    // Calibration row 2 reads 1000 brighter; the whole picture is film (no holder).
    for (int32_t x = 0; x < 5; ++x) {
        cal.at(x, 2) = 9000;
        ir.at(x, 2) = 9000;
    }
    const auto files = synthetic::writeScan({temp_.path(), "P", 1, 500, true, nullptr, &ir, &cal});
    const RawScanState s = loaded(files.infraredTxt);
    EXPECT_EQ(s.isInfrared, 1);
    ASSERT_EQ(s.width, 5);
    ASSERT_EQ(s.height, 6);
    EXPECT_FALSE(s.reloadBuffer);
    EXPECT_EQ(s.isNegative, 1);
    ASSERT_EQ(s.irRowLevels.size(), 6u);
    // Levels: the film box is columns 0 .. 4, and the sum runs over columns 0 .. 3 (the box's
    // right column is left out) divided by the full width 5.
    EXPECT_EQ(s.irRowLevels[0], 4 * 32000 / 5);
    EXPECT_EQ(s.irRowLevels[2], 4 * 36000 / 5);
    EXPECT_EQ(s.irMeanLevel, 26133);  // (5 x 25600 + 28800) / 6 = 26133.3
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(s.samples[y * 5 + x], ir.at(x, y) * 4 - s.irRowLevels[y] + 26133)
                << x << "," << y;
        }
    }
    EXPECT_EQ(fs::file_size(files.folder / "ir.tmp"), 60u);
}

TEST(IrCalibrationTest, DividesRowLevelsByTheFullWidth) {
    // 40 columns: 10 of holder (0), then film at 20000; width / 20 = 2 columns are left out
    // at each edge of the film box, and the sum is divided by all 40 columns.
    const int32_t w = 40, h = 3;
    std::vector<uint16_t> s(size_t(w) * h, 20000);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            s[size_t(y) * w + x] = 0;
        }
    }
    const IrFilmBox box = findIrFilmBox(s.data(), w, h);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 39);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 2);
    const IrCalibrationLevels levels = calculateIrCalibration(s.data(), w, h, box);
    // Columns 12 .. 36: 25 columns of 20000, divided by 40.
    EXPECT_EQ(levels.rowLevels, std::vector<int32_t>(3, 12500));
    EXPECT_EQ(levels.meanLevel, 12500);
}

TEST(IrCalibrationTest, AllHolderGivesAnEmptyBoxAndZeroLevels) {
    const int32_t w = 8, h = 6;
    std::vector<uint16_t> s(size_t(w) * h, 3999);
    const IrFilmBox box = findIrFilmBox(s.data(), w, h);
    EXPECT_EQ(box.left, w);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.top, h);
    EXPECT_EQ(box.bottom, -1);
    EXPECT_EQ(calculateIrCalibration(s.data(), w, h, box).rowLevels, std::vector<int32_t>(h, 0));
}

TEST(IrCalibrationTest, CompensationClampsAndLeavesRowsWithoutLevelAlone) {
    std::vector<uint16_t> s = {100, 65500, 7, 7};
    compensateIrWithCalibration(s.data(), 2, 2, {{1000}, 0});  // one level for two rows
    EXPECT_EQ(s, (std::vector<uint16_t>{0, 64500, 7, 7}));
    compensateIrWithCalibration(s.data(), 2, 2, {{0, 0}, 2000});
    EXPECT_EQ(s, (std::vector<uint16_t>{2000, 65535, 2007, 2007}));
}

TEST(RawScanNameTest, InfraredIsToldByTheLastComponentOnly) {
    EXPECT_TRUE(rawScanNameIsInfrared("/scans/Roll1/ir.txt"));
    EXPECT_FALSE(rawScanNameIsInfrared("/scans/ir.txt/vs.txt"));
    EXPECT_FALSE(rawScanNameIsInfrared("/scans/Roll1/vs.txt"));
}

}  // namespace
