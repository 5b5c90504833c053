// GIF codec: round trips per depth, animations (comment, loops, delays, disposal, own colour
// tables), outside readers and writers (PIL), damaged files.
#include <gtest/gtest.h>

#include <random>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/gif/KitGifCodeCount.h"
#include "platform/kit/codecs/gif/KitGifPrivate.h"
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

namespace {

// Writes argv[1]/one.gif, one 10 x 10 image on a 10000 x 10000 screen, and sprites.gif, three
// 16 x 16 sprites with their own colours on a 4500 x 4500 screen (at (0, 0), (20, 30) and the
// bottom right corner), and for each, as argv[1]/<name>.rgba, PIL's RGBA of its last frame:
// the top left and bottom right 64 x 64 pixels, then every 97th pixel of every 97th row.
const char* kSmallImagesOnLargeScreens = R"(
import io, sys
from PIL import Image

def images(g):
    at = 13 + (3 * (2 << (g[10] & 7)) if g[10] & 0x80 else 0)
    found = []
    while g[at] != 0x3B:
        if g[at] == 0x21:
            at += 2
        else:
            found.append(at)
            at += 10 + (3 * (2 << (g[at + 9] & 7)) if g[at + 9] & 0x80 else 0) + 1
        while g[at]:
            at += 1 + g[at]
        at += 1
    return found

def on_screen(data, side, places):
    g = bytearray(data)
    g[6:10] = side.to_bytes(2, 'little') * 2
    for at, (x, y) in zip(images(g), places):
        g[at + 1:at + 5] = x.to_bytes(2, 'little') + y.to_bytes(2, 'little')
    return g

one = Image.new('P', (10, 10))
one.putpalette([0, 0, 0, 255, 255, 255, 200, 30, 40, 0, 90, 200])
one.putdata([(x + 2 * y) % 4 for y in range(10) for x in range(10)])
b = io.BytesIO()
one.save(b, 'GIF')
files = {'one': on_screen(b.getvalue(), 10000, [(0, 0)])}
sprites = []
for i, colour in enumerate([(250, 0, 0), (0, 250, 0), (0, 0, 250)]):
    s = Image.new('RGB', (16, 16))
    s.putdata([colour if (x + y) % 3 else (i * 80, 255, 255) for y in range(16) for x in range(16)])
    sprites.append(s.quantize(4 + i))
b = io.BytesIO()
sprites[0].save(b, 'GIF', save_all=True, append_images=sprites[1:], duration=100, disposal=1,
                optimize=False)
files['sprites'] = on_screen(b.getvalue(), 4500, [(0, 0), (20, 30), (4484, 4484)])
for name, data in files.items():
    path = '%s/%s.gif' % (sys.argv[1], name)
    open(path, 'wb').write(data)
    im = Image.open(path)
    im.seek(im.n_frames - 1)
    im.load()
    w, h = im.size
    grid = Image.new(im.mode, (len(range(0, w, 97)), len(range(0, h, 97))))
    if im.mode == 'P':
        grid.putpalette(im.getpalette())
    grid.putdata([im.getpixel((x, y)) for y in range(0, h, 97) for x in range(0, w, 97)])
    with open(path[:-4] + '.rgba', 'wb') as out:
        for part in (im.crop((0, 0, 64, 64)), im.crop((w - 64, h - 64, w, h)), grid):
            out.write(part.convert('RGBA').tobytes())
    print(name, len(data), im.size)
)";

// The kit's RGBA at the places kSmallImagesOnLargeScreens samples.
std::vector<uint8_t> sampledRgba(const KitImage& image) {
    const int32_t width = int32_t(image.GetWidth()), height = int32_t(image.GetHeight());
    std::vector<uint8_t> out;
    auto put = [&](int32_t x, int32_t topY) {
        const int32_t y = height - 1 - topY;
        const KitRGBQuad c = image.GetPixelColor(x, y, false);
        out.insert(out.end(), {c.red, c.green, c.blue,
                               image.AlphaIsValid() ? image.AlphaGet(x, y) : uint8_t(255)});
    };
    for (int32_t corner : {0, 1}) {
        for (int32_t y = 0; y < 64; ++y) {
            for (int32_t x = 0; x < 64; ++x) {
                put(corner * (width - 64) + x, corner * (height - 64) + y);
            }
        }
    }
    for (int32_t y = 0; y < height; y += 97) {
        for (int32_t x = 0; x < width; x += 97) {
            put(x, y);
        }
    }
    return out;
}

}  // namespace

// Small images on a large logical screen: nothing is wrong with such a file, however few bytes
// it takes. One 10 x 10 image on a 10000 x 10000 screen (a file of 72 bytes) reads as PIL shows
// it, the rest of the screen in the background index. Three sprites with their own colours on
// a 4500 x 4500 screen (2.5 KB of file, whose last frame needs a 24-bit canvas with alpha of
// 81 MB) read with every sprite pixel as PIL shows it; the rest of the canvas stays
// transparent, where PIL shows the first frame's colour 0.
TEST(GifRead, SmallImagesOnALargeScreenAreRead) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(kSmallImagesOnLargeScreens, {dir.path().string()}, out), 0) << out;
    struct Case {
        std::string name;
        uint32_t side;
        int32_t frames;
        uint32_t bpp;
    };
    for (const Case& c : {Case{"one", 10000, 1, 4}, Case{"sprites", 4500, 3, 24}}) {
        KitImage image;
        image.SetFrame(c.frames - 1);
        ASSERT_TRUE(decode(kitDecodeGIF, readBytes(dir.file(c.name + ".gif")), image))
            << c.name << ": " << image.GetLastError();
        EXPECT_EQ(image.GetWidth(), c.side);
        EXPECT_EQ(image.GetHeight(), c.side);
        EXPECT_EQ(image.GetNumFrames(), c.frames);
        EXPECT_EQ(image.GetBpp(), c.bpp);
        const std::vector<uint8_t> kit = sampledRgba(image);
        const std::vector<uint8_t> pil = readBytes(dir.file(c.name + ".rgba"));
        ASSERT_EQ(kit.size(), pil.size()) << c.name;
        size_t opaque = 0;  // in the corners
        for (size_t i = 0; i < kit.size(); i += 4) {
            if (c.name == "one" || kit[i + 3] == 255) {
                opaque += i < 2 * 64 * 64 * 4;
                ASSERT_TRUE(std::equal(&kit[i], &kit[i + 4], &pil[i])) << c.name << " at " << i;
            } else {
                ASSERT_EQ(kit[i] | kit[i + 1] | kit[i + 2] | kit[i + 3], 0) << c.name << " " << i;
            }
        }
        if (c.name == "sprites") {
            EXPECT_EQ(opaque, 3u * 16 * 16);  // the corners hold every sprite
        }
    }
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

namespace {

// A GIF89a of a `width` x `height` screen (a global table of two colours) holding one image
// that covers it: LZW code size `codeSize`, its `data` in sub-blocks of `blockSize` bytes.
std::vector<uint8_t> oneImageGif(uint16_t width, uint16_t height, uint8_t codeSize,
                                 const std::vector<uint8_t>& data, size_t blockSize) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&](uint16_t v) { gif.insert(gif.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    put16(width), put16(height);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C});
    put16(0), put16(0), put16(width), put16(height);
    gif.insert(gif.end(), {0, codeSize});
    for (size_t at = 0; at < data.size(); at += blockSize) {
        const size_t size = std::min(blockSize, data.size() - at);
        gif.push_back(uint8_t(size));
        gif.insert(gif.end(), data.begin() + long(at), data.begin() + long(at + size));
    }
    gif.insert(gif.end(), {0, 0x3B});
    return gif;
}

// The LZW code size and data of the first image of a well-formed GIF.
std::vector<uint8_t> firstImageData(const std::vector<uint8_t>& gif, uint8_t& codeSize) {
    size_t at = 13 + ((gif.at(10) & 0x80) ? 3 * (size_t{2} << (gif[10] & 7)) : 0);
    auto skipBlocks = [&] {
        std::vector<uint8_t> data;
        while (gif.at(at) != 0) {
            data.insert(data.end(), gif.begin() + long(at + 1),
                        gif.begin() + long(at + 1 + gif[at]));
            at += 1 + size_t(gif[at]);
        }
        ++at;
        return data;
    };
    while (gif.at(at) == 0x21) {
        at += 2;
        skipBlocks();
    }
    EXPECT_EQ(gif.at(at), 0x2C);
    at += 10 + ((gif.at(at + 9) & 0x80) ? 3 * (size_t{2} << (gif[at + 9] & 7)) : 0);
    codeSize = gif.at(at++);
    return skipBlocks();
}

// giflib's decoding of the first image, line by line as the reader asks for it: 0 when every
// line decodes, else giflib's error code.
int giflibDecodes(const std::vector<uint8_t>& gif) {
    KitMemFile file(gif.data(), gif.size());
    int error = 0;
    std::unique_ptr<GifFileType, KitGifReaderCloser> g(DGifOpen(&file, kitGifRead, &error));
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (!g || DGifGetRecordType(g.get(), &type) == GIF_ERROR || type != IMAGE_DESC_RECORD_TYPE ||
        DGifGetImageDesc(g.get()) == GIF_ERROR) {
        ADD_FAILURE() << "giflib does not reach the image";
        return -1;
    }
    std::vector<GifPixelType> line(size_t(g->Image.Width));
    for (int y = 0; y < g->Image.Height; ++y) {
        if (DGifGetLine(g.get(), line.data(), g->Image.Width) == GIF_ERROR) {
            return g->Error;
        }
    }
    return 0;
}

int countedShortage(uint8_t codeSize, uint64_t pixels, const std::vector<uint8_t>& data,
                    size_t blockSize) {
    KitGifCodeCount count(codeSize, pixels);
    for (size_t at = 0; at < data.size(); at += blockSize) {
        count.add(data.data() + at, std::min(blockSize, data.size() - at));
    }
    return count.shortage();
}

}  // namespace

// The reader learns from the codes alone, before any canvas is allocated, whether an image's
// data end before its last pixel. Checked against giflib's own decoding: well-formed data cut
// anywhere (the counter must know every time, and agree), and bytes at random under every code
// size giflib takes (whatever the counter calls short, giflib fails on, with the same code).
TEST(GifRead, CountedCodesFindTheShortImagesGiflibFailsOn) {
    std::mt19937 random(44);
    int cut = 0, shortCuts = 0, shortGarbage = 0;
    for (int round = 0; round < 300; ++round) {
        const uint32_t bpps[] = {1, 4, 8};
        const uint32_t bpp = bpps[round % 3];
        const auto width = uint16_t(1 + random() % 90), height = uint16_t(1 + random() % 70);
        KitImage picture;
        fillPattern(picture, width, height, bpp, false);
        for (uint32_t i = 0; i < uint32_t(round % 4) * width * height / 3; ++i) {
            picture.SetPixelIndex(int32_t(random() % width), int32_t(random() % height),
                                  uint8_t(random()));  // noise, so that tables fill and clear
        }
        picture.SetCodecOption(uint32_t(round / 3 % 3), KIT_FORMAT_GIF);
        uint8_t codeSize = 0;
        const std::vector<uint8_t> data = firstImageData(encode(kitEncodeGIF, picture), codeSize);
        ASSERT_FALSE(data.empty());
        const size_t block = 1 + random() % 255;
        for (size_t keep :
             {data.size(), size_t(random() % data.size()), data.size() - 1, data.size() / 2}) {
            const std::vector<uint8_t> part(data.begin(), data.begin() + long(keep));
            const int giflib = giflibDecodes(oneImageGif(width, height, codeSize, part, block));
            const int counted = countedShortage(codeSize, uint64_t{width} * height, part, block);
            ASSERT_EQ(counted, giflib) << "round " << round << ", " << keep << " bytes kept";
            ++cut, shortCuts += counted != 0;
        }
        std::vector<uint8_t> garbage(1 + random() % 200);
        for (uint8_t& b : garbage) {
            b = uint8_t(random() % 4 == 0 ? 0 : random());
        }
        const auto size = uint8_t(round % 9);
        const int counted = countedShortage(size, uint64_t{width} * height, garbage, block);
        if (counted != 0) {
            ASSERT_EQ(counted, giflibDecodes(oneImageGif(width, height, size, garbage, block)))
                << "round " << round;
            ++shortGarbage;
        }
    }
    EXPECT_GT(shortCuts, cut / 3);
    EXPECT_LT(shortCuts, cut);
    EXPECT_GT(shortGarbage, 30);
}
