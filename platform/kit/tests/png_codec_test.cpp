// PNG codec: round trips per layout, outside readers and writers (PIL and hand-made chunks),
// damaged files.
#include <gtest/gtest.h>

#include <random>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/tests/support/KitDamagedFiles.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// The alpha plane top row first, or empty when there is none.
std::vector<uint8_t> alphaOf(const KitImage& image) {
    std::vector<uint8_t> alpha;
    // Bitmap rows run bottom-up, so walking y down from the last row yields the top row first. The
    // validity test in the loop condition makes the result empty when there is no alpha plane.
    for (int32_t y = int32_t(image.GetHeight()) - 1; image.AlphaIsValid() && y >= 0; --y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            alpha.push_back(image.AlphaGet(x, y));
        }
    }
    return alpha;
}

// The uint8 cast wraps: for 37 x 23, the far corner gives 36 * 9 + 22 * 4 = 412, which is stored
// as 156.
void addAlphaRamp(KitImage& image) {
    image.AlphaCreate();
    for (int32_t y = 0; y < int32_t(image.GetHeight()); ++y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            image.AlphaSet(x, y, static_cast<uint8_t>(x * 9 + y * 4));
        }
    }
}

}  // namespace

// One round-trip layout. A transIndex of -1 means none is set, and interlaced sets PNG codec
// option 1.
struct PngCase {
    const char* name;
    uint32_t bpp;
    bool grey;
    bool alpha;
    bool interlaced;
    int32_t transIndex;
};

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

// Pixels and alpha must survive exactly in every layout. Depth, transparent index and palette RGB
// are checked only without alpha; palette alpha bytes are never compared.
TEST_P(PngRoundTrip, KeepsPixelsPaletteTransparencyAndAlpha) {
    const PngCase c = GetParam();
    KitImage source;
    fillPattern(source, 37, 23, c.bpp, c.grey);
    if (c.alpha) {
        addAlphaRamp(source);
    }
    source.SetTransIndex(c.transIndex);
    source.SetCodecOption(c.interlaced ? 1 : 0, KIT_FORMAT_PNG);
    std::vector<uint8_t> bytes = encode(kitEncodePNG, source);
    ASSERT_FALSE(bytes.empty()) << source.GetLastError();

    KitImage back;
    ASSERT_TRUE(decode(kitDecodePNG, bytes, back)) << back.GetLastError();
    EXPECT_EQ(maxDifference(source, back), 0);
    EXPECT_EQ(alphaOf(back), alphaOf(source));
    if (c.alpha) {
        return;  // written as grey+alpha or RGBA: the depth may change
    }
    EXPECT_EQ(back.GetBpp(), c.bpp);
    EXPECT_EQ(back.GetTransIndex(), c.transIndex);
    ASSERT_EQ(back.GetNumColors(), source.GetNumColors());
    for (uint32_t i = 0; i < source.GetNumColors(); ++i) {
        KitRGBQuad a = source.GetPaletteColor(uint8_t(i)), b = back.GetPaletteColor(uint8_t(i));
        EXPECT_EQ(std::tie(a.red, a.green, a.blue), std::tie(b.red, b.green, b.blue)) << i;
    }
}

// Each case's name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Layouts, PngRoundTrip,
                         ::testing::Values(PngCase{"grey1", 1, true, false, false, -1},
                                           PngCase{"palette1", 1, false, false, false, -1},
                                           PngCase{"palette4_trans", 4, false, false, false, 3},
                                           PngCase{"grey4_trans", 4, true, false, false, 5},
                                           PngCase{"palette8", 8, false, false, false, -1},
                                           PngCase{"palette8_interlaced", 8, false, false, true,
                                                   200},
                                           PngCase{"grey8", 8, true, false, false, -1},
                                           PngCase{"grey8_alpha", 8, true, true, false, -1},
                                           PngCase{"palette4_alpha", 4, false, true, true, -1},
                                           PngCase{"rgb24", 24, false, false, false, -1},
                                           PngCase{"rgb24_interlaced", 24, false, false, true, -1},
                                           PngCase{"rgba24", 24, false, true, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// PIL must see the 4-bit palette image as mode P with transparency 2, interlace 1, the comment and
// 300 dpi. Its RGB bytes must equal ours, and the RGBA file must equal our colours interleaved
// with the alpha ramp.
TEST(PngWrite, PilReadsWhatWeWrite) {
    TempDir dir;
    KitImage palette, rgba;
    fillPattern(palette, 30, 20, 4, false);
    palette.SetTransIndex(2);
    palette.SetXDPI(300);
    palette.SetYDPI(300);
    palette.SetComment("film 12");
    palette.SetCodecOption(1, KIT_FORMAT_PNG);
    fillPattern(rgba, 30, 20, 24, false);
    addAlphaRamp(rgba);
    writeBytes(dir.file("p.png"), encode(kitEncodePNG, palette));
    writeBytes(dir.file("a.png"), encode(kitEncodePNG, rgba));
    std::string out;
    ASSERT_EQ(
        runPython(R"(
import sys
from PIL import Image
p = Image.open(sys.argv[1])
print(p.mode, p.info.get('transparency'), p.info.get('interlace'), p.info.get('Comment'),
      [round(v) for v in p.info.get('dpi')])
open(sys.argv[2], 'wb').write(p.convert('RGB').tobytes())
a = Image.open(sys.argv[3])
print(a.mode)
open(sys.argv[4], 'wb').write(a.tobytes())
)",
                  {dir.file("p.png"), dir.file("p.rgb"), dir.file("a.png"), dir.file("a.rgba")},
                  out),
        0)
        << out;
    EXPECT_EQ(out, "P 2 1 film 12 [300, 300]\nRGBA\n");
    EXPECT_EQ(readBytes(dir.file("p.rgb")), topDownRgb(palette));
    std::vector<uint8_t> expected;
    std::vector<uint8_t> rgb = topDownRgb(rgba), alpha = alphaOf(rgba);
    for (size_t i = 0; i < alpha.size(); ++i) {
        expected.insert(expected.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], alpha[i]});
    }
    EXPECT_EQ(readBytes(dir.file("a.rgba")), expected);
}

// One file made outside the codec, with the depth, alpha plane and transparent index the decoder
// must report for it.
struct PilPngCase {
    const char* name;
    const char* make;  // Python expression building `im` (and writing sys.argv[1])
    uint32_t bpp;
    bool alpha;
    int32_t transIndex;
};

class PngFromOutside : public ::testing::TestWithParam<PilPngCase> {};

// The script's raw_png writes a minimal file: an IHDR, any extra chunks, and one IDAT of rows each
// led by filter byte 0, with CRCs from chunk(). Each case appends code that writes the file and
// sets expected. The decoded image is then flattened to RGBA, with 255 where there is no alpha
// plane.
TEST_P(PngFromOutside, DecodesToTheSameColours) {
    // Each case writes the file and the expected top-down RGBA bytes.
    TempDir dir;
    std::string out;
    std::string script = R"(
import sys, struct, zlib
from PIL import Image
W, H = 19, 11
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
def raw_png(path, depth, ctype, rows, extra=b''):
    ihdr = struct.pack('>IIBBBBB', W, H, depth, ctype, 0, 0, 0)
    data = zlib.compress(b''.join(b'\0' + r for r in rows))
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + extra +
                           chunk(b'IDAT', data) + chunk(b'IEND', b''))
base = Image.new('RGB', (W, H))
base.putdata([(x * 13, y * 23, (x * y) % 256) for y in range(H) for x in range(W)])
)";
    script += GetParam().make;
    script += "\nopen(sys.argv[2], 'wb').write(expected)\n";
    // A non-zero exit prints the script's output, so a Python failure shows up as text.
    ASSERT_EQ(runPython(script, {dir.file("x.png"), dir.file("x.rgba")}, out), 0) << out;
    KitImage image;
    ASSERT_TRUE(decode(kitDecodePNG, readBytes(dir.file("x.png")), image)) << image.GetLastError();
    EXPECT_EQ(image.GetBpp(), GetParam().bpp);
    EXPECT_EQ(image.AlphaIsValid(), GetParam().alpha);
    EXPECT_EQ(image.GetTransIndex(), GetParam().transIndex);
    std::vector<uint8_t> rgb = topDownRgb(image), alpha = alphaOf(image), got;
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        got.insert(got.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2],
                               alpha.empty() ? uint8_t(255) : alpha[i]});
    }
    EXPECT_EQ(got, readBytes(dir.file("x.rgba")));
}

// 16-bit samples are expected as their high byte. 2-bit grey is scaled by 85, so level 3 becomes
// 255. A tRNS shorter than PLTE leaves later entries opaque and yields an alpha plane rather than
// a transparent index. In grey16_transparent the match is on the full 16 bits: 3001 turns
// transparent, but 3000, with the same high byte 11, stays opaque.
INSTANTIATE_TEST_SUITE_P(
    Files, PngFromOutside,
    ::testing::Values(
        PilPngCase{"pil_bilevel", R"(im = base.convert('1'); im.save(sys.argv[1])
expected = im.convert('RGBA').tobytes())",
                   1, false, -1},
        PilPngCase{"pil_grey", R"(im = base.convert('L'); im.save(sys.argv[1])
expected = im.convert('RGBA').tobytes())",
                   8, false, -1},
        PilPngCase{"pil_palette_transparent",
                   R"(im = base.convert('P', palette=Image.ADAPTIVE, colors=40)
im.save(sys.argv[1], transparency=7)
expected = bytes(b for p in im.convert('RGB').getdata() for b in p + (255,)))",
                   8, false, 7},
        PilPngCase{"pil_rgba",
                   R"(im = base.copy(); im.putalpha(Image.linear_gradient('L').resize((W, H)))
im.save(sys.argv[1]); expected = im.tobytes())",
                   24, true, -1},
        PilPngCase{"pil_grey_alpha", R"(im = base.convert('LA'); im.save(sys.argv[1])
expected = im.convert('RGBA').tobytes())",
                   8, true, -1},
        PilPngCase{
            "rgb16",
            R"(rows = [b''.join(struct.pack('>HHH', x * 3000 + 77, y * 5000 + 255, 65535 - x * y * 200) for x in range(W)) for y in range(H)]
raw_png(sys.argv[1], 16, 2, rows)
expected = bytes(b for y in range(H) for x in range(W) for b in ((x * 3000 + 77) >> 8, (y * 5000 + 255) >> 8, (65535 - x * y * 200) >> 8, 255)))",
            24, false, -1},
        PilPngCase{
            "grey2",
            R"(rows = [bytes(((4 * x + y) % 256) for x in range((W + 3) // 4)) for y in range(H)]
raw_png(sys.argv[1], 2, 0, rows)
vals = [[(rows[y][x // 4] >> (6 - 2 * (x % 4))) & 3 for x in range(W)] for y in range(H)]
expected = bytes(b for y in range(H) for x in range(W) for b in (vals[y][x] * 85,) * 3 + (255,)))",
            8, false, -1},
        PilPngCase{"palette_partial_alpha",
                   R"(pal = bytes(v for i in range(4) for v in (i * 60, 255 - i * 60, 9))
rows = [bytes((x + y) % 4 for x in range(W)) for y in range(H)]
raw_png(sys.argv[1], 8, 3, rows, chunk(b'PLTE', pal) + chunk(b'tRNS', bytes([0, 128, 255])))
alphas = [0, 128, 255, 255]
expected = bytes(b for y in range(H) for x in range(W) for b in (pal[3 * ((x + y) % 4)], pal[3 * ((x + y) % 4) + 1], 9, alphas[(x + y) % 4])))",
                   8, true, -1},
        PilPngCase{
            "grey16_transparent",
            R"(rows = [b''.join(struct.pack('>H', (x * 3000 + y) % 65536) for x in range(W)) for y in range(H)]
raw_png(sys.argv[1], 16, 0, rows, chunk(b'tRNS', struct.pack('>H', 3001)))
expected = bytes(b for y in range(H) for x in range(W) for b in (((x * 3000 + y) % 65536) >> 8,) * 3 + (0 if (x * 3000 + y) == 3001 else 255,)))",
            8, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A compressed iTXt comment must come back as UTF-8 bytes, and the 150 dpi from pHYs must come
// back as well.
TEST(PngRead, KeepsPilsCommentAndResolution) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image, PngImagePlugin
info = PngImagePlugin.PngInfo()
info.add_itxt('Comment', 'scan \u00fc', zip=True)
Image.new('RGB', (5, 4), (1, 2, 3)).save(sys.argv[1], pnginfo=info, dpi=(150, 150))
)",
                        {dir.file("c.png")}, out),
              0)
        << out;
    KitImage image;
    ASSERT_TRUE(decode(kitDecodePNG, readBytes(dir.file("c.png")), image)) << image.GetLastError();
    EXPECT_EQ(image.GetComment(), "scan \xc3\xbc");
    EXPECT_EQ(image.GetXDPI(), 150);
}

TEST(PngRead, DamagedFilesFailWithText) {
    KitImage source;
    fillPattern(source, 64, 40, 8, false);
    const std::vector<uint8_t> good = encode(kitEncodePNG, source);
    // Each patched copy has its CRCs recomputed, so the decoder has to reject the changed value
    // itself, not a checksum.
    auto patched = [&](size_t at, std::vector<uint8_t> value) {
        std::vector<uint8_t> bytes = good;
        std::copy(value.begin(), value.end(), bytes.begin() + long(at));
        kittest::fixPngCrcs(bytes);
        return bytes;
    };
    // IHDR data starts at 16: width, height, depth, colour type. PLTE's length is at 33.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Flipping a height bit without fixing the CRC leaves only the checksum wrong.
    std::vector<uint8_t> badCrc = good;
    badCrc[20] ^= 1;
    // A width of 0x00100000 is 1048576 pixels, and 7 is not a PNG bit depth. Every case must fail
    // with a non-empty error text.
    const Case cases[] = {
        {"png_empty", {}},
        {"png_not_png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}},
        {"png_signature_only", {good.begin(), good.begin() + 8}},
        {"png_truncated", {good.begin(), good.begin() + long(good.size() / 2)}},
        {"png_bad_header_crc", badCrc},
        {"png_huge_width", patched(16, {0x00, 0x10, 0x00, 0x00})},
        {"png_zero_height", patched(20, {0, 0, 0, 0})},
        {"png_bad_depth", patched(24, {7})},
        {"png_bad_palette_count", patched(33, {0x03, 0x84})},  // 300 entries
        {"png_header_promises_huge_picture", kittest::pngPromisingHugePicture(65536, 2700)},
    };
    for (const Case& c : cases) {
        KitImage image;
        EXPECT_FALSE(decode(kitDecodePNG, c.bytes, image)) << c.name;
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
    }
}

// A chunk whose length is over the limit and past the end of the file is refused from its head,
// before libpng reads or allocates it (libpng 1.6's own limit only warns, then allocates the
// whole length).
TEST(PngRead, ChunksOverTheLimitAreRefusedFromTheirHead) {
    // 0x7FFFFFF0 is 2147483632, the length named in the message. The 41 bytes are the 8-byte
    // signature, the 25-byte IHDR chunk, and the 8-byte head of the claiming chunk.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "abCd"}) {
        const std::vector<uint8_t> bytes = kittest::pngChunkClaiming(type, 0x7FFFFFF0u);
        ASSERT_EQ(bytes.size(), 41u);
        KitImage image;
        EXPECT_FALSE(decode(kitDecodePNG, bytes, image)) << type;
        EXPECT_EQ(std::string(image.GetLastError()),
                  std::string("PNG: the ") + type +
                      " chunk of 2147483632 bytes runs past the end of the file")
            << type;
    }
    // Pixel data may come in chunks of any length (libpng streams them): a long one is only
    // short of bytes.
    KitImage image;
    EXPECT_FALSE(decode(kitDecodePNG, kittest::pngChunkClaiming("IDAT", 0x7FFFFFF0u), image));
    EXPECT_EQ(std::string(image.GetLastError()).find("runs past the end"), std::string::npos);
}

// A text chunk over the limit that the file really holds (as a bloated XMP packet may be) costs
// only the file's own size: the picture is read.
TEST(PngRead, LongChunksTheFileHoldsAreRead) {
    // A keyword and its null, then 9 MiB of text, more than the limit but all present in the file.
    std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(text.size() + (9u << 20), 'a');
    for (const char* type : {"tEXt", "abCd"}) {
        KitImage image;
        ASSERT_TRUE(decode(kitDecodePNG, kittest::pngWithChunk(type, text), image))
            << type << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 1u);
        EXPECT_EQ(image.GetPixelIndex(0, 0), 0x80);
    }
    // One byte short of its claim: refused from its head.
    std::vector<uint8_t> shortOne = kittest::pngWithChunk("tEXt", text);
    // Signature, IHDR and chunk head, then the whole text and three of the four CRC bytes, leaving
    // the chunk one byte short of its claim.
    shortOne.resize(8 + 25 + 8 + text.size() + 3);
    KitImage image;
    EXPECT_FALSE(decode(kitDecodePNG, shortOne, image));
    EXPECT_NE(std::string(image.GetLastError()).find("runs past the end"), std::string::npos);
}

// A small compressed text that inflates far past the limit is dropped; the picture stays.
TEST(PngRead, CompressedTextBombsAreDroppedAndThePictureRead) {
    // Each file stays under 100000 bytes yet inflates to 64 MiB. The text is dropped, so the
    // comment stays empty while the 1 x 1 picture decodes.
    for (const char* type : {"zTXt", "iTXt"}) {
        const std::vector<uint8_t> bytes = kittest::pngCompressedTextBomb(type, 64u << 20);
        EXPECT_LT(bytes.size(), 100'000u);
        KitImage image;
        ASSERT_TRUE(decode(kitDecodePNG, bytes, image)) << type << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), 1u);
        EXPECT_EQ(image.GetPixelIndex(0, 0), 0x80);
        EXPECT_EQ(image.GetComment(), "") << type;
    }
}

// Source is 40 x 24 RGB with an alpha ramp. Passing fixPngCrcs lets changed copies get past the
// checksum, so the changes reach the later decoding steps.
TEST(PngRead, ChangedBytesWithValidCrcsNeverCrash) {
    KitImage source;
    fillPattern(source, 40, 24, 24, false);
    addAlphaRamp(source);
    const std::vector<uint8_t> good = encode(kitEncodePNG, source);
    // The 8-byte signature stays; the chunks' CRCs are made right again after the changes.
    expectDamagedCopiesFailCleanly(kitDecodePNG, good, 11, 300, 3, 1, 8, kittest::fixPngCrcs);
}

// An escape set before the call makes decoding fail and encoding return no bytes, both with the
// error text "Cancelled".
TEST(PngCodec, EscapeCancels) {
    KitImage source;
    fillPattern(source, 16, 16, 24, false);
    const std::vector<uint8_t> bytes = encode(kitEncodePNG, source);
    KitImage image;
    image.SetEscape(1);
    EXPECT_FALSE(decode(kitDecodePNG, bytes, image));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
    source.SetEscape(1);
    EXPECT_TRUE(encode(kitEncodePNG, source).empty());
    EXPECT_STREQ(source.GetLastError(), "Cancelled");
}
