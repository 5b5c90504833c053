// The personal raw-scan settings files: what they hold line by line and how damaged or short
// files read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "demo/rawscan/NbxSettings.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// Splits on '\n' only, so a final newline adds no empty line and a CRLF file keeps its '\r' at the
// end of each line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The built-in file's text with line `index` (0-based) replaced, or cut after `keep` lines.
std::string builtInText(size_t keep = 38, int index = -1, const std::string& replacement = "",
                        const char* end = "\n") {
    // Starts from every line of the formatted built-in set, so keep = 38 rebuilds the whole file.
    // builtInText(36) drops the last two lines, and index 32 with "abc" puts text where the gamma
    // stands.
    auto lines = linesOf(formatNbxDefaults(builtInNbxDefaults()));
    if (index >= 0)
        lines[size_t(index)] = replacement;
    std::string text;
    for (size_t i = 0; i < keep && i < lines.size(); ++i)
        text += lines[i] + end;
    return text;
}

// The table takes lines[0] to lines[31] row by row, eight values to a row, so lines[24] is
// table[3][0] and lines[31] is table[3][7]. Gamma follows in lines[32] with six decimals, and the
// cases below show lines[36] as ifRequired and lines[37] as force.
TEST(NbxSettings, TheBuiltInSetWritesThirtyEightLines) {
    synthetic::TempFolder folder("nbx_settings");
    const fs::path path = folder.path() / kNbxDefaultsFile;
    ASSERT_EQ(writeNbxDefaults(path, builtInNbxDefaults()), "");
    const auto lines = linesOf(synthetic::readFile(path));
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0], "-3");
    EXPECT_EQ(lines[24], "-18");
    EXPECT_EQ(lines[31], "8");
    EXPECT_EQ(lines[32], "2.200000");
    EXPECT_EQ(lines[33], "5");
    EXPECT_EQ(lines[34], "-15360");
    EXPECT_EQ(lines[35], "3300");
    EXPECT_EQ(lines[36], "1");
    EXPECT_EQ(lines[37], "0");
    EXPECT_EQ(synthetic::readFile(path).find('\r'), std::string::npos) << "LF line ends";

    // Reading back the file just written must give exactly the built-in set.
    NbxDefaults back = noActionNbxDefaults(NbxDefaults{});
    ASSERT_TRUE(readNbxDefaults(path, back));
    EXPECT_EQ(back, builtInNbxDefaults());
}

TEST(NbxSettings, FilesReadAsTheirLinesSay) {
    struct Case {
        const char* name;
        std::string text;
        float gamma;
        bool ifRequired;
        bool force;
        int32_t firstShift;
    };
    const Case cases[] = {
        {"36 lines", builtInText(36), 2.2f, true, false, -3},
        {"CRLF", builtInText(38, 37, "1", "\r\n"), 2.2f, true, true, -3},
        {"force 7 ticks", builtInText(38, 37, "7"), 2.2f, true, true, -3},
        {"ifRequired 0", builtInText(38, 36, "0"), 2.2f, false, false, -3},
        {"gamma 0 kept out", builtInText(38, 32, "0.000000"), 1.5f, true, false, -3},
        {"gamma -2 kept out", builtInText(38, 32, "-2"), 1.5f, true, false, -3},
        {"gamma nan kept out", builtInText(38, 32, "nan"), 1.5f, true, false, -3},
        {"gamma text kept out", builtInText(38, 32, "abc"), 1.5f, true, false, -3},
        {"gamma 1.8", builtInText(38, 32, "1.800000"), 1.8f, true, false, -3},
        {"bad shift kept", builtInText(38, 0, "x"), 2.2f, true, false, 4},
    };
    synthetic::TempFolder folder("nbx_settings");
    const fs::path path = folder.path() / kNbxDefaultsFile;
    // Each case starts from gamma 1.5, force true and table[0][0] = 4, so an expectation equal to
    // one of those marks a line the read refused and kept: gamma 0, -2, nan or text keeps 1.5, and
    // shift "x" keeps 4. A file cut to 36 lines still reads, yet with force false. A force line of
    // 7 reads as true, and CRLF ends read like LF.
    for (const Case& c : cases) {
        synthetic::writeFile(path, c.text);
        NbxDefaults values = noActionNbxDefaults(NbxDefaults{});
        values.gamma = 1.5f;
        values.force = true;
        values.table[0][0] = 4;
        ASSERT_TRUE(readNbxDefaults(path, values)) << c.name;
        EXPECT_FLOAT_EQ(values.gamma, c.gamma) << c.name;
        EXPECT_EQ(values.ifRequired, c.ifRequired) << c.name;
        EXPECT_EQ(values.force, c.force) << c.name;
        EXPECT_EQ(values.table[0][0], c.firstShift) << c.name;
        // No case touches lines[31], so table[3][7] reads 8 every time.
        EXPECT_EQ(values.table[3][7], 8) << c.name;
    }
}

// A missing file makes both readers return false and leaves every value as it was, here threshold
// 18 and pixels 6.
TEST(NbxSettings, AMissingFileLeavesTheValues) {
    synthetic::TempFolder folder("nbx_settings");
    NbxScratchDust sd = builtInNbxScratchDust();
    EXPECT_FALSE(readNbxScratchDust(folder.path() / kNbxScratchDustFile, sd));
    EXPECT_EQ(sd.threshold, 18);
    EXPECT_EQ(sd.pixels, 6);
    NbxDefaults values = builtInNbxDefaults();
    EXPECT_FALSE(readNbxDefaults(folder.path() / kNbxDefaultsFile, values));
    EXPECT_EQ(values, builtInNbxDefaults());
}

// The written file holds threshold, then pixels, one per LF-ended line. A write returns an empty
// string on success, and a message containing "cannot write" when the folder does not exist.
TEST(NbxSettings, ScratchDustRoundTripAndUnwritableFolder) {
    synthetic::TempFolder folder("nbx_settings");
    const fs::path path = folder.path() / kNbxScratchDustFile;
    ASSERT_EQ(writeNbxScratchDust(path, {25, 9}), "");
    EXPECT_EQ(synthetic::readFile(path), "25\n9\n");
    synthetic::writeFile(path, "30\r\n4\r\n");
    NbxScratchDust sd;
    ASSERT_TRUE(readNbxScratchDust(path, sd));
    EXPECT_EQ(sd, (NbxScratchDust{30, 4}));

    const std::string error =
        writeNbxScratchDust(folder.path() / "missing" / kNbxScratchDustFile, sd);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// Only 4000, 2000 and 1000 dpi pick rows 3, 2 and 1; any other value, 1200, 3999 and 0 among them,
// falls to row 0.
TEST(NbxSettings, RowsByResolution) {
    const std::pair<int, int> cases[] = {{4000, 3}, {2000, 2}, {1000, 1}, {500, 0},
                                         {1200, 0}, {3999, 0}, {0, 0}};
    for (auto [dpi, row] : cases)
        EXPECT_EQ(nbxDefaultsRow(dpi), row) << dpi;
}

}  // namespace
