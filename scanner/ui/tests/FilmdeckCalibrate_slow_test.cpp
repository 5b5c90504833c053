// Calibrate IR through its button: four calibration scans on the UI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "FilmdeckFixture.h"
#include "RawScanFiles.h"

namespace fs = std::filesystem;
using namespace filmdeck;

namespace {

// Drawn offscreen, before the test program's QApplication is made.
[[maybe_unused]] const int offscreen = ::setenv("QT_QPA_PLATFORM", "offscreen", 0);

using FilmdeckCalibrateTest = FilmdeckFixture;

TEST_F(FilmdeckCalibrateTest, CalibrateIrWritesTheFourCalibrationScans) {
    bool waitCursor = true;
    scanner_->setObserver([&waitCursor](const scsi::CommandEvent&) {
        const QCursor* cursor = QApplication::overrideCursor();
        waitCursor = waitCursor && cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    });
    scanner_->setHolder(scsi::HolderType::Positive, 0);
    click(IDC_CALIBRATE_IR);
    scanner_->setObserver({});
    EXPECT_EQ(
        scripted_->messageTexts(),
        QStringList{"Please remove any film from the holder position 1\nbefore you proceed.\n"});
    for (int dpi : {500, 1000, 2000, 4000}) {
        const fs::path folder = rawScanCalibrationFolder(out_, dpi);
        EXPECT_GT(fs::file_size(folder / "ir.raw"), 0u) << dpi;
        EXPECT_TRUE(fs::is_regular_file(rawScanCalibrationDescriptor(out_, dpi))) << dpi;
    }
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_FALSE(fs::exists(out_ / "Img"));

    // Then a scan with infrared finds its calibration.
    scanner_->setHolder(scsi::HolderType::Positive, 6);
    scripted_->clear();
    tickFrames({1});
    click(IDC_START_SCAN);
    ASSERT_TRUE(waitForJobEnd());
    EXPECT_TRUE(scripted_->messages().empty()) << scripted_->messageTexts().join("|").toStdString();
    EXPECT_GT(fs::file_size(rawScanFrameFolder(out_, "Roll7_", 1) / "ir.raw"), 0u);
    EXPECT_TRUE(fs::is_regular_file(rawScanFrameFolder(out_, "Roll7_", 1) / "vs.tif"));
}

}  // namespace
