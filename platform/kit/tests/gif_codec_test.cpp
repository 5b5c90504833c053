// GIF codec: round trips per depth, animations (comment, loops, delays, disposal, own colour
// tables), outside readers and writers (PIL), damaged files.
#include <gtest/gtest.h>

#include <random>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/gif/KitImageGIF.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

bool samePaletteColours(const KitImage& a, const KitImage& b) {
    if (a.GetNumColors() > b.GetNumColors()) {
        return false;
    }
    for (uint32_t i = 0; i < a.GetNumColors(); ++i) {
        KitRGBQuad ca = a.GetPaletteColor(uint8_t(i)), cb = b.GetPaletteColor(uint8_t(i));
        if (std::tie(ca.red, ca.green, ca.blue) != std::tie(cb.red, cb.green, cb.blue)) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> indexesOf(const KitImage& image) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < int32_t(image.GetHeight()); ++y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            out.push_back(image.GetPixelIndex(x, y));
        }
    }
    return out;
}

}  // namespace

struct GifCase {
    uint32_t bpp;
    bool grey;
    int32_t transIndex;
};

class GifRoundTrip : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifRoundTrip, KeepsIndexesPaletteTransparencyAndComment) {
    const GifCase c = GetParam();
    KitImage source;
    fillPattern(source, 41, 29, c.bpp, c.grey);
    source.SetTransIndex(c.transIndex);
    source.SetComment("frame comment");
    source.SetFrameDelay(15);
    source.SetDisposalMethod(1);
    std::vector<uint8_t> bytes = encode(kitEncodeGIF, source);
    ASSERT_FALSE(bytes.empty()) << source.GetLastError();

    KitImage back;
    ASSERT_TRUE(decode(kitDecodeGIF, bytes, back)) << back.GetLastError();
    EXPECT_EQ(back.GetBpp(), c.bpp);
    EXPECT_EQ(back.GetNumFrames(), 1);
    EXPECT_EQ(indexesOf(back), indexesOf(source));
    EXPECT_TRUE(samePaletteColours(source, back));
    EXPECT_EQ(back.GetTransIndex(), c.transIndex);
    EXPECT_EQ(back.GetComment(), "frame comment");
    EXPECT_EQ(back.GetFrameDelay(), 15);
    EXPECT_EQ(back.GetDisposalMethod(), 1);
}

INSTANTIATE_TEST_SUITE_P(Depths, GifRoundTrip,
                         ::testing::Values(GifCase{1, true, -1}, GifCase{1, false, 1},
                                           GifCase{4, false, 6}, GifCase{8, true, -1},
                                           GifCase{8, false, 255}));

class GifAnimation : public ::testing::Test {
  protected:
    void SetUp() override {
        fillPattern(first, 40, 30, 8, false);
        fillPattern(second, 40, 30, 8, true);  // another palette: needs its own table
        fillPattern(third, 25, 12, 4, false);  // smaller than the screen
        first.SetFrameDelay(22), second.SetFrameDelay(22), third.SetFrameDelay(44);
        third.SetTransIndex(3);
        for (KitImage* f : {&first, &second, &third}) {
            f->SetDisposalMethod(1);
        }
    }
    KitImage first, second, third;
};

TEST_F(GifAnimation, FramesReadBackWithTheirSettings) {
    KitImageGIF writer;
    writer.SetComment("demo");
    writer.SetLoops(3);
    writer.SetDisposalMethod(2);
    KitImage* frames[] = {&first, &second, &third};
    KitMemFile file;
    ASSERT_TRUE(writer.Encode(&file, frames, 3, false, false)) << writer.GetLastError();

    for (int32_t i = 0; i < 3; ++i) {
        KitImage back;
        back.SetFrame(i);
        ASSERT_TRUE(decode(kitDecodeGIF, file.GetData(), back)) << back.GetLastError();
        EXPECT_EQ(back.GetNumFrames(), 3);
        EXPECT_EQ(back.GetComment(), "demo");
        EXPECT_EQ(back.GetLoops(), 3);
        EXPECT_EQ(back.GetDisposalMethod(), 2) << i;  // the writer's, not the frame's
        EXPECT_EQ(back.GetFrameDelay(), frames[i]->GetFrameDelay());
        EXPECT_EQ(back.GetWidth(), 40u);
        EXPECT_EQ(back.GetHeight(), 30u);
        // Frames 0 and 1 cover the screen and read alone, with their palettes. Frame 2 is
        // smaller and drawn over frame 1 cleared to the background (disposal 2): with another
        // colour table the canvas is 24-bit, transparent wherever frame 2 does not paint.
        EXPECT_EQ(back.AlphaIsValid(), i == 2);
        const KitImage& f = *frames[i];
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const int32_t fy = y - (30 - int32_t(f.GetHeight()));  // bottom-up rows
                const bool inside = x < int32_t(f.GetWidth()) && fy >= 0;
                const bool painted = inside && f.GetPixelIndex(x, fy) != f.GetTransIndex();
                if (i == 2) {
                    ASSERT_EQ(back.AlphaGet(x, y), painted ? 255 : 0) << x << "," << y;
                }
                if (painted) {
                    KitRGBQuad want = f.GetPixelColor(x, fy, false);
                    KitRGBQuad got = back.GetPixelColor(x, y, false);
                    ASSERT_EQ(std::tie(want.red, want.green, want.blue),
                              std::tie(got.red, got.green, got.blue))
                        << "frame " << i << " at " << x << "," << y;
                }
            }
        }
    }
    KitImage beyond;
    beyond.SetFrame(3);
    EXPECT_FALSE(decode(kitDecodeGIF, file.GetData(), beyond));
}

TEST_F(GifAnimation, PilReadsTheAnimation) {
    TempDir dir;
    KitImage* frames[] = {&first, &second, &third};
    first.SetComment("demo");
    first.SetLoops(5);
    KitMemFile file;
    ASSERT_TRUE(kitEncodeGIFFrames(first, file, frames, 3, true)) << first.GetLastError();
    writeBytes(dir.file("a.gif"), file.GetData());
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.n_frames, im.info.get('loop'), im.info.get('comment'), im.size)
durations, disposals = [], []
for i in range(im.n_frames):
    im.seek(i)
    durations.append(im.info.get('duration'))
    disposals.append(im.disposal_method)
print(durations, disposals)
im.seek(0)
open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())
)",
                        {dir.file("a.gif"), dir.file("a.rgb")}, out),
              0)
        << out;
    EXPECT_EQ(out, "3 5 b'demo' (40, 30)\n[220, 220, 440] [1, 1, 1]\n");
    EXPECT_EQ(readBytes(dir.file("a.rgb")), topDownRgb(first));
}

TEST(GifRead, ReadsWhatPilWrites) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
frames = []
for k in range(3):
    im = Image.new('RGB', (33, 21))
    im.putdata([((x * 7 + k * 50) % 256, (y * 11) % 256, (x * y + k) % 256) for y in range(21) for x in range(33)])
    frames.append(im.convert('P', palette=Image.ADAPTIVE, colors=64))
frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=[100, 200, 300],
               loop=2, comment=b'made by PIL', transparency=0, disposal=2, optimize=False)
open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())
)",
                        {dir.file("p.gif"), dir.file("p.rgb")}, out),
              0)
        << out;
    KitImage image;
    ASSERT_TRUE(decode(kitDecodeGIF, readBytes(dir.file("p.gif")), image)) << image.GetLastError();
    EXPECT_EQ(image.GetNumFrames(), 3);
    EXPECT_EQ(image.GetLoops(), 2);
    EXPECT_EQ(image.GetComment(), "made by PIL");
    EXPECT_EQ(image.GetFrameDelay(), 10);
    EXPECT_EQ(image.GetDisposalMethod(), 2);
    EXPECT_EQ(image.GetTransIndex(), 0);
    // PIL shows the transparent index as the colour of its palette entry too.
    EXPECT_EQ(topDownRgb(image), readBytes(dir.file("p.rgb")));
    KitImage last;
    last.SetFrame(2);
    ASSERT_TRUE(decode(kitDecodeGIF, readBytes(dir.file("p.gif")), last)) << last.GetLastError();
    EXPECT_EQ(last.GetFrameDelay(), 30);
}

// A flat 6000 x 6000 frame and then a small square in another colour table, written by
// giflib: about 26 KB of file whose second frame needs a 24-bit canvas of 144 MB with its alpha
// plane. The file's codes fill that canvas, so the frame reads.
TEST(GifRead, ReadsALargeFlatAnimationFromASmallFile) {
    KitImage flat, square;
    ASSERT_TRUE(flat.Create(6000, 6000, 1));
    flat.SetPaletteColor(0, 10, 200, 30);
    ASSERT_TRUE(square.Create(51, 51, 1));
    square.SetPaletteColor(0, 250, 0, 30);
    square.SetPaletteColor(1, 0, 0, 0);
    flat.SetFrameDelay(10), square.SetFrameDelay(10);  // an animation, not parts of one picture
    KitImage* frames[] = {&flat, &square};
    KitImageGIF writer;
    KitMemFile file;
    ASSERT_TRUE(writer.Encode(&file, frames, 2, true, false)) << writer.GetLastError();
    // The canvas, at four bytes a pixel, comes to more than 4096 bytes per byte of the file.
    ASSERT_LT(file.GetData().size(), 6000u * 6000u * 4 / 4096);
    KitImage second;
    second.SetFrame(1);
    ASSERT_TRUE(decode(kitDecodeGIF, file.GetData(), second)) << second.GetLastError();
    ASSERT_EQ(second.GetWidth(), 6000u);
    ASSERT_EQ(second.GetHeight(), 6000u);
    const auto rgb = [&](int32_t x, int32_t topDownY) {
        const KitRGBQuad c = second.GetPixelColor(x, 5999 - topDownY, false);
        return std::vector<int>{c.red, c.green, c.blue};
    };
    EXPECT_EQ(rgb(30, 30), (std::vector<int>{250, 0, 30}));
    EXPECT_EQ(rgb(3000, 3000), (std::vector<int>{10, 200, 30}));
}

// GIFs that other programs write loosely: no colour table at all (the indexes show as a grey
// ramp), and an image larger than the logical screen or reaching past it (the canvas grows to
// hold it). Each is read as PIL reads it.
TEST(GifRead, ReadsLooseFilesAsFarAsThePixelsAllow) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import io
import sys
from PIL import Image
im = Image.new('L', (10, 6))
im.putdata([(x * 25 + y * 7) % 256 for y in range(6) for x in range(10)])
b = io.BytesIO()
im.save(b, 'GIF')
g = bytearray(b.getvalue())
table = 3 * (2 << (g[10] & 7))
assert g[10] & 0x80 and g[13 + table] == 0x2C, 'one image right after the global table'
nogct = g[:10] + bytes([g[10] & 0x7F]) + g[11:13] + g[13 + table:]
small = bytearray(g)
small[6:10] = bytes([7, 0, 4, 0])  # a 7 x 4 screen for the 10 x 6 image
moved = bytearray(small)
moved[13 + table + 1:13 + table + 5] = bytes([3, 0, 2, 0])  # the image at (3, 2)
for name, data in (('nogct', nogct), ('small', small), ('moved', moved)):
    path = '%s/%s.gif' % (sys.argv[1], name)
    open(path, 'wb').write(data)
    shown = Image.open(path)
    shown.load()
    print(name, shown.mode, shown.size)
    if name != 'moved':
        open(path + '.rgb', 'wb').write(shown.convert('RGB').tobytes())
open(sys.argv[1] + '/image.rgb', 'wb').write(im.convert('RGB').tobytes())
)",
                        {dir.path().string()}, out),
              0)
        << out;
    EXPECT_EQ(out, "nogct L (10, 6)\nsmall P (10, 6)\nmoved P (13, 8)\n");
    for (const char* name : {"nogct", "small"}) {
        KitImage image;
        const std::string path = dir.file(std::string(name) + ".gif");
        ASSERT_TRUE(decode(kitDecodeGIF, readBytes(path), image)) << name << image.GetLastError();
        EXPECT_EQ(topDownRgb(image), readBytes(path + ".rgb")) << name;
    }
    // The moved image keeps all its pixels at its place on the grown canvas.
    KitImage moved;
    ASSERT_TRUE(decode(kitDecodeGIF, readBytes(dir.file("moved.gif")), moved))
        << moved.GetLastError();
    ASSERT_EQ(moved.GetWidth(), 13u);
    ASSERT_EQ(moved.GetHeight(), 8u);
    const std::vector<uint8_t> whole = topDownRgb(moved), image = readBytes(dir.file("image.rgb"));
    ASSERT_EQ(image.size(), 10u * 6 * 3);
    for (size_t y = 0; y < 6; ++y) {
        const auto row = whole.begin() + long(((y + 2) * 13 + 3) * 3);
        EXPECT_TRUE(std::equal(row, row + 30, image.begin() + long(y * 30))) << y;
    }
}

TEST(GifRead, DisposalRestoresWhatWasBeforeAFrame) {
    // A (restore to previous), then B and C with holes: C shows B through its holes, never A.
    KitImage a, b, c;
    for (KitImage* f : {&a, &b, &c}) {
        fillPattern(*f, 16, 8, 8, false);  // the same palette: the canvas stays indexed
    }
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            b.SetPixelIndex(x, y, x < 8 ? 1 : 9);
            c.SetPixelIndex(x, y, y < 4 ? 2 : 11);
        }
    }
    a.SetDisposalMethod(3);
    b.SetTransIndex(1), b.SetDisposalMethod(1);
    c.SetTransIndex(2);
    KitImageGIF writer;
    KitImage* frames[] = {&a, &b, &c};
    KitMemFile file;
    ASSERT_TRUE(writer.Encode(&file, frames, 3, false, true)) << writer.GetLastError();
    for (int32_t k = 1; k < 3; ++k) {
        KitImage frame;
        frame.SetFrame(k);
        ASSERT_TRUE(decode(kitDecodeGIF, file.GetData(), frame)) << frame.GetLastError();
        ASSERT_EQ(frame.GetBpp(), 8u);
        EXPECT_EQ(frame.GetTransIndex(), k == 1 ? 1 : 2);
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                const uint8_t bi = b.GetPixelIndex(x, y), ci = c.GetPixelIndex(x, y);
                const uint8_t want = k == 1 ? bi : (ci != 2 ? ci : bi != 1 ? bi : 2);
                ASSERT_EQ(frame.GetPixelIndex(x, y), want) << k << " at " << x << "," << y;
            }
        }
    }
}

TEST(GifRead, OptimisedAnimationFramesLookAsPilShowsThem) {
    // PIL stores only the changed rectangle of each frame; frames are what a viewer shows.
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image, ImageDraw
frames = []
base = Image.new('RGB', (48, 32), (20, 40, 60))
ImageDraw.Draw(base).rectangle((0, 0, 47, 10), fill=(200, 30, 30))
for k in range(4):
    im = base.copy()
    ImageDraw.Draw(im).rectangle((5 + 8 * k, 12, 12 + 8 * k, 25), fill=(250, 250, 0))
    frames.append(im.quantize(colors=8))
frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=50, loop=0)
im = Image.open(sys.argv[1])
sizes = []
for k in range(im.n_frames):
    im.seek(k)
    sizes.append(im.tile[0][1] if im.tile else None)
    open(sys.argv[2] + str(k), 'wb').write(im.convert('RGB').tobytes())
print(im.n_frames, sizes[1][2] - sizes[1][0] < 48)
)",
                        {dir.file("o.gif"), dir.file("o.rgb")}, out),
              0)
        << out;
    ASSERT_EQ(out, "4 True\n");  // the later frames are smaller than the screen
    for (int32_t k = 0; k < 4; ++k) {
        KitImage frame;
        frame.SetFrame(k);
        ASSERT_TRUE(decode(kitDecodeGIF, readBytes(dir.file("o.gif")), frame))
            << frame.GetLastError();
        EXPECT_EQ(frame.GetNumFrames(), 4);
        EXPECT_EQ(frame.GetWidth(), 48u);
        EXPECT_EQ(topDownRgb(frame), readBytes(dir.file("o.rgb" + std::to_string(k)))) << k;
    }
}

TEST(GifWrite, TrueColourPictureReadsBackAsOneFrame) {
    TempDir dir;
    KitImage colour;
    fillPattern(colour, 50, 37, 24, false);  // cells of 16 x 16, the last ones cut
    colour.SetComment("true colour");
    const std::vector<uint8_t> bytes = encode(kitEncodeGIF, colour);
    ASSERT_FALSE(bytes.empty()) << colour.GetLastError();
    KitImage back;
    ASSERT_TRUE(decode(kitDecodeGIF, bytes, back)) << back.GetLastError();
    EXPECT_EQ(back.GetNumFrames(), 1);
    EXPECT_EQ(back.GetBpp(), 24u);
    EXPECT_EQ(back.GetComment(), "true colour");
    EXPECT_EQ(maxDifference(colour, back), 0);

    // Other readers see the cells as frames; drawn one over the other they give the picture.
    writeBytes(dir.file("t.gif"), bytes);
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.n_frames)
im.seek(im.n_frames - 1)
open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())
)",
                        {dir.file("t.gif"), dir.file("t.rgb")}, out),
              0)
        << out;
    EXPECT_EQ(out, "12\n");
    EXPECT_EQ(readBytes(dir.file("t.rgb")), topDownRgb(colour));
}

TEST(GifWrite, RefusesTrueColourAnimationsAndEmptyFrames) {
    KitImage colour, second;
    fillPattern(colour, 8, 8, 24, false);
    fillPattern(second, 8, 8, 8, false);
    KitImage* frames[] = {&second, &colour};
    KitMemFile file;
    EXPECT_FALSE(kitEncodeGIFFrames(second, file, frames, 2, false));
    EXPECT_STRNE(second.GetLastError(), "");
    KitImage empty;
    EXPECT_TRUE(encode(kitEncodeGIF, empty).empty());
    EXPECT_STRNE(empty.GetLastError(), "");
}

TEST(GifRead, DamagedFilesFailWithText) {
    KitImage source;
    fillPattern(source, 64, 48, 8, false);
    const std::vector<uint8_t> good = encode(kitEncodeGIF, source);
    auto patched = [&](size_t at, std::vector<uint8_t> value) {
        std::vector<uint8_t> bytes = good;
        std::copy(value.begin(), value.end(), bytes.begin() + long(at));
        return bytes;
    };
    // Screen: width at 6, height at 8, flags at 10 (bit 7: global table). The image descriptor
    // follows the 768-byte global table and the 8-byte control extension: 13 + 768 + 8 = 789.
    const size_t image = 789;
    ASSERT_EQ(good[image], 0x2C);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"gif_empty", {}},
        {"gif_not_gif", {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0}},
        {"gif_header_only", {good.begin(), good.begin() + 13}},
        {"gif_truncated", {good.begin(), good.begin() + long(good.size() / 2)}},
        {"gif_no_trailer", {good.begin(), good.end() - 1}},
        {"gif_huge_screen", patched(6, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"gif_no_colour_table", patched(10, {0x00})},
        {"gif_bad_code_size", patched(image + 10, {0x0F})},
        {"gif_zero_width_frame", patched(image + 5, {0, 0})},
    };
    for (const Case& c : cases) {
        KitImage image;
        EXPECT_FALSE(decode(kitDecodeGIF, c.bytes, image)) << c.name;
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
    }
}

TEST(GifRead, ChangedBytesNeverCrash) {
    KitImage a, b;
    fillPattern(a, 30, 20, 8, false);
    fillPattern(b, 12, 40, 4, true);
    KitImage* frames[] = {&a, &b};
    KitMemFile file;
    ASSERT_TRUE(kitEncodeGIFFrames(a, file, frames, 2, false));
    expectDamagedCopiesFailCleanly(kitDecodeGIF, file.GetData(), 3, 400, 3, 2);
}

TEST(GifCodec, EscapeCancels) {
    KitImage source;
    fillPattern(source, 16, 16, 8, false);
    const std::vector<uint8_t> bytes = encode(kitEncodeGIF, source);
    KitImage image;
    image.SetEscape(1);
    EXPECT_FALSE(decode(kitDecodeGIF, bytes, image));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
    source.SetEscape(1);
    EXPECT_TRUE(encode(kitEncodeGIF, source).empty());
    EXPECT_STREQ(source.GetLastError(), "Cancelled");
}
