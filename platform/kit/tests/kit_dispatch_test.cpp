// Load, Decode and Save: the probe order, the raw-scan hooks, the escape values and safe saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

namespace fs = std::filesystem;

// A stand-in raw-scan decoder: it accepts images whose record names a "vs.txt" and otherwise
// fails as the real one does when the scan's files are missing.
struct FakeNbx {
    // Count of hook calls since SetUp. The three fields are static because the hook is registered
    // as a plain function pointer with no object to write into. The probe tests read them after a
    // load to see whether, and how, the raw-scan decoder was reached.
    static inline int calls = 0;
    // File position seen on entry to the hook. It stays -1 until the first call, so a 0 here shows
    // the call happened and that it started at the beginning of the file.
    static inline int64_t position = -1;
    // Copy of the name the image recorded before the hook ran; empty until the first call.
    static inline std::string fileName;

    static bool decode(KitImage& image, KitFile& file) {
        ++calls;
        position = file.Tell();
        fileName = image.GetRawScan().fileName;
        // Only the name decides the outcome; the file's bytes are never read, so any content works
        // for the success test.
        if (fileName.ends_with("vs.txt")) {
            image.Create(3, 2, 24, KIT_FORMAT_NBX);
            // 18 is 3 x 2 x 3, the six pixels of the image just created times three.
            image.GetRawScan().samples = makeRawSampleBuffer(18);
            return true;
        }
        // Failure path: the frame count and error text set here are what
        // FailedRawScanDecodeReportsItsTextAndFrameCount expects Load to leave in place.
        image.SetNumFrames(1);
        image.SetLastError("Error encountered while opening NBX file");
        return false;
    }
};

// Fixture shared by every test in this file: each test gets the hook installed and a fresh
// temporary folder.
class KitDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        // The statics outlive each test, so they are reset here; otherwise the call counts would
        // add up across tests.
        FakeNbx::calls = 0;
        FakeNbx::position = -1;
        // Registration happens before every test, so each load or decode can reach the hook.
        kitRegisterNbxDecoder(FakeNbx::decode);
    }
    // Passing nullptr removes the hook, so it does not stay registered after the test.
    void TearDown() override { kitRegisterNbxDecoder(nullptr); }

    kittest::TempDir dir;
};

// Writes a 10 x 6 RGB image to the path given as the first argument. Red is x * 20, green is y *
// 40 and blue is x + y, with y counted from the top.
const char* kPilTiff = R"(
import sys
import numpy as np
from PIL import Image
y, x = np.mgrid[0:6, 0:10]
Image.fromarray(np.stack([x * 20, y * 40, x + y], -1).astype(np.uint8)).save(sys.argv[1])
)";

// page.tif does not end in vs.txt, so the hook fails and the probe must go on to TIFF.
TEST_F(KitDispatch, TiffOfUnknownTypeDecodesAfterTheEarlierFormatsFail) {
    std::string path = dir.file("page.tif");
    ASSERT_EQ(kittest::runPython(kPilTiff, {path}), 0);
    KitImage image(path.c_str(), KIT_FORMAT_UNKNOWN);
    ASSERT_TRUE(image.IsValid()) << image.GetLastError();
    EXPECT_EQ(image.GetType(), KIT_FORMAT_TIF);
    EXPECT_EQ(FakeNbx::calls, 1) << "the raw-scan decoder is tried before TIFF";
    EXPECT_EQ(FakeNbx::position, 0) << "each attempt starts from the rewound file";
    EXPECT_EQ(FakeNbx::fileName, path) << "the decoder sees the recorded file name";
    EXPECT_EQ(image.GetRawScan().fileName, path);
    // Row 5 of the decoded 6-row image is the script's top row, y = 0. There x = 9 gives red 180,
    // green 0 and blue 9, the values in the expected quad.
    EXPECT_EQ(image.GetPixelColor(9, 5, false), (KitRGBQuad{9, 0, 180, 0}));
}

TEST_F(KitDispatch, EarlierFormatsWinBeforeTheRawScanDecoder) {
    KitImage source = kittest::makePatternImage(4, 4, 8);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(source.Encode(bytes, KIT_FORMAT_BMP));
    KitImage image;
    // BMP is recognised earlier in the probe than the raw-scan hook, so the hook count stays 0.
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_UNKNOWN));
    EXPECT_EQ(image.GetType(), KIT_FORMAT_BMP);
    EXPECT_EQ(FakeNbx::calls, 0);
}

TEST_F(KitDispatch, RawScanDescriptorDecodesThroughTheProbe) {
    std::string path = dir.file("vs.txt");
    // The contents "10\n" do not matter, because the hook succeeds on the name alone.
    kittest::writeFile(path, {'1', '0', '\n'});
    KitImage image(path.c_str(), KIT_FORMAT_UNKNOWN);
    ASSERT_TRUE(image.IsValid()) << image.GetLastError();
    EXPECT_EQ(image.GetType(), KIT_FORMAT_NBX);
    EXPECT_NE(image.GetRawScan().samples, nullptr);
    EXPECT_EQ(image.GetRawScan().fileName, path);
}

TEST_F(KitDispatch, FailedRawScanDecodeReportsItsTextAndFrameCount) {
    std::string path = dir.file("ir.txt");
    kittest::writeFile(path, {'x'});
    // The format is given explicitly here, so the hook is called directly and its failure is what
    // the load reports.
    KitImage image(path.c_str(), KIT_FORMAT_NBX);
    EXPECT_FALSE(image.IsValid());
    EXPECT_STREQ(image.GetLastError(), "Error encountered while opening NBX file");
    EXPECT_EQ(image.GetNumFrames(), 1);
    EXPECT_EQ(image.GetRawScan().fileName, path);
}

TEST_F(KitDispatch, UnknownBytesFailEveryFormat) {
    // Sixty-four bytes of 0x5A should match no format. The probe reaches the hook exactly once,
    // and some error text must remain afterwards.
    std::vector<uint8_t> junk(64, 0x5A);
    KitImage image;
    EXPECT_FALSE(image.Decode(junk.data(), junk.size(), KIT_FORMAT_UNKNOWN));
    EXPECT_EQ(FakeNbx::calls, 1);
    EXPECT_NE(std::string(image.GetLastError()), "");
}

TEST_F(KitDispatch, FailedDecodeKeepsThePreviousImage) {
    KitImage image = kittest::makePatternImage(5, 5, 24);
    std::vector<uint8_t> junk(10, 1);
    // Ten bytes are too few to decode as a BMP. The test expects the 5 x 5 image to survive the
    // failed call unchanged.
    EXPECT_FALSE(image.Decode(junk.data(), junk.size(), KIT_FORMAT_BMP));
    EXPECT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 5u);
}

TEST_F(KitDispatch, EscapeValuesStopOrKeepPartialDecodes) {
    KitImage source = kittest::makePatternImage(8, 8, 24);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(source.Encode(bytes, KIT_FORMAT_BMP));
    KitImage cancelled;
    // An escape value of 1 makes Decode give up with the text "Cancelled", even on a complete
    // file.
    cancelled.SetEscape(1);
    EXPECT_FALSE(cancelled.Decode(bytes.data(), bytes.size(), KIT_FORMAT_BMP));
    EXPECT_STREQ(cancelled.GetLastError(), "Cancelled");

    // At 24 bits, an 8-pixel row takes 24 bytes, so cutting 40 bytes off the end removes more than
    // one stored row.
    bytes.resize(bytes.size() - 40);  // the top rows are missing

    KitImage strict;
    EXPECT_FALSE(strict.Decode(bytes.data(), bytes.size(), KIT_FORMAT_BMP));
    KitImage lenient;
    // An escape value of -1 keeps whatever rows were decoded instead of failing. Row 0 is stored
    // first and survives the cut, so it still matches the source.
    lenient.SetEscape(-1);
    ASSERT_TRUE(lenient.Decode(bytes.data(), bytes.size(), KIT_FORMAT_BMP));
    EXPECT_EQ(lenient.GetPixelColor(3, 0), source.GetPixelColor(3, 0));
}

TEST_F(KitDispatch, LoadOfAMissingFileNamesIt) {
    std::string path = dir.file("none.bmp");
    KitImage image(path.c_str(), KIT_FORMAT_BMP);
    EXPECT_FALSE(image.IsValid());
    EXPECT_NE(std::string(image.GetLastError()).find(path), std::string::npos);
    // The file name is recorded even when opening the file fails.
    EXPECT_EQ(image.GetRawScan().fileName, path);
}

TEST_F(KitDispatch, FormatsNotBuiltFailWithText) {
    KitImage image = kittest::makePatternImage(2, 2, 24);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(image.Encode(bytes, KIT_FORMAT_WMF));
    EXPECT_FALSE(image.Encode(bytes, KIT_FORMAT_UNKNOWN));
    KitImage* pages[] = {&image, &image};
    KitMemFile file;
    // The same image given twice as the pages of a multi-page BMP is expected to fail, leaving
    // error text.
    EXPECT_FALSE(image.Encode(&file, pages, 2, KIT_FORMAT_BMP));
    EXPECT_NE(std::string(image.GetLastError()), "");
}

// Names are sorted so the comparisons do not depend on the order in which the directory lists its
// entries.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(KitDispatch, FailedSaveLeavesTheOldFileAndNoLeftovers) {
    std::string path = dir.file("keep.bmp");
    kittest::writeFile(path, {'o', 'l', 'd'});
    KitImage image = kittest::makePatternImage(4, 4, 24);
    // Two ways to fail: a format that cannot be encoded, then an image with no pixels. Neither may
    // touch keep.bmp.
    EXPECT_FALSE(image.Save(path.c_str(), KIT_FORMAT_WMF));
    KitImage empty;
    EXPECT_FALSE(empty.Save(path.c_str(), KIT_FORMAT_BMP));
    EXPECT_EQ(kittest::readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Only keep.bmp may remain, so a failed save must leave no temporary file behind.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"keep.bmp"});
}

TEST_F(KitDispatch, SaveReplacesTheFileWithOrdinaryPermissions) {
    std::string path = dir.file("new.bmp");
    KitImage image = kittest::makePatternImage(4, 4, 8);
    ASSERT_TRUE(image.Save(path.c_str(), KIT_FORMAT_BMP)) << image.GetLastError();
    // The second save checks replacing an existing file. The listing then shows that no temporary
    // file is left over.
    ASSERT_TRUE(image.Save(path.c_str(), KIT_FORMAT_BMP)) << "over an existing file";
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"new.bmp"});
    KitImage back(path.c_str(), KIT_FORMAT_BMP);
    EXPECT_TRUE(kittest::samePixels(back, image));

    std::string reference = dir.file("ref");
    // A file made with fopen in "w" mode gets the process's usual creation mode. Its permission
    // bits are the reference the saved file must match.
    std::fclose(std::fopen(reference.c_str(), "w"));
    struct stat ours {};
    struct stat theirs {};
    stat(path.c_str(), &ours);
    stat(reference.c_str(), &theirs);
    EXPECT_EQ(ours.st_mode & 0777, theirs.st_mode & 0777) << "not the temporary file's 0600";
}

TEST_F(KitDispatch, SaveThroughALinkReplacesTheFileItNames) {
    std::string real = dir.file("real.bmp");
    std::string link = dir.file("link.bmp");
    kittest::writeFile(real, {'o', 'l', 'd'});
    fs::create_symlink(real, link);
    KitImage image = kittest::makePatternImage(4, 3, 24);
    ASSERT_TRUE(image.Save(link.c_str(), KIT_FORMAT_BMP)) << image.GetLastError();
    // The link must still be a link after the save, and the new pixels must be readable through
    // real.bmp.
    EXPECT_TRUE(fs::is_symlink(link));
    KitImage back(real.c_str(), KIT_FORMAT_BMP);
    EXPECT_TRUE(kittest::samePixels(back, image));
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"link.bmp", "real.bmp"}));
}

TEST_F(KitDispatch, SaveLeavesAWriteProtectedFileAlone) {
    // The superuser can write a read-only file, so the expectation below would not hold when
    // running as root.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser may write every file";
    }
    std::string path = dir.file("locked.bmp");
    kittest::writeFile(path, {'o', 'l', 'd'});
    // Read access for the owner only. The folder stays writable, yet the save is still expected to
    // fail and leave the old bytes in place.
    fs::permissions(path, fs::perms::owner_read);
    KitImage image = kittest::makePatternImage(4, 3, 24);
    EXPECT_FALSE(image.Save(path.c_str(), KIT_FORMAT_BMP));
    EXPECT_NE(std::string(image.GetLastError()).find("locked.bmp"), std::string::npos);
    EXPECT_EQ(kittest::readFile(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"locked.bmp"});
}

TEST_F(KitDispatch, SaveIntoAMissingFolderFailsWithItsName) {
    std::string path = dir.file("no/such/folder/x.bmp");
    KitImage image = kittest::makePatternImage(2, 2, 24);
    EXPECT_FALSE(image.Save(path.c_str(), KIT_FORMAT_BMP));
    // The error text must contain the full requested path, not only the last part of it.
    EXPECT_NE(std::string(image.GetLastError()).find(path), std::string::npos);
}

}  // namespace
