/*
 * Tests the settings file round trip, the trimming of texts, the reading of short and malformed
 * files, and the file names and failed saves. It also covers the built-in defaults and their
 * conversion to ScanParameters, the refusal of Windows-looking paths, and the scan-mode block
 * bytes. A final test parses decimals under a locale that uses a decimal comma. File tests share
 * one temporary folder per process, made in SetUp and removed in TearDown.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "scanner/WindowsPath.h"
#include "scanner/settings/ScanParameters.h"
#include "scanner/settings/ScanSettings.h"
#include "tests/support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

class ScanSettingsFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps parallel test processes from sharing a folder.
        folder_ = fs::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Reads the bytes in binary mode, so CR characters survive into the comparison.
    std::string text(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // getline splits on LF only, so a CRLF file would keep its CR at each line's end.
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    fs::path folder_;
};

// Differs from the defaults in many fields, so a round trip that drops or swaps a line shows up in
// the comparison.
ScanSettings sample() {
    ScanSettings s = scanSettingsDefaults();
    s.frames = {0, 1, 0, 0, 1, 1};
    s.directory = "/data/my scans/";
    s.prefix = "Roll7_";
    s.gain[1] = "40";
    s.offset[2] = "-12";
    s.shutter[0] = "999";
    s.gamma = "1.8";
    s.enlarge = "2.5";
    s.resolution = 4000;
    s.author = "A. Tester";
    s.copyright = "(c) 2026";
    s.medium = 1;
    s.infrared = 0;
    return s;
}

TEST_F(ScanSettingsFile, SaveThenOpenGivesTheSameSettings) {
    const ScanSettings saved = sample();
    std::string error;
    const fs::path path = folder_ / "a.nbxss";
    ASSERT_EQ(saveScanSettings(path, saved, error), 0) << error;
    const std::vector<std::string> written = lines(text(path));
    ASSERT_EQ(written.size(), 31u);
    EXPECT_EQ(written[0], "v1");
    EXPECT_EQ(written[10], "/data/my scans/");
    EXPECT_EQ(written[25], "4000");
    EXPECT_EQ(written[29], "1");
    EXPECT_EQ(written[30], "0");
    // Starts from the initial values, so any field the reader skipped would differ from saved.
    ScanSettings read = scanSettingsInitial();
    ASSERT_TRUE(openScanSettings(path, read));
    EXPECT_EQ(read, saved);
    EXPECT_EQ(scanResolutionTicks(read.resolution), (std::array<int, 4>{0, 0, 0, 1}));
}

TEST_F(ScanSettingsFile, DescriptorTextsAreTrimmedAndKeptOnOneLine) {
    ScanSettings s = sample();
    s.description = "Velvia 40  \t";
    s.author = "two\nlines\r\n";
    s.copyright = std::string(1200, 'c');
    s.prefix = "odd\nprefix";
    const std::vector<std::string> written = lines(scanSettingsText(s));
    ASSERT_EQ(written.size(), 31u);
    // The prefix is not a descriptor text: its line break becomes a blank and nothing is trimmed.
    EXPECT_EQ(written[11], "odd prefix");
    EXPECT_EQ(written[26], "Velvia 40");
    EXPECT_EQ(written[27], "two lines");
    EXPECT_EQ(written[28], std::string(999, 'c'));
    s.description = " ";
    // Trimming stops at one character, so a single blank survives.
    EXPECT_EQ(lines(scanSettingsText(s))[26], " ");  // the first character stays
}

TEST_F(ScanSettingsFile, ShortAndOddFilesReadAsFarAsTheyGo) {
    const fs::path path = folder_ / "short.nbxss";
    std::vector<std::string> full = lines(scanSettingsText(sample()));
    // 29 lines: medium and infrared fall back to positive and on.
    {
        std::ofstream out(path);
        for (int i = 0; i < 29; ++i)
            out << full[i] << "\n";
    }
    ScanSettings read = scanSettingsInitial();
    ASSERT_TRUE(openScanSettings(path, read));
    EXPECT_EQ(read.copyright, "(c) 2026");
    EXPECT_EQ(read.medium, 0);
    EXPECT_EQ(read.infrared, 1);
    // 12 lines with CRLF ends, an over-long Directory and a resolution of 250.
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 12; ++i)
            out << (i == 10 ? "/" + std::string(1500, 'd') : i == 4 ? "x" : full[i]) << "\r\n";
    }
    ScanSettings before = scanSettingsInitial();
    before.resolution = 250;
    before.gamma = "1.0";
    read = before;
    ASSERT_TRUE(openScanSettings(path, read));
    // The line is cut to 999 characters while it is read.
    EXPECT_EQ(read.directory.size(), 999u);
    EXPECT_EQ(read.prefix, "Roll7_");
    EXPECT_EQ(read.frames[0], 0);  // "x" is no number
    EXPECT_EQ(read.gamma, "1.0");  // beyond the end: unchanged
    EXPECT_EQ(read.resolution, 250);
    EXPECT_EQ(scanResolutionTicks(read.resolution), (std::array<int, 4>{0, 0, 0, 0}));
    ScanSettings untouched = before;
    EXPECT_FALSE(openScanSettings(folder_ / "missing.nbxss", untouched));
    EXPECT_EQ(untouched, before);
}

TEST_F(ScanSettingsFile, NamesFoldersAndFailures) {
    EXPECT_EQ(scanSettingsFileName("/x/roll"), fs::path("/x/roll.nbxss"));
    // The name already contains ".nbxss", so no second extension is added.
    EXPECT_EQ(scanSettingsFileName("/x/roll.nbxss.old"), fs::path("/x/roll.nbxss.old"));
    EXPECT_EQ(scanSettingsFolder("/home/u/nbx/"), fs::path("/home/u/nbx/Settings"));
    EXPECT_EQ(scanSettingsFolder("/home/u/scans"), fs::path("/home/u/scans/Settings"));
    std::string error;
    EXPECT_NE(saveScanSettings(folder_ / "no" / "such.nbxss", sample(), error), 0);
    // The error text names the file that could not be written.
    EXPECT_NE(error.find("no/such.nbxss"), std::string::npos);
    // A failed save leaves the old file as it was.
    const fs::path path = folder_ / "keep.nbxss";
    ASSERT_EQ(saveScanSettings(path, sample(), error), 0);
    // Takes write permission from the folder so the replacing save must fail.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    // A user that bypasses permissions can still write, so the check runs only when access really
    // reports no write.
    if (::access(folder_.c_str(), W_OK) != 0) {
        EXPECT_NE(saveScanSettings(path, scanSettingsDefaults(), error), 0);
        EXPECT_EQ(lines(text(path))[10], "/data/my scans/");
    }
    // Restores the permissions so TearDown can remove the folder.
    fs::permissions(folder_, fs::perms::owner_all);
}

TEST(ScanSettingsDefaults, LinuxValuesAndTheStartValues) {
    ::setenv("HOME", "/home/tester", 1);
    const ScanSettings d = scanSettingsDefaults();
    EXPECT_EQ(d.directory, "/home/tester/nbx/");
    EXPECT_EQ(d.logFile, "/home/tester/filmdeck.log");
    EXPECT_EQ(d.logViewer, "xdg-open");
    EXPECT_EQ(d.scannerId, "/dev/sg0");
    EXPECT_EQ(d.frames, (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(d.resolution, 2000);
    EXPECT_EQ(d.description, "Velvia 40");
    EXPECT_EQ(d.gain, (std::array<std::string, 3>{"44", "37", "33"}));
    EXPECT_EQ(d.shutter, (std::array<std::string, 3>{"600", "260", "150"}));
    EXPECT_EQ(d.infrared, 1);
    const ScanSettings start = scanSettingsInitial();
    EXPECT_EQ(start.frames, (std::array<int, 6>{}));
    EXPECT_TRUE(start.description.empty() && start.author.empty() && start.copyright.empty());

    const ScanParameters p = scanParametersFromSettings(d);
    EXPECT_EQ(p.scanMode.offset, (std::array<int, 3>{-49, -49, -49}));
    EXPECT_EQ(p.scanMode.speed, 6);
    // Exact equality holds because both sides are the float nearest to 2.2.
    EXPECT_EQ(p.gamma, 2.2f);
    EXPECT_EQ(p.composition, kCompositionColour);
    EXPECT_EQ(p.bits, 14);
    EXPECT_EQ(scanParametersProblem(p), "");
}

TEST(ScanSettingsPaths, WindowsLookingPathsAreRefused) {
    // The test expects a drive letter with a colon, or any backslash, to be refused, and the
    // message to name the field.
    for (const char* path : {"d:\\nbx\\", "C:", "z:/scans", "scans\\old"})
        EXPECT_NE(scanWindowsPathProblem("Logfile", path).find("Logfile"), std::string::npos)
            << path;
    // The test expects a colon after more than one character, after a digit, or later in the path
    // to be accepted.
    for (const char* path : {"/home/u/nbx/", "relative/dir", "ab:c", "1:/x", "/mnt/d:"})
        EXPECT_EQ(scanWindowsPathProblem("Directory", path), "") << path;
}

TEST(ScanSettingsBlocks, ScanModeBlocksCarryTheValues) {
    ScanModeValues v;
    v.gain = {44, 37, 33};
    v.offset = {-49, 7, -300};
    v.shutter = {600, 260, 150};
    v.mode = 3;
    v.speed = 6;
    const ScanModeBlock block = visibleScanModeBlock(v);
    EXPECT_EQ(block[4], 0x20);
    EXPECT_EQ(block[5], 0x20);
    // The test expects the speed at byte 15, the offsets at bytes 25 to 30, the green shutter at
    // bytes 33 and 34, and the mode at byte 37.
    EXPECT_EQ(block[15], 6);
    EXPECT_EQ(
        (std::array<int, 6>{block[25], block[26], block[27], block[28], block[29], block[30]}),
        (std::array<int, 6>{1, 49, 0, 7, 1, 300 & 0xFF}));
    // Extreme offsets typed into the dialog: sign and low byte of the magnitude.
    ScanModeValues extreme = v;
    // Worked through: INT_MIN gives sign 1 and magnitude 0x80000000, whose low byte is 0. INT_MAX
    // gives sign 0 and low byte 0xFF. -256 gives sign 1 and low byte 0.
    extreme.offset = {INT_MIN, INT_MAX, -256};
    const ScanModeBlock e = visibleScanModeBlock(extreme);
    EXPECT_EQ((std::array<int, 6>{e[25], e[26], e[27], e[28], e[29], e[30]}),
              (std::array<int, 6>{1, 0, 0, 0xFF, 1, 0}));
    uint16_t shutter = 0;
    // Read back with memcpy to match the block's host byte order.
    std::memcpy(&shutter, &block[33], 2);
    EXPECT_EQ(shutter, 260);
    EXPECT_EQ(block[37], 3);
    const ScanModeBlock ir = infraredScanModeBlock();
    EXPECT_EQ((std::array<int, 10>{ir[15], ir[22], ir[23], ir[24], ir[25], ir[26], ir[27], ir[28],
                                   ir[30], ir[37]}),
              (std::array<int, 10>{6, 62, 62, 62, 1, 24, 1, 21, 22, 131}));
}

// Switches LC_NUMERIC to a locale that writes a comma before the fraction (as the window toolkit
// does with the user's locale) while it lives; made with localedef when none is installed.
class CommaLocale {
  public:
    CommaLocale() {
        // The old name is copied into a string, since setlocale may reuse the buffer it returns.
        old_ = std::setlocale(LC_NUMERIC, nullptr);
        if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr)
            return;
        folder_ = fs::temp_directory_path() / ("comma-locale-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        std::string quiet;
        // When localedef fails the constructor gives up; folder_ is already set, so the destructor
        // still removes the folder.
        if (runprogram::run(
                {"localedef", "-i", "de_DE", "-f", "UTF-8", (folder_ / "de_DE.UTF-8").string()},
                &quiet) != 0)
            return;
        // The old LOCPATH is kept so the destructor can restore or unset it.
        const char* path = std::getenv("LOCPATH");
        oldPath_ = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    // Restores LC_NUMERIC first, then LOCPATH only if this object changed it, and removes the
    // temporary folder, ignoring errors.
    ~CommaLocale() {
        std::setlocale(LC_NUMERIC, old_.c_str());
        if (!folder_.empty()) {
            if (oldPath_)
                ::setenv("LOCPATH", oldPath_->c_str(), 1);
            else
                ::unsetenv("LOCPATH");
            std::error_code ec;
            fs::remove_all(folder_, ec);
        }
    }
    // True only if the process locale now reads "1,5" as one and a half.
    bool active() const { return std::strtod("1,5", nullptr) == 1.5; }

  private:
    std::string old_;
    fs::path folder_;
    std::optional<std::string> oldPath_;
};

TEST(ScanSettingsNumbers, DecimalFieldsReadTheSameInACommaLocale) {
    const CommaLocale comma;
    // Without such a locale the test would pass trivially, so it is skipped instead.
    if (!comma.active())
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // decimalOf must read '.' even though the active locale wants ','.
    EXPECT_EQ(decimalOf("1.5"), 1.5);
    EXPECT_EQ(decimalOf("2.2"), 2.2);
    EXPECT_EQ(decimalOf("abc"), 0.0);
    ScanSettings s = scanSettingsDefaults();
    s.gamma = "2.2";
    EXPECT_EQ(scanParametersFromSettings(s).gamma, 2.2f);
}

}  // namespace
