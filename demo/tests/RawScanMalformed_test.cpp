// Damaged raw scans: descriptors with bad numbers or NUL bytes, short sample files, missing or
// short calibration copies, long descriptor lines and halves of different sizes. Run under the
// sanitizer build as well.
#include <gtest/gtest.h>

#include <string>

#include "demo/rawscan/RawAlignment.h"
#include "demo/rawscan/RawScanLoad.h"
#include "demo/rawscan/ScratchDetection.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;
using synthetic::Picture;
using namespace std::string_literals;

namespace {

class RawScanMalformedTest : public ::testing::Test {
  protected:
    // A good 4 x 3 scan with infrared and calibration, to be damaged by each case.
    void SetUp() override {
        vis_ = Picture(4, 3, 3, 1000);
        ir_ = Picture(4, 3, 1, 9000);
        cal_ = Picture(4, 3, 1, 9000);
        files_ = synthetic::writeScan({temp_.path(), "Roll7_", 1, 500, false, &vis_, &ir_, &cal_});
    }

    static RawScanState decode(const fs::path& txt) {
        RawScanState s;
        s.fileName = txt.string();
        decodeRawScan(s, {});
        return s;
    }
    static std::string decodeError(const fs::path& txt) {
        try {
            decode(txt);
        } catch (const RawScanError& error) {
            return error.what();
        }
        return "";
    }

    synthetic::TempFolder temp_{"malformed"};
    Picture vis_, ir_, cal_;
    synthetic::ScanFiles files_;
};

TEST_F(RawScanMalformedTest, RefusesBadDescriptionNumbers) {
    struct Case {
        const char* name;
        std::string text;
        bool infrared;
    };
    const Case cases[] = {
        {"zero_lines", "0\n24\n500\n14\n", false},
        {"negative_lines", "-4\n24\n500\n14\n", false},
        {"zero_bytes_per_line", "4\n0\n500\n14\n", false},
        {"negative_bytes_per_line", "4\n-18\n500\n14\n", false},
        {"visible_line_not_whole_pixels", "4\n20\n500\n14\n", false},
        {"infrared_line_odd", "4\n7\n500\n14\n", true},
        {"too_many_lines", "70000\n6\n500\n14\n", false},
        {"line_too_long", "1\n600000\n500\n14\n", false},
        {"scan_too_large", "40000\n60000\n500\n14\n", false},
        {"number_overflows", "99999999999\n24\n500\n14\n", false},
        {"not_a_number", "four\n24\n500\n14\n", false},
        {"three_numbers", "4\n24\n500\n", false},
        {"empty", "", true},
        {"zero_dpi", "4\n24\n0\n14\n", false},
        {"huge_dpi", "4\n24\n2147483647\n14\n", false},
        {"zero_bit_depth", "4\n24\n500\n0\n", false},
        {"huge_bit_depth", "4\n24\n500\n2147483647\n", true},
        {"negative_bit_depth", "4\n24\n500\n-2\n", false},
        {"more_pixels_than_the_kit_takes", "30000\n16000\n500\n14\n", true},  // 240 M
        {"endless_first_number", std::string(size_t{4} << 20, '7') + "\n24\n500\n14\n", false},
        // A NUL byte ends a number early: 5 dpi, or 14 bits followed by more.
        {"nul_inside_a_number", "4\n18\n5\0"s "00\n14\n", false},
        {"nul_after_a_number", "4\n18\n500\n14\0\n"s, false},
        {"nul_inside_an_infrared_number", "4\n6\n500\n1\0"s "4\n", true},
        // A word is a number only when all of it is: none of these reads as the 4 lines, the 18
        // bytes or the 500 dpi before its first stray byte.
        {"hex_marker_inside_a_number", "4x0\n18\n500\n14\n", false},
        {"high_byte_inside_a_number", "4\xff" "0\n18\n500\n14\n", false},
        {"decimal_fraction", "4.0\n18\n500\n14\n", false},
        {"exponent", "4\n18\n5e2\n14\n", false},
        {"unit_after_a_number", "4\n18\n500dpi\n14\n", false},
        {"sign_after_a_number", "4\n18-\n500\n14\n", false},
        {"infrared_fraction", "4\n6.0\n500\n14\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path txt = c.infrared ? files_.infraredTxt : files_.visibleTxt;
        synthetic::writeFile(txt, c.text);
        EXPECT_EQ(decodeError(txt).rfind("Invalid NBX scan description", 0), 0u)
            << decodeError(txt);
    }
}

TEST_F(RawScanMalformedTest, RefusesADescriptorWithANulByte) {
    const std::string good = "2\n(c)\n01/02/26 - 03:04:05\nme\nRoll7_1\nd\nv\n?\n1\n";
    EXPECT_EQ(decodeError(files_.visibleTxt), "");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"in_the_copyright_line", "2\n(c)\0hidden\n01/02/26 - 03:04:05\nme\nRoll7_1\nd\nv\n?\n1\n"s},
        {"ending_the_negative_flag", "2\n(c)\n01/02/26 - 03:04:05\nme\nRoll7_1\nd\nv\n?\n\0"s "1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic::writeFile(files_.descriptor, c.text);
        for (const fs::path& txt : {files_.visibleTxt, files_.infraredTxt}) {
            EXPECT_EQ(decodeError(txt).rfind("Invalid NBX scan description " +
                                                 files_.descriptor.string() + ": a NUL byte in line",
                                             0),
                      0u)
                << decodeError(txt);
        }
    }
    synthetic::writeFile(files_.descriptor, good);
    EXPECT_EQ(decodeError(files_.visibleTxt), "");
}

TEST_F(RawScanMalformedTest, MissingFilesGiveTheOpenError) {
    const struct {
        const char* name;
        const char* removed;
        bool infrared;
    } cases[] = {
        {"no_descriptor", "../Roll7_1.nbx", false},
        {"no_description", "vs.txt", false},
        {"no_samples", "vs.raw", false},
        {"no_calibration", "Cal.raw", true},  // an infrared half without Cal.raw fails
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::remove(files_.folder / c.removed);
        EXPECT_EQ(decodeError(c.infrared ? files_.infraredTxt : files_.visibleTxt),
                  "Error encountered while opening NBX file");
    }
    // Without Cal.raw only the visible half opens.
    EXPECT_EQ(decodeError(files_.visibleTxt), "");
    EXPECT_EQ(decodeError(""), "Error encountered while opening NBX file");
    EXPECT_EQ(decodeError("vs.txt"), "Error encountered while opening NBX file");
}

TEST_F(RawScanMalformedTest, ShortSampleFileIsRefusedAsDamaged) {
    // The scan has 4 scanner lines: 18 bytes each for the visible pass, 6 for the infrared.
    struct Case {
        const char* name;
        const char* file;
        size_t keep;  // bytes left in the file
        int held;     // whole lines those bytes hold
    };
    const Case cases[] = {
        {"visible, two lines and a half", "vs.raw", 18 * 2 + 9, 2},
        {"visible, empty", "vs.raw", 0, 0},
        {"visible, one byte short", "vs.raw", 18 * 4 - 1, 3},
        {"infrared, one line", "ir.raw", 6, 1},
        // The calibration copy is read with the infrared pass's description: a short one is a
        // damaged infrared half, never a levelling by zero lines.
        {"calibration, two lines and a half", "Cal.raw", 6 * 2 + 3, 2},
        {"calibration, one byte short", "Cal.raw", 6 * 4 - 1, 3},
        {"calibration, empty", "Cal.raw", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(files_.folder / "Cal.raw");  // the scan writer keeps an existing copy
        SetUp();
        const fs::path raw = files_.folder / c.file;
        synthetic::writeFile(raw, synthetic::readFile(raw).substr(0, c.keep));
        const bool infrared = std::string(c.file) != "vs.raw";
        const std::string error = decodeError(infrared ? files_.infraredTxt : files_.visibleTxt);
        EXPECT_EQ(error, "Damaged scan: " + raw.string() + " holds " + std::to_string(c.held) +
                             " of the 4 lines its description gives");
        EXPECT_TRUE(isDamagedRawScanText(error));
        // No reload copy is left for a scan that was refused.
        EXPECT_FALSE(fs::exists(files_.folder / (infrared ? "ir.tmp" : "vs.tmp")));
    }
    // A file longer than its description is whole: the extra bytes are not read.
    SetUp();
    const fs::path raw = files_.folder / "vs.raw";
    synthetic::writeFile(raw, synthetic::readFile(raw) + std::string(18, 'x'));
    EXPECT_EQ(decodeError(files_.visibleTxt), "");
}

TEST_F(RawScanMalformedTest, LongLinesAreReadInBlocksOfAtLeastOneLine) {
    // 70002 bytes per line: more than one block; 11667 pixels per line.
    Picture wide(2, 11667, 3, 5);
    wide.at(1, 11666, 2) = 77;
    const auto files = synthetic::writeScan({temp_.path(), "Wide", 1, 500, false, &wide});
    const RawScanState s = decode(files.visibleTxt);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 11667);
    EXPECT_EQ(s.samples[3 * (11666 * 2 + 1) + 2], 77 * 4);
    EXPECT_EQ(s.samples[0], 20);
}

TEST_F(RawScanMalformedTest, LongDescriptorLinesKeepLineNineInPlace) {
    // Lines are cut to 254 characters as they are read; the rest of a line is skipped.
    const std::string longText(size_t{4} << 20, 'x');
    synthetic::writeFile(files_.descriptor, "2\r\n" + longText + "\r\nd\r\na\r\nRoll7_1\r\n" +
                                                longText + "\r\nv\r\n?\r\n1\r\n");
    const RawScanState s = decode(files_.visibleTxt);
    EXPECT_EQ(s.nbxLines[1], std::string(254, 'x') + "\n");
    EXPECT_EQ(s.nbxLines[5], std::string(254, 'x') + "\n");
    EXPECT_EQ(s.nbxLines[4], "Roll7_1\n");
    EXPECT_EQ(s.isNegative, 1);
    // Fewer than nine lines: no negative flag.
    synthetic::writeFile(files_.descriptor, "2\nc\n");
    EXPECT_EQ(decode(files_.visibleTxt).isNegative, 0);
}

TEST_F(RawScanMalformedTest, HalvesOfDifferentSizesAreRefusedBeforeAnyWrite) {
    Picture smallIr(3, 3, 1, 9000);
    Picture smallCal(3, 3, 1, 9000);
    const auto files =
        synthetic::writeScan({temp_.path(), "Odd", 1, 500, false, &vis_, &smallIr, &smallCal});
    RawScanState vis = decode(files.visibleTxt);
    RawScanState ir = decode(files.infraredTxt);
    const std::vector<uint16_t> irBefore(ir.samples.get(), ir.samples.get() + 9);
    const std::vector<uint16_t> visBefore(vis.samples.get(), vis.samples.get() + 36);
    EXPECT_THROW(restartAndAlign(ir, vis, {}), RawScanError);
    EXPECT_THROW(restartAndAlign(vis, ir, {}), RawScanError);
    ir.detectRadius = 1;
    ir.detectThreshold = 18;
    EXPECT_THROW(scratchDetectIR(ir, vis, {}), RawScanError);
    EXPECT_EQ(std::vector<uint16_t>(ir.samples.get(), ir.samples.get() + 9), irBefore);
    EXPECT_EQ(std::vector<uint16_t>(vis.samples.get(), vis.samples.get() + 36), visBefore);
    EXPECT_EQ(ir.width, 3);
}

}  // namespace
