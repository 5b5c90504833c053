// The simpler formats (ICO, TGA, PCX, WBMP, JPEG-2000, PGX, PNM, RAS): write, read back, same
// pixels, and palette and alpha where the format keeps them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// One round trip. expectBpp is the depth the decoder must report, which can differ from bpp (PNM
// colour comes back 24-bit, TGA 1- and 4-bit come back 8-bit).
struct FormatCase {
    const char* name;
    uint32_t format;
    uint32_t bpp;
    bool grey;
    bool alpha;          // source gets an alpha plane that must come back
    uint32_t expectBpp;  // depth read back; 0: not checked
    bool keepsPalette;   // palette entries come back as written
};

// Only colours that survive the format: WBMP and PBM hold black and white, PGX grey.
void makeSource(KitImage& image, const FormatCase& c) {
    // The sizes 37 x 23 are repeated in the alpha loops here and in the test below.
    fillPattern(image, 37, 23, c.bpp, c.grey);
    // A 1-bit grey picture gets index 0 black and index 1 white, the only two values WBMP and PBM
    // can hold.
    if (c.bpp == 1 && c.grey) {
        KitRGBQuad bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        image.SetPalette(bw, 2);
    }
    // The alpha values vary over the whole picture. For example, x = 36, y = 22 gives (252 + 66) %
    // 256 = 62.
    if (c.alpha) {
        image.AlphaCreate();
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x)
                image.AlphaSet(x, y, uint8_t((x * 7 + y * 3) % 256));
    }
}

std::string caseName(const ::testing::TestParamInfo<FormatCase>& info) {
    return info.param.name;
}

class FormatRoundTrip : public ::testing::TestWithParam<FormatCase> {};

// The test encodes to memory, decodes with the format given, and compares pixels, depth, palette
// and alpha. It then decodes the same bytes again, letting the kit find the format.
TEST_P(FormatRoundTrip, SamePixelsPaletteAndAlpha) {
    const FormatCase c = GetParam();
    KitImage source;
    makeSource(source, c);
    source.SetJpegQuality(100);  // JPEG-2000 without loss
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(source.Encode(bytes, c.format)) << source.GetLastError();
    KitImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), c.format)) << back.GetLastError();
    // A difference of 0 is required even where the depth changes, so pnm_colour4 must come back as
    // the same colours at 24 bits.
    EXPECT_EQ(maxDifference(source, back), 0);
    if (c.expectBpp != 0) {
        EXPECT_EQ(back.GetBpp(), c.expectBpp);
    }
    // Only red, green and blue are compared. For a 24-bit source the palette has no entries, so
    // the loop does not run.
    if (c.keepsPalette) {
        for (uint32_t i = 0; i < source.GetNumColors(); ++i) {
            KitRGBQuad a = source.GetPaletteColor(uint8_t(i)), b = back.GetPaletteColor(uint8_t(i));
            EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue) << i;
        }
    }
    // An assertion, not an expectation: alpha must be present exactly when it was written, and the
    // loop below needs it to be.
    ASSERT_EQ(back.AlphaIsValid(), c.alpha);
    if (c.alpha) {
        for (int32_t y = 0; y < 23; ++y)
            for (int32_t x = 0; x < 37; ++x)
                ASSERT_EQ(back.AlphaGet(x, y), source.AlphaGet(x, y));
    }
    // Type 0 finds the format by itself.
    KitImage probed;
    ASSERT_TRUE(probed.Decode(bytes.data(), bytes.size(), KIT_FORMAT_UNKNOWN))
        << probed.GetLastError();
    // A raw JPEG-2000 codestream written as KIT_FORMAT_JPC is reported as KIT_FORMAT_JP2 when the
    // kit finds the format itself.
    EXPECT_EQ(probed.GetType(), c.format == KIT_FORMAT_JPC ? KIT_FORMAT_JP2 : c.format);
}

// keepsPalette is false wherever the depth read back has no palette, and also for pgx_grey4, whose
// 16 greys come back as an 8-bit picture.
const FormatCase kCases[] = {
    {"pnm_bw", KIT_FORMAT_PNM, 1, true, false, 1, false},
    {"pnm_grey8", KIT_FORMAT_PNM, 8, true, false, 8, true},
    {"pnm_colour8", KIT_FORMAT_PNM, 8, false, false, 24, false},
    {"pnm_colour4", KIT_FORMAT_PNM, 4, false, false, 24, false},
    {"pnm_rgb", KIT_FORMAT_PNM, 24, false, false, 24, false},
    {"tga_grey8", KIT_FORMAT_TGA, 8, true, false, 8, true},
    {"tga_colour8", KIT_FORMAT_TGA, 8, false, false, 8, true},
    {"tga_colour4", KIT_FORMAT_TGA, 4, false, false, 8, true},
    {"tga_bw", KIT_FORMAT_TGA, 1, true, false, 8, true},
    {"tga_rgb", KIT_FORMAT_TGA, 24, false, false, 24, false},
    {"tga_rgba", KIT_FORMAT_TGA, 24, false, true, 24, false},
    {"pcx_bw", KIT_FORMAT_PCX, 1, true, false, 1, true},
    {"pcx_colour1", KIT_FORMAT_PCX, 1, false, false, 1, true},
    {"pcx_colour4", KIT_FORMAT_PCX, 4, false, false, 4, true},
    {"pcx_colour8", KIT_FORMAT_PCX, 8, false, false, 8, true},
    {"pcx_grey8", KIT_FORMAT_PCX, 8, true, false, 8, true},
    {"pcx_rgb", KIT_FORMAT_PCX, 24, false, false, 24, false},
    {"wbmp_bw", KIT_FORMAT_WBMP, 1, true, false, 1, true},
    {"ras_bw", KIT_FORMAT_RAS, 1, true, false, 1, true},
    {"ras_colour1", KIT_FORMAT_RAS, 1, false, false, 8, true},
    {"ras_colour4", KIT_FORMAT_RAS, 4, false, false, 8, true},
    {"ras_colour8", KIT_FORMAT_RAS, 8, false, false, 8, true},
    {"ras_rgb", KIT_FORMAT_RAS, 24, false, false, 24, false},
    {"ico_colour1", KIT_FORMAT_ICO, 1, false, false, 1, true},
    {"ico_colour4", KIT_FORMAT_ICO, 4, false, false, 4, true},
    {"ico_colour8", KIT_FORMAT_ICO, 8, false, false, 8, true},
    {"ico_rgb", KIT_FORMAT_ICO, 24, false, false, 24, false},
    {"ico_rgba", KIT_FORMAT_ICO, 24, false, true, 24, false},
    {"pgx_grey8", KIT_FORMAT_PGX, 8, true, false, 8, true},
    {"pgx_grey4", KIT_FORMAT_PGX, 4, true, false, 8, false},
    {"jp2_grey", KIT_FORMAT_JP2, 8, true, false, 8, true},
    {"jp2_rgb", KIT_FORMAT_JP2, 24, false, false, 24, false},
    {"jp2_rgba", KIT_FORMAT_JP2, 24, false, true, 24, false},
    {"jp2_colour4", KIT_FORMAT_JP2, 4, false, false, 24, false},
    {"jpc_rgb", KIT_FORMAT_JPC, 24, false, false, 24, false},
    {"jpc_grey", KIT_FORMAT_JPC, 8, true, false, 8, true},
};

// caseName gives each case its own name, so each format shows up as its own test.
INSTANTIATE_TEST_SUITE_P(Formats, FormatRoundTrip, ::testing::ValuesIn(kCases), caseName);

}  // namespace

namespace {

// An icon file with the given entries (each a bitmap-style or PNG image), as a cursor (type 2)
// when asked.
std::vector<uint8_t> iconFile(const std::vector<std::vector<uint8_t>>& entries, bool cursor) {
    // The 6-byte header: a zero reserved word, type 1 for an icon or 2 for a cursor, and the entry
    // count. Only the count's low byte is set, so the count stays below 256.
    std::vector<uint8_t> out = {0, 0, uint8_t(cursor ? 2 : 1), 0, uint8_t(entries.size()), 0};
    // The data begins after the header and one 16-byte directory entry per image. With two entries
    // the first offset is 6 + 32 = 38.
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const auto& entry : entries) {
        const uint32_t size = uint32_t(entry.size());
        // These eight bytes are the same for every entry, whatever its size and depth: width,
        // height, colour count and reserved all 0, 1 plane, 32 bits.
        out.insert(out.end(), {0, 0, 0, 0, 1, 0, 32, 0});
        // The entry's byte size and then its offset, each 4 bytes little-endian.
        for (uint32_t v : {size, offset})
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        // Offsets grow in directory order, and the data is appended in that same order below.
        offset += size;
    }
    for (const auto& entry : entries)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// The entry data of a one-entry icon written by the codec.
std::vector<uint8_t> entryOf(const std::vector<uint8_t>& icon) {
    // 22 is the 6-byte header plus one 16-byte directory entry, so this works only for an icon
    // that holds a single entry.
    return std::vector<uint8_t>(icon.begin() + 22, icon.end());
}

// Two entries: a 16 x 16 8-bit bitmap entry taken from the kit's own icon, and a 48 x 40 PNG with
// alpha. SetFrame before Decode chooses which entry is read.
TEST(IconCodec, EveryEntryIsAFrameAndPngEntriesDecode) {
    KitImage small, large;
    fillPattern(small, 16, 16, 8, false);
    fillPattern(large, 48, 40, 24, false);
    large.AlphaCreate();
    // One fully transparent pixel shows whether the PNG entry's alpha survives.
    large.AlphaSet(3, 4, 0);
    std::vector<uint8_t> bmpIcon, png;
    ASSERT_TRUE(small.Encode(bmpIcon, KIT_FORMAT_ICO));
    ASSERT_TRUE(large.Encode(png, KIT_FORMAT_PNG));
    const std::vector<uint8_t> file = iconFile({entryOf(bmpIcon), png}, false);
    for (int32_t frame = 0; frame < 2; ++frame) {
        KitImage back;
        back.SetFrame(frame);
        ASSERT_TRUE(back.Decode(file.data(), file.size(), KIT_FORMAT_UNKNOWN))
            << back.GetLastError();
        EXPECT_EQ(back.GetType(), uint32_t(KIT_FORMAT_ICO));
        EXPECT_EQ(back.GetNumFrames(), 2);
        EXPECT_EQ(maxDifference(back, frame == 0 ? small : large), 0);
        if (frame == 1) {
            ASSERT_TRUE(back.AlphaIsValid());
            EXPECT_EQ(back.AlphaGet(3, 4), 0);
        }
    }
    KitImage beyond;
    beyond.SetFrame(2);
    // Frame 2 does not exist among the two entries, so decoding fails; the frame count is still
    // reported as 2.
    EXPECT_FALSE(beyond.Decode(file.data(), file.size(), KIT_FORMAT_ICO));
    EXPECT_EQ(beyond.GetNumFrames(), 2);
}

TEST(IconCodec, CursorFileOpensThroughTheProbe) {
    KitImage pointer;
    fillPattern(pointer, 32, 32, 4, false);
    // Pixels with index 3 are expected to come back with alpha 0 through the AND mask.
    pointer.SetTransIndex(3);
    std::vector<uint8_t> icon;
    ASSERT_TRUE(pointer.Encode(icon, KIT_FORMAT_ICO));
    TempDir dir;
    const std::string path = dir.file("pointer.cur");
    writeBytes(path, iconFile({entryOf(icon)}, true));
    // The constructor loads from the path with KIT_FORMAT_UNKNOWN, so the probe has to recognise a
    // file of type 2.
    KitImage back(path.c_str(), KIT_FORMAT_UNKNOWN);
    ASSERT_TRUE(back.IsValid()) << back.GetLastError();
    EXPECT_EQ(back.GetType(), uint32_t(KIT_FORMAT_ICO));
    // Pixels of the transparent index come back transparent through the AND mask.
    ASSERT_TRUE(back.AlphaIsValid());
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(back.AlphaGet(x, y), pointer.GetPixelIndex(x, y) == 3 ? 0 : 255);
}

// 257 is one more than the 256 an icon's size can state. The error must name that limit.
TEST(IconCodec, ImagesAboveTwoHundredFiftySixAreNotWritten) {
    KitImage big;
    big.Create(257, 10, 24);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(big.Encode(bytes, KIT_FORMAT_ICO));
    EXPECT_NE(std::string(big.GetLastError()).find("256"), std::string::npos);
}

}  // namespace

// A PCX read from a stream that cannot tell its size, a pipe, is read as from a file: the end
// palette of an 8-bit picture included.
TEST(PcxCodec, AFileFromAPipeIsRead) {
    // The 8-bit picture carries its palette after the pixel data, which a reader must find without
    // knowing the file's length.
    for (const uint32_t bpp : {8u, 24u}) {
        KitImage source;
        fillPattern(source, 37, 23, bpp, false);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(source.Encode(bytes, KIT_FORMAT_PCX)) << source.GetLastError();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_LT(bytes.size(), size_t{4096});  // fits the pipe's buffer: written before read
        // The whole file goes into the pipe before anything reads it; a larger file would block
        // here forever.
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        // Closing the write end lets the reader see end of file after the last byte.
        close(ends[1]);
        FILE* stream = fdopen(ends[0], "rb");
        ASSERT_NE(stream, nullptr);
        KitImage back;
        EXPECT_TRUE(back.Decode(stream, KIT_FORMAT_PCX)) << bpp << ": " << back.GetLastError();
        // fclose also closes ends[0], which the stream took over from fdopen.
        fclose(stream);
        EXPECT_EQ(back.GetBpp(), bpp);
        EXPECT_EQ(maxDifference(source, back), 0) << bpp;
    }
}
