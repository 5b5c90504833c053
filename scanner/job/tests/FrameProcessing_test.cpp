/*
 * Unit tests for the frame processing steps, each checked on small synthetic frames with
 * hand-traceable values. The FrameFolder tests write a pass description and raw samples into a
 * per-test temporary folder and read them back with frameReadRaw. The read output is then rotated,
 * and bad descriptions are checked to leave an empty frame and an error text. The other tests
 * build ScanFrame values directly to check the gamma table, the infrared stretch, channel
 * alignment and the histogram window.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "scanner/job/FrameProcessing.h"
#include "scanner/job/ScanHistogram.h"

namespace fs = std::filesystem;

namespace {

class FrameFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests from sharing a
        // folder; anything left from an earlier run is removed first.
        folder_ = fs::temp_directory_path() /
                  ("frame-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A pass of `lines` raw lines whose sample k (in delivery order) is value(k).
    template <class Value>
    void writePass(const char* kind, int lines, int bytesPerLine, int dpi, int storedLines,
                   Value value) {
        // The description holds lines, bytes per line, dpi and 14 significant bits, one per line,
        // as readScanPassDescription expects.
        std::ofstream(folder_ / (std::string(kind) + ".txt")) << lines << "\n"
                                                              << bytesPerLine << "\n"
                                                              << dpi << "\n14\n";
        std::ofstream raw(folder_ / (std::string(kind) + ".raw"), std::ios::binary);
        // Only `storedLines` of the announced lines are written, each sample as two bytes with the
        // low byte first, so a raw file can be made shorter than its description.
        for (int k = 0; k < storedLines * bytesPerLine / 2; ++k) {
            const uint16_t v = value(k);
            const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
            raw.write(bytes, 2);
        }
    }
    fs::path folder_;
};

TEST_F(FrameFolder, ReadMirrorsEachLineAndRotationTurnsItClockwise) {
    // 3 pixels per line, 2 lines; pixel p of line i has red 100i + 10p, green +1, blue +2.
    writePass("vs", 2, 18, 500, 2, [](int k) { return (k / 9) * 100 + (k % 9 / 3) * 10 + k % 3; });
    ScanFrame frame;
    std::string error;
    ASSERT_EQ(frameReadRaw(folder_ / "vs.txt", folder_ / "vs.raw", false, frame, error), 0)
        << error;
    // Each line comes back with its pixels in reverse order while each pixel keeps its red, green,
    // blue order.
    EXPECT_EQ(frame.samples, (std::vector<uint16_t>{20, 21, 22, 10, 11, 12, 0, 1, 2,  //
                                                    120, 121, 122, 110, 111, 112, 100, 101, 102}));
    frameRotate90(frame);
    ASSERT_EQ(frame.width, 2);
    ASSERT_EQ(frame.height, 3);
    // The first raw line, mirrored, is the rightmost column read top to bottom.
    for (int row = 0; row < 3; ++row) {
        // Index (row * 2 + 1) * 3 is red of the right column: rows 0 to 2 hold 20, 10 and 0, the
        // first raw line after mirroring.
        EXPECT_EQ(frame.samples[(row * 2 + 1) * 3], 20 - 10 * row);
        EXPECT_EQ(frame.samples[(row * 2 + 0) * 3], 120 - 10 * row);
    }
}

TEST_F(FrameFolder, ShortRawFileLeavesMissingLinesZero) {
    // Four lines of three 2-byte pixels are announced, but only the first line's three samples are
    // stored.
    writePass("ir", 4, 6, 500, 1, [](int k) { return 1000 + k; });
    ScanFrame frame;
    std::string error;
    ASSERT_EQ(frameReadRaw(folder_ / "ir.txt", folder_ / "ir.raw", true, frame, error), 0);
    // The stored line is mirrored to 1002, 1001, 1000; the three missing lines fill the remaining
    // nine samples with zeros, and the read still returns 0.
    EXPECT_EQ(frame.samples, (std::vector<uint16_t>{1002, 1001, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FrameFolder, UnusableDescriptionsLeaveTheFrameEmpty) {
    struct Case {
        const char* text;
        bool infrared;
    } cases[] = {
        {"2\n0\n500\n14\n", false},   {"0\n18\n500\n14\n", false},
        {"2\n20\n500\n14\n", false},  {"2\n18\n250\n14\n", false},
        {"2\n3\n500\n14\n", true},    {"2\n18\n", false},
        {"-2\n18\n500\n14\n", false}, {"99999999\n18000\n500\n14\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(folder_ / "p.txt") << c.text;
        std::ofstream(folder_ / "p.raw") << std::string(36, '\1');
        ScanFrame frame;
        // Prefilled so that the check shows a failed read empties the frame rather than leaving it
        // untouched.
        frame.samples.assign(5, 7);
        std::string error;
        EXPECT_NE(frameReadRaw(folder_ / "p.txt", folder_ / "p.raw", c.infrared, frame, error), 0);
        EXPECT_TRUE(frame.empty());
        EXPECT_FALSE(error.empty());
    }
    ScanFrame frame;
    std::string error;
    // A description file that does not exist fails as well.
    EXPECT_NE(frameReadRaw(folder_ / "none.txt", folder_ / "p.raw", false, frame, error), 0);
}

TEST(FrameTone, GammaTableAndInfraredStretch) {
    const std::vector<uint16_t> identity = frameBuildGammaTable(1.0);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(identity[i], i);
    const std::vector<uint16_t> table = frameBuildGammaTable(static_cast<float>(2.2f));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[65535], 65535);
    for (int i = 1; i < 65535; ++i) {
        // With gamma 2.2 every value rises or stays put, and the table never decreases.
        ASSERT_GE(table[i], i);
        ASSERT_GE(table[i], table[i - 1]);
    }
    EXPECT_EQ(table[16384], 34898);  // 65535 × (16384 / 65535)^(1 / 2.2) = 34898.98

    ScanFrame infrared;
    infrared.channels = 1;
    infrared.samples = {0, 15360, 15361, 26282, 26283, 65535};
    frameApplyTone(infrared, table);
    // These follow a linear stretch by 6 from 15360, clamped at 65535 (15361 gives 6 and 26282
    // gives 10922 × 6 = 65532), not the gamma table, whose entry for 6 lies far above 6.
    EXPECT_EQ(infrared.samples, (std::vector<uint16_t>{0, 0, 6, 65532, 65535, 65535}));
    EXPECT_TRUE(infrared.toned);
}

TEST(FrameAlign, ChannelsShiftLeftWithTheLastSourceAtTheRightEdge) {
    for (int dpi : {500, 1000, 2000, 4000}) {
        SCOPED_TRACE(dpi);
        const ChannelShifts s = frameChannelShifts(dpi);
        const int shift[3] = {s.red, s.green, s.blue};
        const int width = 40;
        ScanFrame frame;
        frame.width = width;
        frame.height = 2;
        for (int i = 0; i < width * 2 * 3; ++i)
            frame.samples.push_back(static_cast<uint16_t>(i));
        const std::vector<uint16_t> before = frame.samples;
        frameAlignChannels(frame, s);
        for (int y = 0; y < 2; ++y) {
            for (int o = 0; o < width; ++o) {
                for (int c = 0; c < 3; ++c) {
                    // Past the right edge: the rightmost pixel blue could still reach.
                    const int source =
                        o + shift[c] < width ? o + shift[c] : std::min(width - 1, o - 1 + s.blue);
                    EXPECT_EQ(frame.samples[(y * width + o) * 3 + c],
                              before[(y * width + source) * 3 + c])
                        << "row " << y << " column " << o << " channel " << c;
                }
            }
        }
    }
    ScanFrame unaligned;
    unaligned.width = 5;
    unaligned.height = 1;
    // All samples are equal, so this checks only that dpi 160 leaves the size and every value as
    // they were, whatever shifts it yields.
    unaligned.samples = std::vector<uint16_t>(15, 3);
    frameAlignChannels(unaligned, frameChannelShifts(160));
    EXPECT_EQ(unaligned.samples, std::vector<uint16_t>(15, 3));
}

TEST(FrameHistogram, CountsTheCentralWindowOnly) {
    ScanFrame frame;
    frame.width = 25;
    frame.height = 12;
    frame.samples.assign(25 * 12 * 3, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 25; ++x)
            for (int c = 0; c < 3; ++c)
                frame.samples[(y * 25 + x) * 3 + c] = 1000 * c + x + 100 * y;
    const HistogramWindow window = frameHistogramWindow(frame);
    // lastRow and lastColumn are exclusive: rows 1 to 9 and columns 2 to 21 are counted, which
    // gives the 9 × 20 × 3 samples checked below.
    EXPECT_EQ(window.firstRow, 1);
    EXPECT_EQ(window.lastRow, 10);
    EXPECT_EQ(window.firstColumn, 2);
    EXPECT_EQ(window.lastColumn, 22);
    ScanHistogram histogram;
    histogram.AddSample(0, 5);
    frameCollectHistogram(frame, window, histogram);
    EXPECT_EQ(histogram.sampleCount(), 9u * 20u * 3u);
    // The sample added beforehand is gone, so collecting replaces the histogram's earlier contents
    // instead of adding to them.
    EXPECT_EQ(histogram.count(0, 5), 0u);
    EXPECT_EQ(histogram.count(1, 1000 + 2 + 100), 1u);   // column 2, row 1
    EXPECT_EQ(histogram.count(2, 2000 + 21 + 900), 1u);  // column 21, row 9
    EXPECT_EQ(histogram.count(0, 22 + 100), 0u);         // column 22 is outside
    EXPECT_EQ(histogram.count(0, 2 + 1000), 0u);         // row 10 is outside
}

}  // namespace
