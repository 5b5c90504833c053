/*
 * Unit tests for the raw-scan export steps, each run on small records whose samples can be worked
 * out from their position. The tests cover cropping, restarting from the loaded picture, reversing
 * a row, writing 48-bit TIFFs, the TIFF date text, naming the next scan, and deleting a scan
 * folder. Each fixture makes its own temporary folder, and TIFFs land beside that folder, named
 * after it. The `picture` helper builds the input records, and `readTiff` reads a written file
 * back row by row through libtiff.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>

#include "demo/rawscan/RawAlignment.h"
#include "demo/rawscan/RawCrop.h"
#include "demo/rawscan/RawSamples.h"
#include "demo/rawscan/RawScanSave.h"
#include "demo/rawscan/RawTiff.h"
#include "demo/rawscan/ScanFolder.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// A fixed instant, so repeated saves write the same date and the same bytes.
const RawScanClock kClock = [] { return std::chrono::system_clock::time_point(); };

// A record of w x h pixels whose sample (x, y, c) is 1000 y + 10 x + c.
RawScanState picture(int32_t w, int32_t h, bool infrared, const fs::path& folder) {
    // The loaded size is set equal to the current size, and the stem sits inside `folder`.
    // Example: RGB sample (x 3, y 2, c 1) is 2000 + 30 + 1 = 2031.
    RawScanState s;
    s.isInfrared = infrared ? 1 : 0;
    s.width = s.loadedWidth = w;
    s.height = s.loadedHeight = h;
    s.dpi = 2000;
    const size_t channels = infrared ? 1 : 3;
    s.samples = allocateRawSamples(size_t(w) * h * channels, "no memory");
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            for (size_t c = 0; c < channels; ++c) {
                s.samples[(size_t(y) * w + x) * channels + c] =
                    static_cast<uint16_t>(1000 * y + 10 * x + c);
            }
        }
    }
    // Two bytes per sample, so a 200 x 100 RGB record gives 120000. The crop test expects this
    // figure to stay the same after cropping.
    s.bufferBytes = static_cast<int32_t>(size_t(w) * h * channels * 2);
    s.stemPath = (folder / (infrared ? "ir" : "vs")).string();
    return s;
}

// The TIFF's pixels, scanline 0 first.
std::vector<uint16_t> readTiff(const fs::path& path, uint32_t& w, uint32_t& h) {
    // Every file is read as three 16-bit samples per pixel, the infrared TIFF too. On failure it
    // returns an empty vector and leaves w and h untouched.
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    if (tif == nullptr) {
        return {};
    }
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint16_t> pixels(size_t(w) * h * 3);
    for (uint32_t row = 0; row < h; ++row) {
        EXPECT_EQ(TIFFReadScanline(tif, pixels.data() + size_t(row) * w * 3, row, 0), 1);
    }
    TIFFClose(tif);
    return pixels;
}

class RawTiffExportTest : public ::testing::Test {
  protected:
    // Creates Roll12 inside the temporary folder, so saved files are expected as Roll12.tif and
    // Roll12IR.tif next to it.
    void SetUp() override { fs::create_directories(folder_); }
    synthetic::TempFolder temp_{"tiff"};
    fs::path folder_ = temp_.path() / "Roll12";
};

TEST_F(RawTiffExportTest, CropKeepsTheBoxWhateverItsCornerOrder) {
    // The same box with its corners swapped. Both keep x 10..109 and y 20..69, since right and top
    // are exclusive, leaving 100 x 50. The last pixel's third sample is old (109, 69): 69000 +
    // 1090 + 2.
    for (const KitRect box : {KitRect{10, 70, 110, 20}, KitRect{110, 20, 10, 70}}) {
        RawScanState s = picture(200, 100, false, folder_);
        s.cropLeft = 3;
        cropRawScan(s, box);
        EXPECT_EQ(s.width, 100);
        EXPECT_EQ(s.height, 50);
        EXPECT_EQ(s.cropLeft, 0);
        EXPECT_EQ(s.samples[0], 1000 * 20 + 10 * 10);  // pixel (0, 0) was (10, 20)
        EXPECT_EQ(s.samples[3 * (49 * 100 + 99) + 2], uint16_t(1000 * 69 + 10 * 109 + 2));
        EXPECT_EQ(s.bufferBytes, 200 * 100 * 6);
    }
}

// A box reaching past every edge is clamped to the whole 20 x 10 picture. A zero-width box, a
// zero-height box and a box wholly right of the picture each throw, and the record stays 20 wide.
TEST_F(RawTiffExportTest, CropClampsToThePictureAndRefusesAnEmptyBox) {
    RawScanState s = picture(20, 10, true, folder_);
    cropRawScan(s, KitRect{-5, 1000, 1000, -7});
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    for (const KitRect box : {KitRect{5, 8, 5, 2}, KitRect{3, 4, 9, 4}, KitRect{30, 8, 40, 2}}) {
        EXPECT_THROW(cropRawScan(s, box), RawScanError);
    }
    EXPECT_EQ(s.width, 20);
}

// The 1200 bytes of the loaded 20 x 10 x 3 samples go to the stem's .tmp file, and the reload
// buffer holds 600 samples. After the crop, restarting against itself brings back the full size.
// Old pixel (19, 9), which the crop dropped, reads 9190 again.
TEST_F(RawTiffExportTest, RestartAfterCropReturnsToTheLoadedPicture) {
    RawScanState s = picture(20, 10, false, folder_);
    s.reloadBuffer = allocateRawSamples(600, "no memory");
    std::ofstream(s.stemPath + ".tmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(s.samples.get()), 1200);
    cropRawScan(s, KitRect{2, 8, 12, 3});
    restartAndAlign(s, s, {});
    EXPECT_EQ(s.width, 20);
    EXPECT_EQ(s.height, 10);
    EXPECT_EQ(s.samples[3 * (9 * 20 + 19)], 9000 + 190);
}

// Whole three-sample pixels swap places, while each pixel keeps its channel order.
TEST(ReverseRgb16RowTest, ReversesWholePixels) {
    std::vector<uint16_t> row = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ReverseRgb16Row(row.data(), 3);
    EXPECT_EQ(row, (std::vector<uint16_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

// The buffer holds its bottom row first, so TIFF scanline 0 is buffer row 2 (2000) and scanline 2,
// pixel 3, third sample is buffer row 0: 30 + 2. In the infrared file, scanline 2 starts at index
// 24. The saturated 65535 becomes pure red there, and the next pixel's 10 becomes grey.
TEST_F(RawTiffExportTest, WritesTopRowFirstAndInfraredSaturationInRed) {
    RawScanState vis = picture(4, 3, false, folder_);
    RawScanState ir = picture(4, 3, true, folder_);
    ir.samples[0] = 65535;  // bottom-left pixel
    EXPECT_EQ(saveRawScanTiff(vis, kClock), temp_.path() / "Roll12.tif");
    EXPECT_EQ(saveRawScanTiff(ir, kClock), temp_.path() / "Roll12IR.tif");
    uint32_t w = 0, h = 0;
    const std::vector<uint16_t> v = readTiff(temp_.path() / "Roll12.tif", w, h);
    ASSERT_EQ(w, 4u);
    ASSERT_EQ(h, 3u);
    EXPECT_EQ(v[0], 2000);                  // scanline 0 is buffer row 2
    EXPECT_EQ(v[3 * (2 * 4 + 3) + 2], 32);  // scanline 2 is buffer row 0
    const std::vector<uint16_t> i = readTiff(temp_.path() / "Roll12IR.tif", w, h);
    EXPECT_EQ(std::vector<uint16_t>(i.begin() + 24, i.begin() + 30),
              (std::vector<uint16_t>{65535, 0, 0, 10, 10, 10}));
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.begin() + 3),
              (std::vector<uint16_t>{2000, 2000, 2000}));
    // The samples are left as they were.
    EXPECT_EQ(ir.samples[0], 65535);
}

// The second save must reproduce the first file byte for byte. The file must also be larger than
// its 3600 bytes of pixel data alone.
TEST_F(RawTiffExportTest, SavingTwiceGivesTheSameFile) {
    RawScanState vis = picture(30, 20, false, folder_);
    vis.nbxLines[1] = "(c)\n";
    saveRawScanTiff(vis, kClock);
    const std::string first = synthetic::readFile(temp_.path() / "Roll12.tif");
    saveRawScanTiff(vis, kClock);
    EXPECT_EQ(synthetic::readFile(temp_.path() / "Roll12.tif"), first);
    EXPECT_GT(first.size(), 30u * 20 * 6);
}

// With write permission taken off the folder, the save must throw and keep "old". The check is
// skipped when the user can write anyway. Afterwards a folder is put where the target file goes,
// and the save must throw without leaving a .part file.
TEST_F(RawTiffExportTest, FailedSaveReportsAndKeepsTheOldFile) {
    RawScanState vis = picture(3, 2, false, folder_);
    synthetic::writeFile(temp_.path() / "Roll12.tif", "old");
    fs::permissions(temp_.path(), fs::perms::owner_write, fs::perm_options::remove);
    const bool writable = ::access(temp_.path().c_str(), W_OK) == 0;  // root writes anyway
    if (!writable) {
        EXPECT_THROW(saveRawScanTiff(vis, kClock), RawScanError);
        EXPECT_EQ(synthetic::readFile(temp_.path() / "Roll12.tif"), "old");
    }
    fs::permissions(temp_.path(), fs::perms::owner_write, fs::perm_options::add);
    // A target that is a folder cannot be replaced: reported, no partial file left.
    fs::remove(temp_.path() / "Roll12.tif");
    fs::create_directories(temp_.path() / "Roll12.tif" / "x");
    EXPECT_THROW(saveRawScanTiff(vis, kClock), RawScanError);
    EXPECT_FALSE(fs::exists(temp_.path() / "Roll12.tif.part"));
    // No picture at all.
    RawScanState empty;
    EXPECT_THROW(saveRawScanTiff(empty, kClock), RawScanError);
}

// With TZ set to UTC, the text is month/day/two-digit year, then a 24-hour time.
TEST(RawTiffDateTest, FormatsLocalDateAndTime) {
    setenv("TZ", "UTC", 1);
    tzset();
    const auto when = std::chrono::sys_days(std::chrono::year(2009) / 12 / 31) +
                      std::chrono::hours(23) + std::chrono::minutes(59) + std::chrono::seconds(8);
    EXPECT_EQ(rawScanTiffDate(when), "12/31/09 - 23:59:08");
}

// The trailing digits count on with carry, and the result may grow wider: 099 gives 100, and a
// name with no digits gets 1. Twenty nines, more than a 64-bit integer holds, still roll over.
TEST(NextScanTest, CountsOnFromTheFolderNamesDigits) {
    const struct {
        const char* folder;
        const char* next;
    } cases[] = {
        {"/s/Img/Roll12", "/s/Img/Roll13.nbx"},
        {"/s/Img/Roll", "/s/Img/Roll1.nbx"},
        {"/s/Img/Roll9", "/s/Img/Roll10.nbx"},
        {"/s/Img/Roll099", "/s/Img/Roll100.nbx"},
        {"/s/Img/7", "/s/Img/8.nbx"},
        {"/s/Img/R99999999999999999999", "/s/Img/R100000000000000000000.nbx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextRawScanDescriptor(c.folder), fs::path(c.next)) << c.folder;
    }
}

class ScanFolderTest : public ::testing::Test {
  protected:
    // Roll3 holds loose files and a sub folder with a file inside, and the descriptor Roll3.nbx
    // sits beside it.
    void SetUp() override {
        fs::create_directories(folder_ / "sub");
        for (const char* name : {"vs.txt", "vs.raw", "vs.tmp", "ir.raw", "Cal.raw"}) {
            synthetic::writeFile(folder_ / name, "x");
        }
        synthetic::writeFile(folder_ / "sub" / "inner", "x");
        synthetic::writeFile(descriptor_, "2\n");
    }
    synthetic::TempFolder temp_{"delete"};
    fs::path folder_ = temp_.path() / "Roll3";
    fs::path descriptor_ = temp_.path() / "Roll3.nbx";
};

// Without recursion only the loose files go. With recursion the whole folder goes. A missing
// folder still returns 0.
TEST_F(ScanFolderTest, WithoutRecursionFilesGoAndTheSubFolderStays) {
    EXPECT_EQ(DeleteScanFolder(folder_.c_str(), false), 0);
    EXPECT_TRUE(fs::exists(folder_ / "sub" / "inner"));
    EXPECT_FALSE(fs::exists(folder_ / "vs.raw"));
    EXPECT_EQ(DeleteScanFolder(folder_.c_str(), true), 0);
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(DeleteScanFolder((temp_.path() / "none").c_str(), false), 0);
}

// A link inside the folder is removed without touching its target. A folder that is itself a link
// is refused.
TEST_F(ScanFolderTest, NeverFollowsLinks) {
    const fs::path outside = temp_.path() / "outside";
    fs::create_directories(outside);
    synthetic::writeFile(outside / "keep", "x");
    fs::create_directory_symlink(outside, folder_ / "link");
    EXPECT_EQ(DeleteScanFolder(folder_.c_str(), true), 0);
    EXPECT_TRUE(fs::exists(outside / "keep"));
    EXPECT_FALSE(fs::exists(folder_));
    fs::create_directory_symlink(outside, temp_.path() / "linked");
    EXPECT_NE(DeleteScanFolder((temp_.path() / "linked").c_str(), true), 0);
    EXPECT_TRUE(fs::exists(outside / "keep"));
}

// A relative path is refused, as is a folder without vs.txt or without its descriptor, and in each
// case vs.raw stays. Once the sub folder is gone, both the folder and the descriptor are deleted.
TEST_F(ScanFolderTest, DeletesOnlyARealScan) {
    EXPECT_NE(deleteRawScan("Roll3").code, 0);  // relative
    fs::remove(folder_ / "vs.txt");
    EXPECT_NE(deleteRawScan(folder_).code, 0);
    EXPECT_TRUE(fs::exists(folder_ / "vs.raw"));
    synthetic::writeFile(folder_ / "vs.txt", "x");
    fs::remove(descriptor_);
    EXPECT_NE(deleteRawScan(folder_).code, 0);
    EXPECT_TRUE(fs::exists(folder_ / "vs.raw"));
    synthetic::writeFile(descriptor_, "2\n");
    fs::remove_all(folder_ / "sub");
    const ScanDeletion done = deleteRawScan(folder_);
    EXPECT_EQ(done.code, 0) << done.report;
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_FALSE(fs::exists(descriptor_));
    EXPECT_NE(done.report.find("Deleted"), std::string::npos);
}

// With no infrared samples, the second TIFF fails, so nothing is deleted. The next scan name is
// still reported. Once both TIFFs are written, the folder goes and the TIFFs beside it stay.
TEST_F(ScanFolderTest, SaveDeletesTheScanOnlyAfterEveryTiffWasWritten) {
    fs::remove_all(folder_ / "sub");
    RawScanState vis = picture(4, 3, false, folder_);
    vis.fileName = (folder_ / "vs.txt").string();
    RawScanState ir = picture(4, 3, true, folder_);
    ir.samples.reset();  // the infrared TIFF cannot be written
    const int all = kNbxSaveImage | kNbxSaveIrImage | kNbxDeleteFiles | kNbxLoadNext;
    NbxSaveReport report = saveRawScanTiffs(all, vis, &ir, kClock);
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.deleted);
    EXPECT_TRUE(fs::exists(folder_ / "vs.raw"));
    EXPECT_EQ(report.nextScan, temp_.path() / "Roll4.nbx");

    ir = picture(4, 3, true, folder_);
    report = saveRawScanTiffs(all, vis, &ir, kClock);
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(report.deleted);
    EXPECT_EQ(report.written.size(), 2u);
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_TRUE(fs::exists(temp_.path() / "Roll3.tif"));
    EXPECT_TRUE(fs::exists(temp_.path() / "Roll3IR.tif"));
}

}  // namespace
