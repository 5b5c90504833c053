/*
 * Unit tests for frameWriteTiff, which are checked by reading the written file back through
 * libtiff. TiffFile opens the result for reading and exposes text tags, numeric tags and 16-bit
 * rows. The tests cover a colour frame's tags, resolution and rows, an infrared frame wider than a
 * fixed 8333-pixel buffer written as grey RGB, and failures that must leave no file behind.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <unistd.h>

#include "scanner/job/FrameTiff.h"

namespace fs = std::filesystem;

namespace {

// Owns the libtiff handle for reading; tif is null when the file cannot be opened, and it is
// closed only when it was opened.
struct TiffFile {
    explicit TiffFile(const fs::path& path) : tif(TIFFOpen(path.c_str(), "r")) {}
    ~TiffFile() {
        if (tif)
            TIFFClose(tif);
    }
    std::string text(uint32_t tag) const {
        const char* value = nullptr;
        return TIFFGetField(tif, tag, &value) == 1 && value ? value : "<none>";
    }
    uint32_t number(uint32_t tag) const {
        uint32_t value = 0;
        TIFFGetField(tif, tag, &value);
        return value;
    }
    std::vector<uint16_t> row(uint32_t y) const {
        // TIFFScanlineSize gives bytes, so halving it sizes a row of 16-bit samples; 3 RGB pixels
        // give 9 entries.
        std::vector<uint16_t> out(static_cast<size_t>(TIFFScanlineSize(tif)) / 2);
        TIFFReadScanline(tif, out.data(), y, 0);
        return out;
    }
    TIFF* tif;
};

class FrameTiffTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per process, created here and removed after each test.
        folder_ = fs::temp_directory_path() / ("tiff-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        when_.tm_year = 126;
        when_.tm_mon = 2;
        when_.tm_mday = 7;
        when_.tm_hour = 9;
        when_.tm_min = 5;
        when_.tm_sec = 3;
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
    std::tm when_{};
};

TEST_F(FrameTiffTest, VisibleFrameCarriesItsTagsAndRows) {
    ScanFrame frame;
    frame.width = 3;
    frame.height = 2;
    frame.dpi = 1000;
    for (int i = 0; i < 18; ++i)
        frame.samples.push_back(static_cast<uint16_t>(i * 3000));
    std::string error;
    const fs::path path = folder_ / "vs.tif";
    ASSERT_EQ(frameWriteTiff(path, frame, 12, {"(c) me", "me", "Velvia\n40"}, when_, error), 0)
        << error;
    // No ".part" file may remain beside the finished TIFF.
    EXPECT_FALSE(fs::exists(folder_ / "vs.tif.part"));
    TiffFile tiff(path);
    ASSERT_NE(tiff.tif, nullptr);
    // The document name is the number passed as the third argument, here 12.
    EXPECT_EQ(tiff.text(TIFFTAG_DOCUMENTNAME), "12");
    EXPECT_EQ(tiff.text(TIFFTAG_DATETIME), "03/07/26 - 09:05:03");
    EXPECT_EQ(tiff.text(TIFFTAG_MAKE), "Canon");
    EXPECT_EQ(tiff.text(TIFFTAG_MODEL), "CanoScan FS4000US");
    EXPECT_EQ(tiff.text(TIFFTAG_ARTIST), "me");
    EXPECT_EQ(tiff.text(TIFFTAG_COPYRIGHT), "(c) me");
    EXPECT_EQ(tiff.text(TIFFTAG_IMAGEDESCRIPTION), "Velvia\n40");
    EXPECT_EQ(tiff.number(TIFFTAG_IMAGEWIDTH), 3u);
    // A whole 2-row frame fits in one strip.
    EXPECT_EQ(tiff.number(TIFFTAG_ROWSPERSTRIP), 2u);
    uint16_t unit = 0;
    float resolution = 0;
    TIFFGetField(tiff.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tiff.tif, TIFFTAG_XRESOLUTION, &resolution);
    // The unit is none, and the x resolution carries the frame's dpi as a bare number.
    EXPECT_EQ(unit, RESUNIT_NONE);
    EXPECT_EQ(resolution, 1000.0f);
    EXPECT_EQ(tiff.row(1), std::vector<uint16_t>(frame.samples.begin() + 9, frame.samples.end()));
}

TEST_F(FrameTiffTest, InfraredSamplesBecomeGreyPixelsOfAnyWidth) {
    ScanFrame frame;
    frame.channels = 1;
    frame.width = 9000;  // wider than a fixed row buffer of 8333 pixels would hold
    frame.height = 2;
    frame.dpi = 4000;
    for (int i = 0; i < 18000; ++i)
        frame.samples.push_back(static_cast<uint16_t>(i * 3));
    std::string error;
    const fs::path path = folder_ / "ir.tif";
    ASSERT_EQ(frameWriteTiff(path, frame, 4000, {}, when_, error), 0) << error;
    TiffFile tiff(path);
    EXPECT_EQ(tiff.text(TIFFTAG_DOCUMENTNAME), "4000");
    const std::vector<uint16_t> row = tiff.row(1);
    // One grey sample becomes three equal RGB samples, so 9000 pixels give 27000 values.
    ASSERT_EQ(row.size(), 27000u);
    for (int x = 0; x < 9000; x += 997)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(row[3 * x + c], static_cast<uint16_t>((9000 + x) * 3));
}

TEST_F(FrameTiffTest, UnwritableFileIsReportedAndLeavesNothing) {
    ScanFrame frame;
    frame.width = frame.height = 1;
    frame.dpi = 500;
    frame.samples = {1, 2, 3};
    std::string error;
    // The folder "none" does not exist, so the open fails and the error text names the path.
    EXPECT_NE(frameWriteTiff(folder_ / "none" / "vs.tif", frame, 1, {}, when_, error), 0);
    EXPECT_NE(error.find("none/vs.tif"), std::string::npos);
    // A default ScanFrame with no pixels is refused.
    EXPECT_NE(frameWriteTiff(folder_ / "empty.tif", ScanFrame{}, 1, {}, when_, error), 0);
    // Neither failure left a file or a temporary part in the folder.
    EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
