// JPEG-2000 headers that the reader's walk cannot step through are refused for their damage, in
// words, before the library decodes anything: the reference decoder refuses each too, or, where
// it hunts past an unknown marker for the next marker it knows, reads a header other than the
// one its segments give. An unknown marker segment that the reference decoder's hunt steps over
// as its length says is read as the reference decoder reads it. The hostile headers of this kind
// end within their limits, in process and through the decode helper.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitLimitedDecode.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/ForkedChild.h"

using namespace codec_test;
using kittest::codSegment;
using kittest::flatCodestream;
using testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `b` with the first `from` put in place of `to`.
Bytes replaced(Bytes b, const Bytes& from, const Bytes& to) {
    const auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
    EXPECT_NE(at, b.end());
    b.insert(b.erase(at, at + ptrdiff_t(from.size())), to.begin(), to.end());
    return b;
}

// Sets the length (Psot) of the first tile-part.
Bytes withTilePartLength(Bytes b, uint32_t length) {
    const Bytes sot = {0xFF, 0x90, 0, 10};
    const auto at = std::search(b.begin(), b.end(), sot.begin(), sot.end());
    for (int i = 0; i < 4; ++i)
        at[6 + i] = uint8_t(length >> (24 - 8 * i));
    return b;
}

// A flat grey 64 x 64 codestream in code-blocks of 64 x 64, with marker segments put after its
// COD (at byte 59) and in its tile-part's header (at byte 92; the tile-part
// begins at byte 80).
Bytes flat64(const Bytes& afterCod, const Bytes& inTile = {}) {
    return flatCodestream({64, 64, 1, 1, 6, 0, 0, {}, afterCod, inTile});
}

struct DamagedHeader {
    const char* name;
    Bytes bytes;
    const char* text;     // in the refusal, after "JPEG-2000: the header is damaged: "
    bool referenceReads;  // opj_decompress reads it, hunting past an unknown marker
};

std::vector<DamagedHeader> damagedHeaders() {
    const Bytes twoTiles = flatCodestream({64, 128, 1, 1, 6, 64, 64});
    const Bytes secondTilePart = {0xFF, 0x90, 0, 10, 0, 1};
    return {
        {"known marker past the data", flat64({0xFF, 0x64, 0x53, 0}),
         "the marker segment FF64 at byte 59 runs past the end of the codestream", false},
        {"unknown marker past the data", flat64({0xFF, 0xCC, 0x53, 0}),
         "the marker segment FFCC at byte 59 runs past the end of the codestream", true},
        {"unknown marker segment holding a COD", flat64(joined({0xFF, 0xCC, 0, 16}, codSegment(2))),
         "the decoder would not step over the marker segment FFCC at byte 59 as its length says, "
         "to byte 77: it hunts for the next marker it knows, and finds FF52 at byte 63",
         true},
        {"unknown marker segment of an odd length", flat64({0xFF, 0xCC, 0, 5, 0, 0, 0}),
         "the decoder would not step over the marker segment FFCC at byte 59 as its length says, "
         "to byte 66: it hunts for the next marker it knows, and finds FF90 at byte 87",
         false},
        {"no marker in the main header", flat64({0x12, 0x34}),
         "the main header holds no marker at byte 59 (1234)", false},
        {"no COD in the main header", replaced(flat64({}), codSegment(6), {}),
         "the main header has no COD marker segment", false},
        {"COC of a component the picture lacks", flat64(kittest::cocSegment(3, 6)),
         "the coding style FF53 at byte 59 cannot be read", false},
        {"unknown marker in a tile-part header", flat64({}, {0xFF, 0xCC, 0, 4, 0, 0}),
         "a tile-part header holds a marker the decoder does not read (FFCC at byte 92)", false},
        {"tile-part header segment past its tile-part",
         withTilePartLength(flat64({}, {0xFF, 0x64, 0, 40, 0, 1}), 20),
         "the marker segment FF64 at byte 92 runs past the end of its tile-part", false},
        {"tile-part header without SOD",
         withTilePartLength(flat64({}, {0xFF, 0x64, 0, 4, 0, 1}), 18),
         "the tile-part header before byte 98 has no SOD marker", false},
        {"tile-part of a tile the picture lacks",
         replaced(flat64({}), {0xFF, 0x90, 0, 10, 0, 0}, {0xFF, 0x90, 0, 10, 0, 5}),
         "the tile-part at byte 80 is of tile 5; the picture has 1", false},
        {"tile-part shorter than its markers", withTilePartLength(flat64({}), 13),
         "the tile-part at byte 80 gives a length of 13 bytes", false},
        {"bytes between tile-parts",
         replaced(twoTiles, secondTilePart, joined({0, 0}, secondTilePart)),
         "no tile-part begins at byte 100 (0000)", false},
    };
}

}  // namespace

TEST(Jpeg2000Headers, DamageIsRefusedInWordsWhereTheReferenceDecoderRefusesOrHunts) {
    TempDir dir;
    for (const DamagedHeader& d : damagedHeaders()) {
        SCOPED_TRACE(d.name);
        KitImage image;
        EXPECT_FALSE(image.Decode(d.bytes.data(), d.bytes.size(), KIT_FORMAT_JPC));
        EXPECT_THAT(image.GetLastError(),
                    HasSubstr(std::string("JPEG-2000: the header is damaged: ") + d.text));
        const std::string path = dir.file("damaged.j2k"), out = dir.file("out.pgm");
        writeBytes(path, d.bytes);
        std::string output;
        const int code = runCommand({"opj_decompress", "-i", path, "-o", out}, output);
        EXPECT_EQ(code == 0, d.referenceReads) << output;
        if (d.referenceReads) {
            EXPECT_THAT(output, HasSubstr("Unknown marker"));
        }
    }
}

// In a JP2 the damage's bytes count from the codestream, and the refusal says where that begins.
TEST(Jpeg2000Headers, InAJp2TheDamageSaysWhereTheCodestreamBegins) {
    KitImage picture;
    fillPattern(picture, 20, 10, 24, false);
    Bytes bytes;
    ASSERT_TRUE(picture.Encode(bytes, KIT_FORMAT_JP2)) << picture.GetLastError();
    const Bytes soc = {0xFF, 0x4F, 0xFF, 0x51}, sot = {0xFF, 0x90, 0, 10};
    const auto codestream = std::search(bytes.begin(), bytes.end(), soc.begin(), soc.end());
    const auto tilePart = std::search(codestream, bytes.end(), sot.begin(), sot.end());
    ASSERT_NE(tilePart, bytes.end());
    tilePart[0] = tilePart[1] = 0;
    KitImage image;
    EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JP2));
    EXPECT_EQ(std::string(image.GetLastError()),
              "JPEG-2000: the header is damaged: the main header holds no marker at byte " +
                  std::to_string(tilePart - codestream) +
                  " (0000) (bytes counted from the codestream, which begins at byte " +
                  std::to_string(codestream - bytes.begin()) + " of the file)");
}

// Unknown marker segments of an even length whose bodies hold no marker the decoder reads, one
// alone and two in a row: the reference decoder's hunt lands where their lengths say, and the
// picture reads as it reads it, and as without them.
TEST(Jpeg2000Headers, UnknownMarkerSegmentsTheDecoderStepsOverAreRead) {
    TempDir dir;
    KitImage picture;
    fillPattern(picture, 45, 31, 24, false);
    picture.SetJpegQuality(100);
    Bytes plain;
    ASSERT_TRUE(picture.Encode(plain, KIT_FORMAT_JPC)) << picture.GetLastError();
    const Bytes cod = {0xFF, 0x52};
    for (const Bytes& unknown : {Bytes{0xFF, 0xCC, 0, 6, 1, 2, 3, 4},
                                 Bytes{0xFF, 0xCC, 0, 6, 0xFF, 0x31, 0, 0xFF, 0xFF, 0x30, 0, 2}}) {
        const Bytes bytes = replaced(plain, cod, joined(unknown, cod));
        const std::string path = dir.file("unknown.j2k"), ref = dir.file("ref.ppm");
        writeBytes(path, bytes);
        std::string output;
        ASSERT_EQ(runCommand({"opj_decompress", "-i", path, "-o", ref}, output), 0) << output;
        EXPECT_THAT(output, HasSubstr("Unknown marker"));
        KitImage back, expected;
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC)) << back.GetLastError();
        ASSERT_TRUE(expected.Load(ref.c_str(), KIT_FORMAT_PNM)) << expected.GetLastError();
        EXPECT_EQ(maxDifference(expected, back), 0);
        EXPECT_EQ(maxDifference(picture, back), 0);
    }
}

// The decoder's own report of the coding styles it read leaves out the precinct sizes of 33
// resolutions: a COD of 32 decomposition levels is read as the reference decoder reads it.
TEST(Jpeg2000Headers, ACodingStyleOfThirtyTwoLevelsIsRead) {
    TempDir dir;
    const Bytes bytes = flat64({0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 32, 4, 4, 0, 1});
    const std::string path = dir.file("levels.j2k"), ref = dir.file("ref.pgm");
    writeBytes(path, bytes);
    std::string output;
    ASSERT_EQ(runCommand({"opj_decompress", "-i", path, "-o", ref}, output), 0) << output;
    KitImage back, expected;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC)) << back.GetLastError();
    ASSERT_TRUE(expected.Load(ref.c_str(), KIT_FORMAT_PNM)) << expected.GetLastError();
    EXPECT_EQ(maxDifference(expected, back), 0);
}

namespace {

// The hostile files whose headers hide coding styles from the walk.
std::vector<kittest::HostileFile> damagedHostileHeaders() {
    std::vector<kittest::HostileFile> files;
    for (kittest::HostileFile& f : kittest::hostileFiles()) {
        if (f.format == KIT_FORMAT_JPC && f.text.find("the header is damaged") != std::string::npos)
            files.push_back(std::move(f));
    }
    return files;
}

}  // namespace

// Headers whose damage hides code-blocks of 4 x 4 over pictures of 8000 x 8000 and more (read
// for 10 to 30 s and 2 to 3 GB once past the damage) end in process within 20 s of processor
// time and 512 MB of address space more than the process had, refused for their damage.
TEST(Jpeg2000Headers, HostileHeadersEndWithinTheirLimitsInProcess) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const std::vector<kittest::HostileFile> files = damagedHostileHeaders();
    ASSERT_EQ(files.size(), 5u);
    for (const kittest::HostileFile& f : files) {
        const int code = kittest::decodeInLimitedChild(f, 20, uint64_t{512} << 20, 120);
        EXPECT_EQ(code, 0) << f.name
                           << " (1: another outcome, 128 + 24: out of processor time, -1: hung)";
    }
}

// Through the decode helper, under its limits, they are refused in the same words.
TEST(Jpeg2000Headers, HostileHeadersAreRefusedThroughTheHelperInTheSameWords) {
    TempDir dir;
    for (const kittest::HostileFile& f : damagedHostileHeaders()) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(f.name + ".j2k");
        writeBytes(path, f.bytes);
        KitImage outside;
        EXPECT_FALSE(kitDecodeOutside(outside, path, f.format));
        EXPECT_THAT(outside.GetLastError(), HasSubstr(f.text));
    }
}

// A tile-part header of two million COC segments (22 MB) before an unknown marker is walked in
// little memory, and refused for its damage: the walk keeps each tile's coding styles, not each
// segment's. The decode runs in a child allowed twice the file's bytes and 48 MB of address
// space more than the process had.
TEST(Jpeg2000Headers, ATileHeaderOfManyCodingStylesIsWalkedInLittleMemory) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const Bytes coc = kittest::cocSegment(0, 6);
    Bytes many;
    for (int i = 0; i < 2'000'000; ++i)
        many.insert(many.end(), coc.begin(), coc.end());
    many.insert(many.end(), {0xFF, 0xCC, 0, 4, 0, 0});
    const kittest::HostileFile f{"many_tile_cocs", KIT_FORMAT_JPC, flat64({}, many), true,
                                 "the header is damaged: a tile-part header holds a marker the "
                                 "decoder does not read (FFCC at byte 22000092)"};
    const uint64_t extra = 2 * f.bytes.size() + (uint64_t{48} << 20);
    const int code = kittest::decodeInLimitedChild(f, 20, extra, 120);
    EXPECT_EQ(code, 0) << "1: another outcome, 128 + 24: out of processor time, -1: hung";
}
