/*
 * Checks palette files both ways. savePaletteFile writes a binary RIFF "PAL data" file, and
 * loadPaletteFile reads that form or a JASC-PAL text file into a caller's array of a given
 * capacity. PaletteLoad reports whether anything loaded and which messages to show. A refused file
 * must leave the array as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/edit/PaletteFiles.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The fields differ from entry to entry, so a swapped or lost channel shows. The braces fill blue,
// green, red, then alpha, as the JASC test at the end bears out, and i * 7 and i * 3 wrap modulo
// 256.
std::vector<KitRGBQuad> rampPalette(int n) {
    std::vector<KitRGBQuad> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        p[size_t(i)] = KitRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(i * 3)};
    return p;
}

TEST(PaletteFiles, RiffRoundTripKeepsColoursAndAlphas) {
    const std::vector<KitRGBQuad> original = rampPalette(256);
    const std::vector<uint8_t> file = savePaletteFile(original.data(), 256);
    // For 256 colours the file holds a 24-byte header, 1024 bytes of entries and 4 trailing bytes,
    // 1052 in all. The little-endian size at offset 4 is 1044, the total less 8, and only its low
    // two bytes are checked.
    ASSERT_EQ(file.size(), 24u + 256 * 4 + 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "PAL data");
    EXPECT_EQ(file[4] | (file[5] << 8), 256 * 4 + 20);
    // Bytes 20 and 21 hold 0x0300 little-endian, and bytes 22 and 23 hold the colour count that
    // the damaged cases overwrite.
    EXPECT_EQ(file[20] | (file[21] << 8), 0x0300);
    std::vector<KitRGBQuad> loaded(256);
    const PaletteLoad r = loadPaletteFile(file, loaded.data(), 256);
    EXPECT_TRUE(r.loaded);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(loaded, original);
}

TEST(PaletteFiles, JascWithTooManyColoursIsRefused) {
    std::vector<KitRGBQuad> p = rampPalette(256);
    const std::vector<KitRGBQuad> before = p;
    const PaletteLoad r =
        loadPaletteFile(bytesOf("JASC-PAL\r\n0100\r\n300\r\n1 2 3\r\n"), p.data(), 256);
    EXPECT_FALSE(r.loaded);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Too much colors!"});
    EXPECT_EQ(p, before);
}

TEST(PaletteFiles, JascOfSixteenIntoTwoHundredFiftySixWarnsAndReplacesOnlyThose) {
    std::string text = "JASC-PAL\n0100\n16\n";
    for (int i = 0; i < 16; ++i)
        text += std::to_string(100 + i) + " " + std::to_string(i) + " 9\n";
    std::vector<KitRGBQuad> p = rampPalette(256);
    const std::vector<KitRGBQuad> before = p;
    const PaletteLoad r = loadPaletteFile(bytesOf(text), p.data(), 256);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Warning: numcolors doesn't match"});
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p[size_t(i)].red, 100 + i);
        EXPECT_EQ(p[size_t(i)].green, i);
        EXPECT_EQ(p[size_t(i)].blue, 9);
        EXPECT_EQ(p[size_t(i)].alpha, before[size_t(i)].alpha);  // alphas stay
    }
    for (int i = 16; i < 256; ++i)
        EXPECT_EQ(p[size_t(i)], before[size_t(i)]);
}

TEST(PaletteFiles, DamagedOrUnknownFilesLoadNothing) {
    const std::vector<KitRGBQuad> full = rampPalette(4);
    std::vector<uint8_t> riff = savePaletteFile(full.data(), 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    std::vector<uint8_t> shortEntries(riff.begin(), riff.begin() + 24 + 4 * 3);
    std::vector<uint8_t> shortHeader(riff.begin(), riff.begin() + 20);
    std::vector<uint8_t> tooMany = riff;
    // Bytes 1 and 1 read little-endian as 0x0101 = 257, well above the 4-entry capacity.
    tooMany[22] = 1;
    tooMany[23] = 1;  // 257
    const Case cases[] = {
        {"entries cut short", shortEntries, "Unknown contents!"},
        {"header cut short", shortHeader, "Unknown contents!"},
        {"257 colours", tooMany, "Too much colors!"},
        {"unknown magic", bytesOf("GIMP Palette\n"), "Unknown contents!"},
        {"empty", {}, "Unknown contents!"},
    };
    // The array starts zeroed and must stay zeroed, so even the file cut after three entries
    // writes none of them.
    for (const Case& c : cases) {
        std::vector<KitRGBQuad> p(4);
        const PaletteLoad r = loadPaletteFile(c.bytes, p.data(), 4);
        EXPECT_FALSE(r.loaded) << c.name;
        EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(p, std::vector<KitRGBQuad>(4)) << c.name;
    }
}

TEST(PaletteFiles, JascStopsAtAMissingThirdNumberKeepingRedAndGreen) {
    std::vector<KitRGBQuad> p(2);
    // The second entry lacks its third number, yet loading still succeeds. That entry gets red 4
    // and green 5, and its blue stays 0.
    const PaletteLoad r = loadPaletteFile(bytesOf("JASC-PAL\n0100\n2\n1 2 3\n4 5\n"), p.data(), 2);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(p[0], (KitRGBQuad{3, 2, 1, 0}));
    EXPECT_EQ(p[1], (KitRGBQuad{0, 5, 4, 0}));
}

}  // namespace
