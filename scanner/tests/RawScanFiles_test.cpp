/*
 * Tests the raw-scan file layout: frame and calibration paths, the numbering of new frames from
 * existing descriptors, and the nine-line descriptor. It also covers the pass description and the
 * appending sample writer, the error codes when a folder is missing, and the one-time copying of
 * calibration data into a frame folder. Each test runs in its own temporary root.
 */
#include "scanner/RawScanFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class RawScanFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name give each test its own root, and remove_all clears anything
        // left by an earlier run.
        root_ = fs::temp_directory_path() /
                ("rawscanfiles_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void touch(const fs::path& path, const std::string& content = "x") {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete when touch returns.
        std::ofstream(path, std::ios::binary) << content;
    }

    fs::path root_;
};

std::tm sampleTime() {
    std::tm when{};
    // tm counts years from 1900 and months from 0; the descriptor test expects this time as
    // "03/07/24 - 09:05:03".
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;  // March
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    return when;
}

TEST_F(RawScanFilesTest, LaysOutFrameAndCalibrationPaths) {
    EXPECT_EQ(rawScanFrameDescriptor(root_, "Roll7_", 1), root_ / "Img/Roll7_/Roll7_1.nbx");
    EXPECT_EQ(rawScanFrameFolder(root_, "Roll7_", 12), root_ / "Img/Roll7_/Roll7_12");
    EXPECT_EQ(rawScanCalibrationDescriptor(root_, 1000), root_ / "Cal/Cal1000.nbx");
    EXPECT_EQ(rawScanCalibrationFolder(root_, 1000), root_ / "Cal/Cal1000");
    // The calibration name uses a backslash, unlike the host paths above.
    EXPECT_EQ(rawScanCalibrationName(1000), "Cal\\Cal1000");
    // An output folder typed with a final separator gives the same files.
    fs::path withSlash = root_.string() + "/";
    // weakly_canonical folds the doubled separator, so the comparison checks the same target
    // rather than the same spelling.
    EXPECT_EQ(fs::weakly_canonical(rawScanFrameFolder(withSlash, "P", 3)),
              fs::weakly_canonical(rawScanFrameFolder(root_, "P", 3)));
}

TEST_F(RawScanFilesTest, NumbersFramesAfterTheHighestDescriptor) {
    EXPECT_EQ(rawScanHighestFrameNumber(root_, "Roll7_"), 0);  // no folder at all
    ASSERT_EQ(createRawScanFrameFolder(root_, "Roll7_", 1), 0);
    // A prefix folder with no descriptors gives 0, the same as no folder.
    EXPECT_EQ(rawScanHighestFrameNumber(root_, "Roll7_"), 0);  // empty folder: next is 1

    const fs::path folder = rawScanPrefixFolder(root_, "Roll7_");
    touch(folder / "Roll7_9.nbx");
    touch(folder / "Roll7_12.nbx");
    touch(folder / "Roll7_x.nbx");                     // not a number
    touch(folder / "Roll7_40a.nbx");                   // trailing junk
    touch(folder / "Roll7_50.nbx.bak");                // other extension
    touch(folder / "Other_70.nbx");                    // other prefix
    touch(folder / "Roll7_99999999999999999999.nbx");  // does not fit
    fs::create_directory(folder / "Roll7_60.nbx");     // not a regular file
    // Only regular files named the prefix, digits and ".nbx" count, and a number too large is
    // ignored, so 12 is the highest.
    EXPECT_EQ(rawScanHighestFrameNumber(root_, "Roll7_"), 12);
}

TEST_F(RawScanFilesTest, WritesTheNineDescriptorLines) {
    RawScanDescriptorFields fields;
    fields.copyright = "(c) Me\r\n";  // trailing break from the dialog
    fields.author = "A. Author";
    fields.frameName = rawScanCalibrationName(500);
    fields.description = "two\nlines";
    fields.medium = kMediumNegative;
    const fs::path path = rawScanCalibrationDescriptor(root_, 500);
    ASSERT_EQ(createRawScanCalibrationFolder(root_, 500), 0);
    ASSERT_EQ(writeRawScanDescriptor(path, fields, sampleTime()), 0);
    EXPECT_EQ(slurp(path),
              "2\n(c) Me\n03/07/24 - 09:05:03\nA. Author\nCal\\Cal500\ntwo lines\n"
              "CANON    IX-40015G\n?\n1\n");

    // A text without a line break gives the same line as one with it.
    RawScanDescriptorFields plain = fields;
    plain.copyright = "(c) Me";
    EXPECT_EQ(rawScanDescriptorText(plain, sampleTime()),
              rawScanDescriptorText(fields, sampleTime()));
}

TEST_F(RawScanFilesTest, WritesPassDescriptionAndSamples) {
    ASSERT_EQ(writeRawScanPassDescription(root_ / "vs.txt", 5904, 24000, 4000), 0);
    // The three given numbers are written in order, followed by a fixed 14.
    EXPECT_EQ(slurp(root_ / "vs.txt"), "5904\n24000\n4000\n14\n");

    RawScanSampleWriter writer;
    ASSERT_EQ(writer.open(root_ / "vs.raw"), 0);
    const unsigned char block[4] = {1, 2, 3, 4};
    EXPECT_EQ(writer.append(block, 4), 0);
    EXPECT_EQ(writer.append(block, 2), 0);
    EXPECT_EQ(writer.close(), 0);
    // Appends land in call order, so 4 bytes then 2 give the six bytes shown.
    EXPECT_EQ(slurp(root_ / "vs.raw"), std::string("\1\2\3\4\1\2", 6));
}

TEST_F(RawScanFilesTest, ReportsFilesThatCannotBeCreated) {
    const fs::path missing = root_ / "no" / "such" / "folder";
    // The missing folder surfaces as ENOENT rather than a generic failure.
    EXPECT_EQ(writeRawScanPassDescription(missing / "vs.txt", 1, 6, 500), ENOENT);
    EXPECT_NE(writeRawScanDescriptor(missing / "a.nbx", {}, sampleTime()), 0);
    RawScanSampleWriter writer;
    EXPECT_NE(writer.open(missing / "vs.raw"), 0);
    // After a failed open, append reports EBADF instead of writing.
    EXPECT_EQ(writer.append("x", 1), EBADF);
}

TEST_F(RawScanFilesTest, CopiesCalibrationOnceAndNeverOverwrites) {
    const fs::path frame = rawScanFrameFolder(root_, "P", 1);
    ASSERT_EQ(createRawScanFrameFolder(root_, "P", 1), 0);
    // With no calibration folder the copy fails with ENOENT and leaves no partial Cal.raw.
    EXPECT_EQ(copyRawScanCalibration(root_, 4000, frame), ENOENT);
    EXPECT_FALSE(fs::exists(frame / "Cal.raw"));

    ASSERT_EQ(createRawScanCalibrationFolder(root_, 4000), 0);
    touch(rawScanCalibrationFolder(root_, 4000) / "ir.raw", "first");
    EXPECT_EQ(copyRawScanCalibration(root_, 4000, frame), 0);
    EXPECT_EQ(slurp(frame / "Cal.raw"), "first");

    touch(rawScanCalibrationFolder(root_, 4000) / "ir.raw", "second");
    // The second copy succeeds but keeps the first contents, since an existing Cal.raw is never
    // overwritten.
    EXPECT_EQ(copyRawScanCalibration(root_, 4000, frame), 0);
    EXPECT_EQ(slurp(frame / "Cal.raw"), "first");
    // No temporary ".part" file remains after the copies.
    EXPECT_FALSE(fs::exists(frame / "Cal.raw.part"));
}

}  // namespace
