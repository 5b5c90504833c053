// The simpler formats checked by outside programs both ways: PIL (through /usr/bin/python3) and
// netpbm read what we write and write what we read.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// Reads argv[1] with PIL and compares its RGB (and alpha when argv[3] is "a") with the raw
// top-down bytes in argv[2].
const char* kPilReads = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
im.load()
mode = 'RGBA' if sys.argv[3] == 'a' else 'RGB'
got = im.convert(mode).tobytes()
want = open(sys.argv[2], 'rb').read()
if got != want:
    print('differ', im.mode, im.size, len(got), len(want))
    sys.exit(1)
)";

// Writes a 29 x 17 picture with PIL as argv[1] (format argv[2], options argv[3] as key=value
// pairs) and its RGB bytes as argv[4] (in mode LA, grey with alpha, the alpha bytes as
// argv[4] + ".alpha").
const char* kPilWrites = R"(
import sys
from PIL import Image
w, h = 29, 17
mode = sys.argv[5]
im = Image.new('RGB', (w, h))
im.putdata([((x * 9) % 256, (y * 15) % 256, (x * y) % 256) for y in range(h) for x in range(w)])
if mode == 'L':
    im = im.convert('L')
elif mode == 'P':
    im = im.quantize(16)
elif mode == '1':
    im = im.convert('1')
elif mode == 'LA':
    im = im.convert('L')
    alpha = Image.new('L', (w, h))
    alpha.putdata([(x * 17 + y * 5) % 256 for y in range(h) for x in range(w)])
    im.putalpha(alpha)
    open(sys.argv[4] + '.alpha', 'wb').write(alpha.tobytes())
opts = dict(kv.split('=') for kv in sys.argv[3].split(',') if kv)
opts = {k: (int(v) if v.lstrip('-').isdigit() else v) for k, v in opts.items()}
if sys.argv[2] == 'ICO':
    opts['sizes'] = [im.size]
im.save(sys.argv[1], sys.argv[2], **opts)
open(sys.argv[4], 'wb').write(im.convert('RGB').tobytes())
)";

// Walks y from the highest row down to 0, so the last stored row comes first and the bytes run
// top-down, as PIL's tobytes lays them out. Each pixel gives four bytes, so a 23 x 19 picture
// gives 1748.
std::vector<uint8_t> rgbaTopDown(const KitImage& image) {
    std::vector<uint8_t> out;
    for (int32_t y = int32_t(image.GetHeight()) - 1; y >= 0; --y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            KitRGBQuad c = image.GetPixelColor(x, y, false);
            // With no alpha plane each pixel gets 255, which is what PIL's convert('RGBA') gives a
            // picture that has no alpha.
            out.insert(out.end(), {c.red, c.green, c.blue,
                                   image.AlphaIsValid() ? image.AlphaGet(x, y) : uint8_t(255)});
        }
    }
    return out;
}

// One picture the kit writes and PIL reads: the kit format and depth to write, grey passed on to
// fillPattern, alpha to add an alpha plane, and the extension that names the file.
struct PilReadCase {
    const char* name;
    uint32_t format;
    uint32_t bpp;
    bool grey;
    bool alpha;
    const char* extension;
    uint32_t width = 23;  // PIL takes 4-plane PCX lines as unpadded: give it an even length
};

class PilReadsOurs : public ::testing::TestWithParam<PilReadCase> {};

// The kit saves a 19-row pattern, the expected bytes go to want.raw, and the script's exit status
// decides the test. A mismatch prints PIL's mode, size and both byte counts through `output`.
TEST_P(PilReadsOurs, SamePixels) {
    const PilReadCase c = GetParam();
    KitImage image;
    // The height 19 here must match the alpha loop below, which fills every pixel.
    fillPattern(image, c.width, 19, c.bpp, c.grey);
    if (c.alpha) {
        image.AlphaCreate();
        for (int32_t y = 0; y < 19; ++y)
            for (int32_t x = 0; x < int32_t(c.width); ++x)
                image.AlphaSet(x, y, uint8_t(x * 11 + y));
    }
    TempDir dir;
    const std::string path = dir.file(std::string("ours.") + c.extension);
    // Saved to a file rather than encoded in memory, because the script opens a path.
    ASSERT_TRUE(image.Save(path.c_str(), c.format)) << image.GetLastError();
    // The expected layout has to agree with the third script argument: RGBA bytes go with "a", RGB
    // bytes with anything else.
    writeBytes(dir.file("want.raw"), c.alpha ? rgbaTopDown(image) : topDownRgb(image));
    std::string output;
    // Any value other than "a" makes the script compare RGB only; "-" is simply a placeholder.
    EXPECT_EQ(runPython(kPilReads, {path, dir.file("want.raw"), c.alpha ? "a" : "-"}, output), 0)
        << output;
}

// Each PNM case uses the extension of the variant its depth should produce. tga_mapped writes a
// 4-bit colour picture. pcx_4 widens to 32: at one bit per plane, 23 pixels make 3 bytes a line,
// an odd count, while 32 make 4.
const PilReadCase kPilReadCases[] = {
    {"pnm_bw", KIT_FORMAT_PNM, 1, true, false, "pbm"},
    {"pnm_grey", KIT_FORMAT_PNM, 8, true, false, "pgm"},
    {"pnm_rgb", KIT_FORMAT_PNM, 24, false, false, "ppm"},
    {"tga_grey", KIT_FORMAT_TGA, 8, true, false, "tga"},
    {"tga_mapped", KIT_FORMAT_TGA, 4, false, false, "tga"},
    {"tga_rgb", KIT_FORMAT_TGA, 24, false, false, "tga"},
    {"tga_rgba", KIT_FORMAT_TGA, 24, false, true, "tga"},
    {"pcx_bw", KIT_FORMAT_PCX, 1, true, false, "pcx"},
    {"pcx_4", KIT_FORMAT_PCX, 4, false, false, "pcx", 32},
    {"pcx_8", KIT_FORMAT_PCX, 8, false, false, "pcx"},
    {"pcx_rgb", KIT_FORMAT_PCX, 24, false, false, "pcx"},
    {"ras_bw", KIT_FORMAT_RAS, 1, true, false, "ras"},
    {"ras_8", KIT_FORMAT_RAS, 8, false, false, "ras"},
    {"ras_rgb", KIT_FORMAT_RAS, 24, false, false, "ras"},
    {"ico_4", KIT_FORMAT_ICO, 4, false, false, "ico"},
    {"ico_8", KIT_FORMAT_ICO, 8, false, false, "ico"},
    {"ico_rgb", KIT_FORMAT_ICO, 24, false, false, "ico"},
    {"ico_rgba", KIT_FORMAT_ICO, 24, false, true, "ico"},
};

// gtest builds each test name from the case's name, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PilReadsOurs, ::testing::ValuesIn(kPilReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One picture PIL writes and the kit reads. format is the type the kit must report, pilFormat and
// options go to PIL's save, mode picks the script's branch, and "LA" also checks alpha.
struct PilWriteCase {
    const char* name;
    uint32_t format;
    const char* pilFormat;
    const char* options;
    const char* mode;
    const char* extension;
};

class PilWritesForUs : public ::testing::TestWithParam<PilWriteCase> {};

// PIL writes the file and the RGB it meant, then the kit loads it twice. The second load passes
// KIT_FORMAT_UNKNOWN, so the kit has to find the format itself, and both loads must report
// c.format.
TEST_P(PilWritesForUs, SamePixels) {
    const PilWriteCase c = GetParam();
    TempDir dir;
    const std::string path = dir.file(std::string("theirs.") + c.extension);
    std::string output;
    // The order of the arguments is the script's argv: 1 the path, 2 the PIL format, 3 the
    // options, 4 the raw file, 5 the mode.
    ASSERT_EQ(
        runPython(kPilWrites, {path, c.pilFormat, c.options, dir.file("want.raw"), c.mode}, output),
        0)
        << output;
    for (uint32_t type : {c.format, uint32_t(KIT_FORMAT_UNKNOWN)}) {
        KitImage image;
        ASSERT_TRUE(image.Load(path.c_str(), type)) << image.GetLastError();
        EXPECT_EQ(image.GetType(), c.format);
        // The comparison must be exact. For modes P and 1 the script writes the RGB of the
        // quantized or two-level picture, so the expected bytes already hold what the file holds.
        EXPECT_EQ(maxDifference(topDownRgb(image), readBytes(dir.file("want.raw"))), 0);
        // Only LA writes the .alpha file, so only that mode's alpha is read back.
        if (std::string(c.mode) == "LA") {
            ASSERT_TRUE(image.AlphaIsValid());
            std::vector<uint8_t> alpha;
            // The same bottom-to-top walk as rgbaTopDown, giving alpha in PIL's top-down order.
            for (int32_t y = int32_t(image.GetHeight()) - 1; y >= 0; --y)
                for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x)
                    alpha.push_back(image.AlphaGet(x, y));
            EXPECT_EQ(alpha, readBytes(dir.file("want.raw.alpha")));
        }
    }
}

// pgm and pbm still pass PIL the format "PPM": PIL picks the PNM variant from the image mode. The
// topdown cases pass orientation=1. For ICO the script sets sizes to the picture's own 29 x 17.
const PilWriteCase kPilWriteCases[] = {
    {"ppm", KIT_FORMAT_PNM, "PPM", "", "RGB", "ppm"},
    {"pgm", KIT_FORMAT_PNM, "PPM", "", "L", "pgm"},
    {"pbm", KIT_FORMAT_PNM, "PPM", "", "1", "pbm"},
    {"tga_rgb", KIT_FORMAT_TGA, "TGA", "", "RGB", "tga"},
    {"tga_rle_rgb", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "RGB", "tga"},
    {"tga_rle_grey", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "L", "tga"},
    {"tga_rle_mapped", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "P", "tga"},
    {"tga_topdown", KIT_FORMAT_TGA, "TGA", "orientation=1", "RGB", "tga"},
    {"tga_grey_alpha", KIT_FORMAT_TGA, "TGA", "", "LA", "tga"},
    {"tga_grey_alpha_topdown", KIT_FORMAT_TGA, "TGA", "orientation=1", "LA", "tga"},
    {"tga_rle_grey_alpha", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "LA", "tga"},
    {"tga_rle_grey_alpha_topdown", KIT_FORMAT_TGA, "TGA", "compression=tga_rle,orientation=1",
     "LA", "tga"},
    {"pcx_rgb", KIT_FORMAT_PCX, "PCX", "", "RGB", "pcx"},
    {"pcx_grey", KIT_FORMAT_PCX, "PCX", "", "L", "pcx"},
    {"pcx_mapped", KIT_FORMAT_PCX, "PCX", "", "P", "pcx"},
    {"pcx_bw", KIT_FORMAT_PCX, "PCX", "", "1", "pcx"},
    {"ico_png", KIT_FORMAT_ICO, "ICO", "", "RGB", "ico"},
};

INSTANTIATE_TEST_SUITE_P(Formats, PilWritesForUs, ::testing::ValuesIn(kPilWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Icon and cursor entries one pixel wide or high, of every depth, with their AND masks; an
// entry without a mask; an entry whose directory size leaves out the mask rows' padding. Each
// is compared with PIL's reading of the icon (PIL reads cursors without their masks, so a
// cursor is compared with its icon twin).
TEST(IconEntries, NarrowEntriesAndLooseMasksReadAsPilShowsThem) {
    // The script writes each icon, a cursor copy and PIL's RGBA reading of the icon into the
    // temporary folder. It prints the file names, separated by spaces, for the loop below.
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import struct, sys
from PIL import Image
folder = sys.argv[1]
def entry(w, h, bits, mask=True):
    colours = (1 << bits) if bits <= 8 else 0
    stride = ((w * bits + 31) // 32) * 4
    table = b''.join(struct.pack('<4B', (i * 40) % 256, 90, 255 - (i * 40) % 256, 0) for i in range(colours))
    pixels = bytearray()
    for y in range(h):
        row = bytearray(stride)
        for x in range(w):
            v = (x + y) % max(colours, 2)
            if bits == 8: row[x] = v
            elif bits == 4: row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            elif bits == 1: row[x // 8] |= v << (7 - x % 8)
            else: row[x * bits // 8:x * bits // 8 + 3] = bytes([40 * y, 20 + x, 30])
            if bits == 32: row[x * 4 + 3] = 100 if (x + y) % 3 == 0 else 255  # its own alpha
        pixels += row
    masks = bytearray()
    for y in range(h if mask else 0):
        row = bytearray(((w + 31) // 32) * 4)
        row[0] = 0x80 if (y == 1 or (h == 1 and w > 1)) else 0
        row[0] |= 0x20 if w > 2 else 0
        masks += row
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, bits, 0, 0, 0, 0, 0, 0)
    return header + table + bytes(pixels), bytes(masks)
def icon(w, h, bits, kind=1, mask=True, stated=None):
    colour, masks = entry(w, h, bits, mask)
    data = colour + masks
    size = len(data) if stated is None else len(colour) + stated
    return struct.pack('<3H', 0, kind, 1) + struct.pack('<4B2H2I', w, h, 0, 0, 1, bits, size, 22) + data
def rgba(path):
    im = Image.open(path)
    im.load()
    return im.convert('RGBA').tobytes()
names = []
for bits in (1, 4, 8, 24, 32):
    for w, h in ((1, 5), (5, 1)):
        name = 'e%d_%dx%d' % (bits, w, h)
        open('%s/%s.ico' % (folder, name), 'wb').write(icon(w, h, bits))
        open('%s/%s.cur' % (folder, name), 'wb').write(icon(w, h, bits, kind=2))
        open('%s/%s.rgba' % (folder, name), 'wb').write(rgba('%s/%s.ico' % (folder, name)))
        names += [name + '.ico', name + '.cur']
open(folder + '/nomask.ico', 'wb').write(icon(1, 5, 8, mask=False))
open(folder + '/nomask.rgba', 'wb').write(rgba(folder + '/nomask.ico'))
open(folder + '/understated.ico', 'wb').write(icon(1, 5, 8, stated=5))  # 1 byte a row, not 4
open(folder + '/understated.rgba', 'wb').write(rgba(folder + '/e8_1x5.ico'))
print(' '.join(names + ['nomask.ico', 'understated.ico']))
)",
                        {dir.path().string()}, out),
              0)
        << out;
    // Reads the names back one word at a time; a failing script would already have stopped the
    // test at the assertion above.
    std::istringstream names(out);
    std::string name;
    int count = 0;
    while (names >> name) {
        ++count;
        // Cutting the four-character extension gives one stem for both .ico and .cur, so a cursor
        // is checked against its icon's RGBA. understated.rgba holds PIL's reading of e8_1x5.ico,
        // since the two pictures carry the same data.
        const std::string stem = name.substr(0, name.size() - 4);
        // Loading once as ICO and once with the probe checks that the probe also recognises
        // cursors, which have type 2 in the header.
        for (uint32_t type : {uint32_t(KIT_FORMAT_ICO), uint32_t(KIT_FORMAT_UNKNOWN)}) {
            KitImage image;
            ASSERT_TRUE(image.Load(dir.file(name).c_str(), type)) << name << image.GetLastError();
            // rgbaTopDown gives 255 wherever the kit made no alpha plane, so an entry the kit
            // leaves opaque matches only if PIL also read it as opaque.
            EXPECT_EQ(rgbaTopDown(image), readBytes(dir.file(stem + ".rgba"))) << name;
        }
    }
    // 5 depths times 2 shapes times .ico and .cur make 20, plus nomask and understated make 22. A
    // script that printed fewer names would fail here.
    EXPECT_EQ(count, 22);
}

}  // namespace
