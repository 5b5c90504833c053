// The simpler formats checked by outside programs both ways: PIL (through /usr/bin/python3) and
// netpbm read what we write and write what we read.
#include <gtest/gtest.h>

#include "KitImage.h"
#include "support/codec_support.h"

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
// pairs) and its RGB bytes as argv[4].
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
opts = dict(kv.split('=') for kv in sys.argv[3].split(',') if kv)
opts = {k: (int(v) if v.lstrip('-').isdigit() else v) for k, v in opts.items()}
if sys.argv[2] == 'ICO':
    opts['sizes'] = [im.size]
im.save(sys.argv[1], sys.argv[2], **opts)
open(sys.argv[4], 'wb').write(im.convert('RGB').tobytes())
)";

std::vector<uint8_t> rgbaTopDown(const KitImage& image) {
    std::vector<uint8_t> out;
    for (int32_t y = int32_t(image.GetHeight()) - 1; y >= 0; --y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            KitRGBQuad c = image.GetPixelColor(x, y, false);
            out.insert(out.end(), {c.red, c.green, c.blue, image.AlphaGet(x, y)});
        }
    }
    return out;
}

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

TEST_P(PilReadsOurs, SamePixels) {
    const PilReadCase c = GetParam();
    KitImage image;
    fillPattern(image, c.width, 19, c.bpp, c.grey);
    if (c.alpha) {
        image.AlphaCreate();
        for (int32_t y = 0; y < 19; ++y)
            for (int32_t x = 0; x < int32_t(c.width); ++x)
                image.AlphaSet(x, y, uint8_t(x * 11 + y));
    }
    TempDir dir;
    const std::string path = dir.file(std::string("ours.") + c.extension);
    ASSERT_TRUE(image.Save(path.c_str(), c.format)) << image.GetLastError();
    writeBytes(dir.file("want.raw"), c.alpha ? rgbaTopDown(image) : topDownRgb(image));
    std::string output;
    EXPECT_EQ(runPython(kPilReads, {path, dir.file("want.raw"), c.alpha ? "a" : "-"}, output), 0)
        << output;
}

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

INSTANTIATE_TEST_SUITE_P(Formats, PilReadsOurs, ::testing::ValuesIn(kPilReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PilWriteCase {
    const char* name;
    uint32_t format;
    const char* pilFormat;
    const char* options;
    const char* mode;
    const char* extension;
};

class PilWritesForUs : public ::testing::TestWithParam<PilWriteCase> {};

TEST_P(PilWritesForUs, SamePixels) {
    const PilWriteCase c = GetParam();
    TempDir dir;
    const std::string path = dir.file(std::string("theirs.") + c.extension);
    std::string output;
    ASSERT_EQ(
        runPython(kPilWrites, {path, c.pilFormat, c.options, dir.file("want.raw"), c.mode}, output),
        0)
        << output;
    for (uint32_t type : {c.format, uint32_t(KIT_FORMAT_UNKNOWN)}) {
        KitImage image;
        ASSERT_TRUE(image.Load(path.c_str(), type)) << image.GetLastError();
        EXPECT_EQ(image.GetType(), c.format);
        EXPECT_EQ(maxDifference(topDownRgb(image), readBytes(dir.file("want.raw"))), 0);
    }
}

const PilWriteCase kPilWriteCases[] = {
    {"ppm", KIT_FORMAT_PNM, "PPM", "", "RGB", "ppm"},
    {"pgm", KIT_FORMAT_PNM, "PPM", "", "L", "pgm"},
    {"pbm", KIT_FORMAT_PNM, "PPM", "", "1", "pbm"},
    {"tga_rgb", KIT_FORMAT_TGA, "TGA", "", "RGB", "tga"},
    {"tga_rle_rgb", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "RGB", "tga"},
    {"tga_rle_grey", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "L", "tga"},
    {"tga_rle_mapped", KIT_FORMAT_TGA, "TGA", "compression=tga_rle", "P", "tga"},
    {"tga_topdown", KIT_FORMAT_TGA, "TGA", "orientation=1", "RGB", "tga"},
    {"pcx_rgb", KIT_FORMAT_PCX, "PCX", "", "RGB", "pcx"},
    {"pcx_grey", KIT_FORMAT_PCX, "PCX", "", "L", "pcx"},
    {"pcx_mapped", KIT_FORMAT_PCX, "PCX", "", "P", "pcx"},
    {"pcx_bw", KIT_FORMAT_PCX, "PCX", "", "1", "pcx"},
    {"ico_png", KIT_FORMAT_ICO, "ICO", "", "RGB", "ico"},
};

INSTANTIATE_TEST_SUITE_P(Formats, PilWritesForUs, ::testing::ValuesIn(kPilWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
