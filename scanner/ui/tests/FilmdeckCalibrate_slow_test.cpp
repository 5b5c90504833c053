// Calibrate IR through its button: four calibration scans on the job's thread, followed on the
// bars and ended with a message, the dialog drawn all along.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scanner/ui/tests/support/FilmdeckFixture.h"
#include "scanner/RawScanFiles.h"

namespace fs = std::filesystem;
using namespace filmdeck;

namespace {

// Drawn offscreen, before the test program's QApplication is made.
[[maybe_unused]] const int offscreen = ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

using FilmdeckCalibrateTest = FilmdeckFixture;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FilmdeckCalibrateTest, CalibrateIrShowsItsProgressAndSaysWhenItHasFinished) {
    // The holder keeps its film: the user takes frame 1's out when the dialog asks.
    click(IDC_CALIBRATE_IR);
    EXPECT_EQ(
        scripted_->messageTexts(),
        QStringList{"Please remove any film from the holder position 1\nbefore you proceed.\n"});
    // The runs go on while the dialog answers: it is drawn and follows them on its bars.
    ASSERT_TRUE(waitFor([&] { return bar(IDC_PROGRESS_OVERALL)->value() >= 1; }, 120000));
    EXPECT_TRUE(dlg_->scanJob().IsRunning() || !enabled(IDC_CALIBRATE_IR));
    EXPECT_FALSE(enabled(IDC_START_SCAN));
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->maximum(), 4);
    const fs::path shot = fs::path(SUITE_ARTEFACTS_DIR) / "filmdeck_calibrating.png";
    fs::create_directories(shot.parent_path());
    EXPECT_TRUE(dlg_->grab().save(QString::fromStdString(shot.string())));
    ASSERT_TRUE(waitFor(
        [this] { return !dlg_->scanJob().IsRunning() && enabled(IDC_CALIBRATE_IR); }, 600000));
    waitFor([this] { return scripted_->messages().size() >= 2; }, 2000);
    ASSERT_EQ(scripted_->messages().size(), 2u)
        << scripted_->messageTexts().join("|").toStdString();
    EXPECT_EQ(scripted_->messageTexts()[1],
              QString::fromStdString("Calibrate IR has finished: the calibration scans for 500, "
                                     "1000, 2000 and 4000 dpi are in " +
                                     (out_ / "Cal").lexically_normal().string() + ".\n"));
    EXPECT_EQ(bar(IDC_PROGRESS_OVERALL)->text(), "100%");
    for (int dpi : {500, 1000, 2000, 4000}) {
        const fs::path folder = rawScanCalibrationFolder(out_, dpi);
        EXPECT_GT(fs::file_size(folder / "ir.raw"), 0u) << dpi;
        EXPECT_TRUE(fs::is_regular_file(rawScanCalibrationDescriptor(out_, dpi))) << dpi;
    }
    // The calibration scan is the empty window's: every scanner line the same, no film, no
    // dust or scratches.
    const std::string cal = bytesOf(rawScanCalibrationFolder(out_, 500) / "ir.raw");
    ASSERT_EQ(cal.size(), 738u * 1000u);
    for (size_t line = 1; line < 738; ++line)
        ASSERT_EQ(cal.compare(line * 1000, 1000, cal, 0, 1000), 0) << "line " << line;
    EXPECT_FALSE(fs::exists(out_ / "Img"));

    // Then a scan with infrared finds its calibration.
    scripted_->clear();
    tickFrames({1});
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_TRUE(scripted_->messages().empty()) << scripted_->messageTexts().join("|").toStdString();
    EXPECT_GT(fs::file_size(rawScanFrameFolder(out_, "Roll7_", 1) / "ir.raw"), 0u);
    EXPECT_TRUE(fs::is_regular_file(rawScanFrameFolder(out_, "Roll7_", 1) / "vs.tif"));
}

}  // namespace
