// TIFF codec: round trips per depth and compression, pages, outside readers (tiffinfo, PIL)
// and writers (PIL, tifffile), the type-0 probe, damaged files.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/tests/support/KitDamagedFiles.h"
#include "platform/kit/tests/support/KitProgressiveJpeg.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

using kittest::buildTiff;
using kittest::greyTiff;

void addAlphaRamp(KitImage& image) {
    image.AlphaCreate();
    for (int32_t y = 0; y < int32_t(image.GetHeight()); ++y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            image.AlphaSet(x, y, static_cast<uint8_t>(x * 7 + y * 3));
        }
    }
}

std::vector<uint8_t> alphaOf(const KitImage& image) {
    std::vector<uint8_t> alpha;
    for (int32_t y = 0; image.AlphaIsValid() && y < int32_t(image.GetHeight()); ++y) {
        for (int32_t x = 0; x < int32_t(image.GetWidth()); ++x) {
            alpha.push_back(image.AlphaGet(x, y));
        }
    }
    return alpha;
}

void invertPalette(KitImage& image) {
    const uint32_t n = image.GetNumColors();
    for (uint32_t i = 0; i < n; ++i) {
        auto v = uint8_t(255 - i * 255 / (n - 1));
        image.SetPaletteColor(uint8_t(i), v, v, v);
    }
}

}  // namespace

struct TiffCase {
    const char* name;
    uint32_t bpp;
    bool grey;
    uint32_t option;
    const char* scheme;  // what tiffinfo prints after "Compression Scheme: "
    int tolerance;
    bool alpha = false;
    bool minIsWhite = false;
};

class TiffRoundTrip : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffRoundTrip, KeepsPixelsAndOutsideToolsAgree) {
    const TiffCase c = GetParam();
    TempDir dir;
    KitImage source;
    fillPattern(source, 45, 27, c.bpp, c.grey);
    if (c.minIsWhite) {
        invertPalette(source);
    }
    if (c.alpha) {
        addAlphaRamp(source);
    }
    source.SetCodecOption(c.option, KIT_FORMAT_TIF);
    source.SetXDPI(600);
    source.SetYDPI(600);
    const std::vector<uint8_t> bytes = encode(kitEncodeTIF, source);
    ASSERT_FALSE(bytes.empty()) << source.GetLastError();

    KitImage back;
    ASSERT_TRUE(decode(kitDecodeTIF, bytes, back)) << back.GetLastError();
    EXPECT_EQ(back.GetNumFrames(), 1);
    EXPECT_EQ(back.GetBpp(), c.alpha ? 24u : c.bpp);
    EXPECT_EQ(back.GetXDPI(), 600);
    EXPECT_LE(maxDifference(source, back), c.tolerance);
    EXPECT_EQ(alphaOf(back), alphaOf(source));

    writeBytes(dir.file("t.tif"), bytes);
    std::string out;
    ASSERT_EQ(runCommand({"tiffinfo", dir.file("t.tif")}, out), 0) << out;
    EXPECT_NE(out.find(std::string("Compression Scheme: ") + c.scheme + "\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())
)",
                        {dir.file("t.tif"), dir.file("t.rgb")}, out),
              0)
        << out;
    EXPECT_LE(maxDifference(readBytes(dir.file("t.rgb")), topDownRgb(source)), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Compressions, TiffRoundTrip,
    ::testing::Values(TiffCase{"bilevel_none", 1, true, 1, "None", 0},
                      TiffCase{"bilevel_ccitt_rle", 1, true, 2, "CCITT RLE", 0},
                      TiffCase{"bilevel_fax3", 1, true, 3, "CCITT Group 3", 0},
                      TiffCase{"bilevel_fax4", 1, true, 4, "CCITT Group 4", 0},
                      TiffCase{"bilevel_auto", 1, true, 0, "CCITT Group 4", 0},
                      TiffCase{"bilevel_white_fax4", 1, true, 4, "CCITT Group 4", 0, false, true},
                      TiffCase{"palette1_fax_falls_back", 1, false, 4, "LZW", 0},
                      TiffCase{"palette4_lzw", 4, false, 5, "LZW", 0},
                      TiffCase{"grey4_deflate", 4, true, 8, "AdobeDeflate", 0},
                      TiffCase{"palette8_packbits", 8, false, 32773, "PackBits", 0},
                      TiffCase{"palette8_jpeg_falls_back", 8, false, 7, "LZW", 0},
                      TiffCase{"grey8_jpeg", 8, true, 7, "JPEG", 12},
                      TiffCase{"grey8_auto", 8, true, 0, "LZW", 0},
                      TiffCase{"rgb_none", 24, false, 1, "None", 0},
                      TiffCase{"rgb_lzw", 24, false, 5, "LZW", 0},
                      TiffCase{"rgb_deflate", 24, false, 32946, "AdobeDeflate", 0},
                      TiffCase{"rgb_packbits", 24, false, 32773, "PackBits", 0},
                      TiffCase{"rgb_jpeg", 24, false, 7, "JPEG", 12},
                      TiffCase{"rgba_lzw", 24, false, 5, "LZW", 0, true},
                      TiffCase{"palette4_alpha", 4, false, 1, "None", 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TiffPages, SeveralImagesBecomePagesOfOneFile) {
    TempDir dir;
    KitImage colour, palette, bilevel;
    fillPattern(colour, 40, 30, 24, false);
    fillPattern(palette, 20, 10, 8, false);
    fillPattern(bilevel, 33, 17, 1, true);
    KitImage* pages[] = {&colour, &palette, &bilevel};
    KitMemFile file;
    ASSERT_TRUE(kitEncodeTIFPages(colour, file, pages, 3)) << colour.GetLastError();
    writeBytes(dir.file("m.tif"), file.GetData());

    for (int32_t frame = 0; frame < 3; ++frame) {
        KitImage page;
        page.SetFrame(frame);
        ASSERT_TRUE(decode(kitDecodeTIF, file.GetData(), page)) << page.GetLastError();
        EXPECT_EQ(page.GetNumFrames(), 3);
        EXPECT_EQ(maxDifference(page, *pages[frame]), 0) << frame;
        EXPECT_EQ(page.GetBpp(), pages[frame]->GetBpp()) << frame;
    }
    KitImage beyond;
    beyond.SetFrame(3);
    EXPECT_FALSE(decode(kitDecodeTIF, file.GetData(), beyond));
    EXPECT_EQ(beyond.GetNumFrames(), 3);

    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
sizes = []
for i in range(im.n_frames):
    im.seek(i)
    sizes.append(im.size)
print(im.n_frames, sizes)
)",
                        {dir.file("m.tif")}, out),
              0)
        << out;
    EXPECT_EQ(out, "3 [(40, 30), (20, 10), (33, 17)]\n");
}

TEST(TiffProbe, TypeZeroFindsTiffAfterTheEarlierFormatsFail) {
    KitImage source;
    fillPattern(source, 12, 9, 24, false);
    const std::vector<uint8_t> bytes = encode(kitEncodeTIF, source);
    KitImage image;
    ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_UNKNOWN))
        << image.GetLastError();
    EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_TIF));
    EXPECT_EQ(maxDifference(source, image), 0);
}

struct OutsideTiffCase {
    const char* name;
    const char* make;  // Python code writing sys.argv[1] and setting `expected` (RGB bytes)
    uint32_t bpp;
    bool alpha;
};

class TiffFromOutside : public ::testing::TestWithParam<OutsideTiffCase> {};

TEST_P(TiffFromOutside, DecodesToTheExpectedColours) {
    TempDir dir;
    std::string script = R"(
import sys
import numpy as np
import tifffile
from PIL import Image
H, W = 13, 21
y, x = np.mgrid[0:H, 0:W]
rgb16 = np.stack([x * 3000 + 7, y * 5000 + 300, 65535 - x * y * 200], axis=-1).astype(np.uint16)
rgb8 = (rgb16 >> 8).astype(np.uint8)

# An uncompressed TIFF of 12-bit samples (H, W, S), packed first sample in the high bits, each
# row ending on a byte; libtiff's tiffinfo must read it as 12 bits per sample.
def write12(path, samples, photometric):
    import struct, subprocess
    h, w, s = samples.shape
    data = bytearray()
    for row in samples.reshape(h, w * s):
        bits = 0
        for v in row:
            bits = (bits << 12) | int(v)
        n = len(row) * 12
        pad = (-n) % 8
        data += (bits << pad).to_bytes((n + pad) // 8, 'big')
    extra = 8 + len(data)
    entries = [(256, 3, 1, w), (257, 3, 1, h),
               (258, 3, s, 12 if s == 1 else extra), (259, 3, 1, 1), (262, 3, 1, photometric),
               (273, 4, 1, 0), (277, 3, 1, s), (278, 3, 1, h), (279, 4, 1, len(data))]
    tail = struct.pack('<%dH' % s, *([12] * s)) if s > 1 else b''
    ifd = 8 + len(data) + len(tail)
    out = struct.pack('<2sHI', b'II', 42, ifd) + bytes(data) + tail
    out += struct.pack('<H', len(entries))
    for tag, kind, count, value in entries:
        value = 8 if tag == 273 else value
        out += struct.pack('<HHI', tag, kind, count)
        out += struct.pack('<HH', value, 0) if kind == 3 and count == 1 else struct.pack('<I', value)
    out += struct.pack('<I', 0)
    open(path, 'wb').write(out)
    info = subprocess.run(['tiffinfo', path], capture_output=True, text=True)
    assert 'Bits/Sample: 12' in info.stdout, info.stdout + info.stderr
)";
    script += GetParam().make;
    script += "\nopen(sys.argv[2], 'wb').write(bytes(expected))\n";
    std::string out;
    ASSERT_EQ(runPython(script, {dir.file("o.tif"), dir.file("o.rgb")}, out), 0) << out;
    KitImage image;
    ASSERT_TRUE(decode(kitDecodeTIF, readBytes(dir.file("o.tif")), image)) << image.GetLastError();
    EXPECT_EQ(image.GetBpp(), GetParam().bpp);
    EXPECT_EQ(image.AlphaIsValid(), GetParam().alpha);
    EXPECT_EQ(maxDifference(topDownRgb(image), readBytes(dir.file("o.rgb"))), 0);
    if (std::string(GetParam().name) == "rgb48_unitless") {
        EXPECT_EQ(image.GetXDPI(), 4000);  // the scan exports keep their dpi without a unit
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TiffFromOutside,
    ::testing::Values(
        OutsideTiffCase{
            "rgb48_unitless",
            R"(tifffile.imwrite(sys.argv[1], rgb16, photometric='rgb', resolution=(4000, 4000), resolutionunit=1)
expected = rgb8.tobytes())",
            24, false},
        OutsideTiffCase{
            "rgb_bottom_row_first",
            R"(tifffile.imwrite(sys.argv[1], rgb8, photometric='rgb', extratags=[(274, 'H', 1, 4, False)])
expected = rgb8[::-1].tobytes())",
            24, false},
        OutsideTiffCase{"grey16",
                        R"(tifffile.imwrite(sys.argv[1], rgb16[:, :, 1], photometric='minisblack')
expected = np.repeat(rgb8[:, :, 1:2], 3, axis=2).tobytes())",
                        8, false},
        OutsideTiffCase{"rgb_tiled", R"(big = np.tile(rgb8, (3, 2, 1))[:32, :32]
tifffile.imwrite(sys.argv[1], big, photometric='rgb', tile=(16, 16))
expected = big.tobytes())",
                        24, false},
        OutsideTiffCase{"grey_tiled", R"(g = np.tile(rgb8[:, :, 1], (3, 2))[:37, :40]
tifffile.imwrite(sys.argv[1], g, photometric='minisblack', tile=(16, 16), compression='zlib')
expected = np.repeat(g[:, :, None], 3, axis=2).tobytes())",
                        8, false},
        OutsideTiffCase{"grey16_tiled_min_is_white",
                        R"(g = np.tile(rgb16[:, :, 0], (3, 2))[:37, :40]
tifffile.imwrite(sys.argv[1], g, photometric='miniswhite', tile=(16, 16))
expected = np.repeat(255 - (g[:, :, None] >> 8), 3, axis=2).astype(np.uint8).tobytes())",
                        8, false},
        OutsideTiffCase{"grey_tiled_bottom_row_first",
                        R"(g = np.tile(rgb8[:, :, 2], (3, 2))[:37, :40]
tifffile.imwrite(sys.argv[1], g, photometric='minisblack', tile=(16, 16),
                 extratags=[(274, 'H', 1, 4, False)])
expected = np.repeat(g[::-1, :, None], 3, axis=2).tobytes())",
                        8, false},
        OutsideTiffCase{"grey12_tiled", R"(import subprocess
write12(sys.argv[1] + '.strips.tif', (rgb16[:, :, 1:2] >> 4), 1)
import os
folder, name = os.path.split(sys.argv[1])
# tiffcp takes a comma in a file name for a directory number: it is given names alone.
subprocess.run(['tiffcp', '-t', '-w', '16', '-l', '16', name + '.strips.tif', name], cwd=folder,
               check=True)
assert 'Tile Width: 16' in subprocess.run(['tiffinfo', sys.argv[1]], capture_output=True,
                                          text=True).stdout
expected = np.repeat(rgb8[:, :, 1:2], 3, axis=2).tobytes())",
                        8, false},
        OutsideTiffCase{"bilevel_tiled", R"(b = np.tile((x + y) % 3 == 0, (3, 2))[:37, :40]
tifffile.imwrite(sys.argv[1], b, tile=(16, 16))
expected = np.asarray(Image.open(sys.argv[1]).convert('RGB')).tobytes())",
                        1, false},
        OutsideTiffCase{
            "rgb_planar",
            R"(tifffile.imwrite(sys.argv[1], np.moveaxis(rgb8, 2, 0), photometric='rgb', planarconfig='separate')
expected = rgb8.tobytes())",
            24, false},
        OutsideTiffCase{"rgba", R"(a = np.dstack([rgb8, (x * 12).astype(np.uint8)])
tifffile.imwrite(sys.argv[1], a, photometric='rgb', extrasamples=['unassalpha'])
expected = rgb8.tobytes())",
                        24, true},
        OutsideTiffCase{
            "pil_palette",
            R"(im = Image.fromarray(rgb8).convert('P', palette=Image.ADAPTIVE, colors=50)
im.save(sys.argv[1])
expected = im.convert('RGB').tobytes())",
            8, false},
        OutsideTiffCase{"pil_group4", R"(im = Image.fromarray(rgb8).convert('1')
im.save(sys.argv[1], compression='group4')
expected = im.convert('RGB').tobytes())",
                        1, false},
        OutsideTiffCase{"grey12", R"(write12(sys.argv[1], (rgb16[:, :, 1:2] >> 4), 1)
expected = np.repeat(rgb8[:, :, 1:2], 3, axis=2).tobytes())",
                        8, false},
        OutsideTiffCase{"rgb36", R"(write12(sys.argv[1], rgb16 >> 4, 2)
expected = rgb8.tobytes())",
                        24, false},
        OutsideTiffCase{"cmyk64",
                        R"(c = np.stack([x * 3000, y * 5000, x * y * 200, 65535 - x * 3100], axis=-1).astype(np.uint16)
tifffile.imwrite(sys.argv[1], c, photometric='separated')
c8 = (c >> 8).astype(np.uint32)
expected = ((255 - c8[:, :, 3:4]) * (255 - c8[:, :, :3]) // 255).astype(np.uint8).tobytes())",
                        24, false},
        OutsideTiffCase{"pil_cmyk",
                        R"(c = np.zeros((H, W, 4), np.uint8); c[:, :7, 0] = 255; c[:, 7:14, 3] = 255
Image.fromarray(c, 'CMYK').save(sys.argv[1])
expected = np.where(np.repeat((x < 7)[:, :, None], 3, 2), [0, 255, 255], np.where(np.repeat((x < 14)[:, :, None], 3, 2), 0, 255)).astype(np.uint8).tobytes())",
                        24, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every Orientation value, in strips (the row reader) and in tiles (libtiff's RGBA reader), and
// for one-bit pictures in CCITT Group 4 and uncompressed: the picture shows as the tag describes
// it, as numpy turns the stored array and as PIL shows the file (its TIFF reader applies the tag).
enum class OrientationKind { Strips, Tiles, Group4, Bilevel };

struct OrientationCase {
    int orientation;
    OrientationKind kind;
};

class TiffOrientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(TiffOrientation, TurnsAndMirrorsAsTheTagSays) {
    TempDir dir;
    const char* script = R"(
import sys
import numpy as np
import tifffile
from PIL import Image
o, kind = int(sys.argv[3]), sys.argv[4]
H, W = (32, 48) if kind == 'tiles' else (13, 21)
y, x = np.mgrid[0:H, 0:W]
if kind in ('group4', 'bilevel'):
    bits = ((x * 3 + y * 5) % 7 < 3) | (x == 0)
    Image.fromarray(bits).save(sys.argv[1], compression='group4' if kind == 'group4' else None,
                               tiffinfo={274: o})
    a = np.repeat((bits * 255).astype(np.uint8)[:, :, None], 3, 2)
else:
    a = np.stack([x * 5, y * 19, (x * y) % 256], axis=-1).astype(np.uint8)
    options = dict(tile=(16, 16)) if kind == 'tiles' else {}
    tifffile.imwrite(sys.argv[1], a, photometric='rgb', extratags=[(274, 'H', 1, o, False)],
                     **options)
pil = np.asarray(Image.open(sys.argv[1]).convert('RGB'))
assert tifffile.TiffFile(sys.argv[1]).pages[0].tags[274].value == o, 'the tag is written'
shown = {1: a, 2: a[:, ::-1], 3: a[::-1, ::-1], 4: a[::-1], 5: a.transpose(1, 0, 2),
         6: np.rot90(a, -1), 7: np.rot90(a, 1)[:, ::-1], 8: np.rot90(a, 1)}[o]
assert pil.shape == shown.shape and (pil == shown).all(), 'PIL shows it otherwise'
open(sys.argv[2], 'wb').write(np.array(shown.shape[:2], np.uint32).tobytes())
open(sys.argv[2], 'ab').write(np.ascontiguousarray(shown).tobytes())
)";
    const OrientationCase c = GetParam();
    const char* kinds[] = {"strips", "tiles", "group4", "bilevel"};
    std::string out;
    ASSERT_EQ(runPython(script,
                        {dir.file("o.tif"), dir.file("o.rgb"), std::to_string(c.orientation),
                         kinds[int(c.kind)]},
                        out),
              0)
        << out;
    const std::vector<uint8_t> shown = readBytes(dir.file("o.rgb"));
    ASSERT_GE(shown.size(), 8u);
    uint32_t size[2];
    std::memcpy(size, shown.data(), 8);
    KitImage image;
    ASSERT_TRUE(decode(kitDecodeTIF, readBytes(dir.file("o.tif")), image)) << image.GetLastError();
    EXPECT_EQ(image.GetHeight(), size[0]);
    EXPECT_EQ(image.GetWidth(), size[1]);
    EXPECT_EQ(topDownRgb(image), std::vector<uint8_t>(shown.begin() + 8, shown.end()));
}

std::vector<OrientationCase> orientationCases() {
    std::vector<OrientationCase> cases;
    for (OrientationKind kind : {OrientationKind::Strips, OrientationKind::Tiles,
                                 OrientationKind::Group4, OrientationKind::Bilevel}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            cases.push_back({orientation, kind});
        }
    }
    return cases;
}

std::string orientationCaseName(const ::testing::TestParamInfo<OrientationCase>& info) {
    const char* names[] = {"strips_", "tiled_", "group4_", "bilevel_"};
    return names[int(info.param.kind)] + std::to_string(info.param.orientation);
}

INSTANTIATE_TEST_SUITE_P(Values, TiffOrientation, ::testing::ValuesIn(orientationCases()),
                         orientationCaseName);

// Escape -1 keeps the rows read before a damaged strip or tile; they show turned and mirrored
// as the Orientation tag says, as the whole picture would. Each file (every orientation; Group
// 4 and zlib grey in strips of 8 rows from strip 6 on, read by rows; RGB in 16 x 16 tiles from
// tile row 5 on, read through libtiff's RGBA interface) has a whole twin whose lost rows are
// blank: what is kept reads exactly as the twin.
TEST(TiffRead, KeptPartShowsAsItsOrientationSays) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
import numpy as np
import tifffile
from PIL import Image

def cut(path, first):
    # Points the strips or tiles from number `first` on past the end of the file.
    data = bytearray(open(path, 'rb').read())
    with tifffile.TiffFile(path) as t:
        tags = t.pages[0].tags
        tag = tags.get(324) or tags.get(273)
        size = {3: 2, 4: 4}[tag.dtype]
        for i in range(first, tag.count):
            at = tag.valueoffset + i * size
            data[at:at + size] = (len(data) + 4096).to_bytes(size, 'little')
    open(path, 'wb').write(data)

def write(kind, path, a, o):
    if kind == 'group4':
        Image.fromarray(a).save(path, compression='group4', strip_size=(a.shape[1] + 7) // 8 * 8,
                                tiffinfo={274: o})
    elif kind == 'grey':
        tifffile.imwrite(path, a, photometric='minisblack', rowsperstrip=8, compression='zlib',
                         extratags=[(274, 'H', 1, o, False)])
    else:
        tifffile.imwrite(path, a, photometric='rgb', tile=(16, 16),
                         extratags=[(274, 'H', 1, o, False)])

y, x = np.mgrid[0:88, 0:90]
bits = ((x * 3 + y * 5) % 7 < 3) | (x == 0)
grey = ((x * 5 + y * 3) % 250 + 5).astype(np.uint8)
y, x = np.mgrid[0:160, 0:48]
rgb = np.stack([x * 5 + 1, y + 30, (x * y) % 200 + 50], axis=-1).astype(np.uint8)
# picture, rows kept, first strip or tile lost
for kind, (a, kept, first) in {'group4': (bits, 40, 5), 'grey': (grey, 40, 5),
                               'rgb': (rgb, 64, 4 * 3)}.items():
    twin = a.copy()
    twin[kept:] = 0
    for o in range(1, 9):
        name = '%s/%s_%d' % (sys.argv[1], kind, o)
        write(kind, name + '.tif', a, o)
        cut(name + '.tif', first)
        write(kind, name + '_twin.tif', twin, o)
)",
                        {dir.path().string()}, out),
              0)
        << out;
    for (const char* kind : {"group4", "grey", "rgb"}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string name = std::string(kind) + "_" + std::to_string(orientation);
            const std::vector<uint8_t> bytes = readBytes(dir.file(name + ".tif"));
            KitImage strict;
            EXPECT_FALSE(strict.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF)) << name;
            KitImage twin, kept;
            ASSERT_TRUE(decode(kitDecodeTIF, readBytes(dir.file(name + "_twin.tif")), twin))
                << name << ": " << twin.GetLastError();
            kept.SetEscape(-1);
            ASSERT_TRUE(kept.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF)) << name;
            EXPECT_EQ(kept.GetWidth(), twin.GetWidth()) << name;
            EXPECT_EQ(kept.GetHeight(), twin.GetHeight()) << name;
            EXPECT_EQ(kept.GetBpp(), twin.GetBpp()) << name;
            EXPECT_EQ(topDownRgb(kept), topDownRgb(twin)) << name;
        }
    }
}

TEST(TiffRead, DamagedFilesFailWithText) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> badPalette = buildTiff({{256, 4, 1, 8},
                                                 {257, 4, 1, 8},
                                                 {258, 3, 1, 8},
                                                 {262, 3, 1, 3},
                                                 {273, 4, 1, 0},
                                                 {277, 3, 1, 1},
                                                 {278, 4, 1, 8},
                                                 {279, 4, 1, 64},
                                                 {320, 3, 3, 0}},
                                                std::vector<uint8_t>(64, 1));
    const Case cases[] = {
        {"tiff_empty", {}},
        {"tiff_not_tiff", {'I', 'I', 41, 0, 8, 0, 0, 0}},
        {"tiff_header_only", {'I', 'I', 42, 0}},
        {"tiff_directory_beyond_end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}},
        {"tiff_huge_size", greyTiff(70000, 70000, 100)},
        {"tiff_strip_beyond_end", greyTiff(64, 64, 4096)},
        {"tiff_uncompressed_strip_promises_huge_picture", greyTiff(20000, 8000, 160000000)},
        {"tiff_zero_width", greyTiff(0, 10, 10)},
    };
    for (const Case& c : cases) {
        KitImage image;
        EXPECT_FALSE(decode(kitDecodeTIF, c.bytes, image)) << c.name;
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
    }
    // libtiff drops a colour map of the wrong length and reads the 8-bit samples as grey.
    KitImage image;
    ASSERT_TRUE(decode(kitDecodeTIF, badPalette, image)) << image.GetLastError();
    EXPECT_TRUE(image.IsGrayScale());
}

// JPEG strips and tiles (Compression 7) are weighed as the JPEG reader weighs its scans, before
// libtiff decodes them: libtiff stops a progressive strip only at its 100th scan, after 99
// passes over it. Within 256 passes over the blocks, or a second of decoding, the strip is read.
TEST(TiffRead, JpegStripsWhoseScansAskTooMuchWorkAreRefused) {
    struct Case {
        uint32_t side, acScans;
        bool tiled;
        const char* text;  // "" when read
    };
    const Case cases[] = {
        {1024, 29, false, ""},
        {1024, 29, true, ""},
        {1024, 98, false, ""},
        {1024, 98, true, ""},
        // The shape of the 300-scan picture from outside, in a strip and in a tile.
        {8000, 299, false, "TIFF: the JPEG data of strip 1: too much decoding work: by scan 80 "},
        {8000, 299, true, "TIFF: the JPEG data of tile 1: too much decoding work: by scan 80 "},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = kittest::tiffOfJpegStrip(
            kittest::flatProgressiveJpeg(c.side, c.side, c.acScans), c.side, c.side, c.tiled);
        const std::string name = std::to_string(c.side) + (c.tiled ? " tile, " : " strip, ") +
                                 std::to_string(c.acScans + 1) + " scans";
        KitImage image;
        const bool read = decode(kitDecodeTIF, bytes, image);
        if (*c.text == '\0') {
            ASSERT_TRUE(read) << name << ": " << image.GetLastError();
            EXPECT_EQ(image.GetBpp(), 8u) << name;
            const std::vector<uint8_t> rgb = topDownRgb(image);
            EXPECT_EQ(size_t(std::count(rgb.begin(), rgb.end(), uint8_t{128})), rgb.size()) << name;
        } else {
            EXPECT_FALSE(read) << name;
            EXPECT_EQ(std::string(image.GetLastError()).rfind(c.text, 0), 0u)
                << name << ": " << image.GetLastError();
        }
    }
}

// A YCbCr strip whose JPEG frame names the luma's identifier twice, sampled 4 x 4 and then 1 x 1
// (as YCbCrSubsampling 4, 4 asks of the first two components): libjpeg's scans over that
// identifier decode the first, the 1 000 000 blocks of an 8000 x 8000 picture, and the strip is
// weighed by them, not by the 62 500 of the second. 99 scans, refinements of every AC coefficient
// after the first, which libtiff would decode for each band of rows it reads; refused from the
// markers instead, before an escape set after five seconds would stop it.
TEST(TiffRead, AJpegStripWhoseFrameNamesAComponentTwiceIsWeighedAsLibjpegDecodesIt) {
    std::vector<kittest::JpegScan> scans = {{1, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {1, 1, 63, 0, 1}};
    while (scans.size() < 99)
        scans.push_back({1, 1, 63, 1, 0});
    const std::vector<uint8_t> jpeg =
        kittest::flatProgressiveJpeg(8000, 8000, {{1, 0x44}, {1, 0x11}, {3, 0x11}}, scans);
    KitImage image;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread escape([&] {
        std::unique_lock<std::mutex> hold(lock);
        if (!ended.wait_for(hold, std::chrono::seconds(5), [&] { return done; }))
            image.SetEscape(1);
    });
    const bool read =
        decode(kitDecodeTIF, kittest::ycbcrTiffOfJpegStrip(jpeg, 8000, 8000, 4), image);
    {
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    ended.notify_one();
    escape.join();
    EXPECT_FALSE(read);
    EXPECT_EQ(std::string(image.GetLastError()),
              "TIFF: the JPEG data of strip 1: too much decoding work: by scan 37 the scans weigh "
              "more than 256 passes over the 1000000 blocks of component 1 (of the picture's "
              "1125000) and more than a second of decoding");
}

// A JPEG strip is weighed as the JPEG reader weighs its scans, by the blocks of the components
// they cover and by their coding: 99 scans of single coefficients of the luma alone, each
// refined bit by bit, arithmetic-coded in a grey strip (libjpeg: 4 s) and Huffman-coded in a
// YCbCr strip whose frame names the luma's identifier twice, sampled 4 x 4 and 1 x 1 (3 s read in
// process), are refused from the markers before libtiff decodes a scan.
TEST(TiffRead, JpegStripsAreWeighedByTheirComponentsAndCoding) {
    const std::vector<uint8_t> grey = kittest::tiffOfJpegStrip(
        kittest::arithmeticProgressiveJpeg(8000, 8000, {{1, 0x11}},
                                           kittest::refinedCoefficientScans({1}, 1, 99), 1000),
        8000, 8000);
    const std::vector<uint8_t> ycbcr = kittest::ycbcrTiffOfJpegStrip(
        kittest::flatProgressiveJpeg(8000, 8000, {{1, 0x44}, {2, 0x11}, {1, 0x11}},
                                     kittest::refinedCoefficientScans({1, 2}, 1, 99)),
        8000, 8000, 4);
    const struct {
        const char* name;
        const std::vector<uint8_t>& bytes;
        const char* text;
    } cases[] = {
        {"grey, arithmetic", grey,
         "by scan 38 the scans weigh more than 256 passes over the 1000000 blocks of component 1 "
         "(of the picture's 1000000) and more than a second of decoding"},
        {"YCbCr, luma named twice", ycbcr,
         "by scan 75 the scans weigh more than 256 passes over the 1000000 blocks of component 1 "
         "(of the picture's 1125000) and more than a second of decoding"},
    };
    for (const auto& c : cases) {
        KitImage image;
        EXPECT_FALSE(decode(kitDecodeTIF, c.bytes, image)) << c.name;
        EXPECT_EQ(std::string(image.GetLastError()),
                  std::string("TIFF: the JPEG data of strip 1: too much decoding work: ") + c.text)
            << c.name;
    }
}

// The strips' frame headers raise their shared limit each by at most its strip's blocks, as
// libtiff refuses a frame larger than its strip: an 8000-wide picture of two strips of 8000
// rows, the first a frame header alone that claims 65535 x 65535 (libtiff would refuse it only
// when it comes to decode it, after the second in a file of separate planes), the second the
// 300 scans of the picture from outside. Counted as the 67 million blocks its header claims,
// the first would admit the second's scans.
TEST(TiffRead, AJpegStripsFrameRaisesTheSharedLimitByNoMoreThanItsStrip) {
    const uint32_t side = 8000;
    const std::vector<uint8_t> claim = {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8,    0xFF, 0xFF,
                                        0xFF, 0xFF, 1,    1,    0x11, 0, 0xFF, 0xD9};
    const std::vector<uint8_t> heavy = kittest::flatProgressiveJpeg(side, side, 299);
    const uint32_t start = 8 + 2 + 9 * 12 + 4 + 16;  // after both arrays
    std::vector<uint8_t> data;
    for (const uint32_t v : {start, start + uint32_t(claim.size()), uint32_t(claim.size()),
                             uint32_t(heavy.size())}) {
        for (int b = 0; b < 4; ++b)
            data.push_back(uint8_t(v >> (8 * b)));
    }
    data.insert(data.end(), claim.begin(), claim.end());
    data.insert(data.end(), heavy.begin(), heavy.end());
    const std::vector<uint8_t> tiff = kittest::buildTiff({{256, 4, 1, side},
                                                          {257, 4, 1, 2 * side},
                                                          {258, 3, 1, 8},
                                                          {259, 3, 1, 7},
                                                          {262, 3, 1, 1},
                                                          {273, 4, 2, 0},
                                                          {277, 3, 1, 1},
                                                          {278, 4, 1, side},
                                                          {279, 4, 2, start - 8}},
                                                         data);
    KitImage image;
    EXPECT_FALSE(decode(kitDecodeTIF, tiff, image));
    EXPECT_EQ(std::string(image.GetLastError())
                  .rfind("TIFF: the JPEG data of strip 2: too much decoding work: ", 0),
              0u)
        << image.GetLastError();
}

// A CMYK strip (with 28 extra samples) of more than libtiff allocates at once, 8192 x 4100 x 32
// bytes, is refused in libtiff's words without a raster of the whole strip (134 MB, 32 800
// pages) being made for it: a band of rows at a time, as for any strip libtiff refuses. Counted
// in the pages the reading touches, of which the picture and its alpha plane take 32 800.
TEST(TiffRead, AStripBeyondLibtiffsAllocationLimitIsRefusedWithoutARasterOfIt) {
    const uint32_t width = 8192, height = 4100;
    const uint32_t data = 8 + 2 + 10 * 12 + 4;  // the extra samples' kinds, and the strip
    const std::vector<uint8_t> tiff = kittest::buildTiff({{256, 4, 1, width},
                                                          {257, 4, 1, height},
                                                          {258, 3, 1, 8},
                                                          {259, 3, 1, 32773},
                                                          {262, 3, 1, 5},
                                                          {273, 4, 1, 0},
                                                          {277, 3, 1, 32},
                                                          {278, 4, 1, height},
                                                          {279, 4, 1, 56},
                                                          {338, 3, 28, data}},
                                                         std::vector<uint8_t>(56, 0));
    KitImage image;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_FALSE(decode(kitDecodeTIF, tiff, image));
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 50'000);
    EXPECT_EQ(std::string(image.GetLastError()),
              "TIFF: cannot read the pixels (_TIFFmallocExt: Memory allocation of " +
                  std::to_string(uint64_t{width} * height * 32) +
                  " bytes is beyond the 1073741824 byte limit defined in open options)");
}

// Many JPEG strips that all name one long stretch of the file (a start-of-image marker and
// 16 MB of bytes libjpeg steps over) are not each walked over it before libtiff decodes the
// first: the file is refused as libtiff refuses its first strip. The bound on processor time
// only catches a walk of every strip (4000 x 16 MB, half a minute).
TEST(TiffRead, JpegStripsSharingTheirDataAreNotEachWalked) {
    const uint32_t strips = 4000;
    std::vector<uint8_t> data(size_t(strips) * 8);
    const uint32_t start = 8 + 2 + 9 * 12 + 4 + uint32_t(data.size());  // after both arrays
    const uint32_t bytes = (16u << 20) + 2;
    for (uint32_t i = 0; i < strips; ++i) {
        for (int b = 0; b < 4; ++b) {
            data[4 * i + b] = uint8_t(start >> (8 * b));
            data[4 * (strips + i) + b] = uint8_t(bytes >> (8 * b));
        }
    }
    data.insert(data.end(), {0xFF, 0xD8});
    data.resize(data.size() + (16u << 20), 0);
    const std::vector<uint8_t> tiff = kittest::buildTiff({{256, 4, 1, 8},
                                                          {257, 4, 1, strips},
                                                          {258, 3, 1, 8},
                                                          {259, 3, 1, 7},
                                                          {262, 3, 1, 1},
                                                          {273, 4, strips, 0},
                                                          {277, 3, 1, 1},
                                                          {278, 4, 1, 1},
                                                          {279, 4, strips, start - 4 * strips}},
                                                         data);
    KitImage image;
    const std::clock_t before = std::clock();
    EXPECT_FALSE(decode(kitDecodeTIF, tiff, image));
    EXPECT_LT(double(std::clock() - before) / CLOCKS_PER_SEC, 10.0);
    EXPECT_STRNE(image.GetLastError(), "");
}

namespace {

// A 1 x 1 grey page of nine entries followed by `tags` ASCII tags whose values all lie at `text`.
std::vector<kittest::TiffEntry> pageNamingOneText(uint32_t tags, uint32_t text, uint32_t bytes) {
    std::vector<kittest::TiffEntry> entries = {{256, 4, 1, 1}, {257, 4, 1, 1}, {258, 3, 1, 8},
                                               {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 0},
                                               {277, 3, 1, 1}, {278, 4, 1, 1}, {279, 4, 1, 1}};
    for (uint32_t i = 0; i < tags; ++i)
        entries.push_back({uint16_t(40000 + i), 2, bytes, text});
    return entries;
}

}  // namespace

// Tags of a directory that all name one text of 4 MB (libtiff copies each tag's value) are
// refused before libtiff reads them once they name far more than the file holds, on the first
// page and on a later one; a few tags sharing a value are read.
TEST(TiffRead, TagsNamingOneTextOverAndOverAreRefused) {
    const uint32_t bytes = 4u << 20;
    std::vector<uint8_t> text(bytes, 'a');
    text.back() = 0;
    const char* const refusal = "name 160 MB of values, more than the file's 4 MB could hold";
    for (uint32_t tags : {3u, 40u}) {
        const uint32_t start = 8 + 2 + 12 * (9 + tags) + 4;
        KitImage image;
        const bool read = decode(
            kitDecodeTIF, kittest::buildTiff(pageNamingOneText(tags, start, bytes), text), image);
        if (tags == 3) {
            EXPECT_TRUE(read) << image.GetLastError();
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(
                std::string(image.GetLastError()),
                std::string("TIFF: cannot open the file (the tags of page 1 ") + refusal + ")");
        }
    }
    // A plain first page whose strip is the text, then a page whose 40 tags name it.
    const uint32_t start = 8 + 2 + 12 * 9 + 4;
    std::vector<uint8_t> tiff = kittest::buildTiff(pageNamingOneText(0, 0, 0), text);
    const uint32_t second = uint32_t(tiff.size());
    for (int b = 0; b < 4; ++b)
        tiff[start - 4 + b] = uint8_t(second >> (8 * b));
    const std::vector<uint8_t> page = kittest::buildTiff(pageNamingOneText(40, start, bytes), {});
    tiff.insert(tiff.end(), page.begin() + 8, page.end());
    for (size_t e = 0; e < 49; ++e) {  // the strip of the second page is the first's
        uint8_t* entry = tiff.data() + second + 2 + 12 * e;
        if (entry[0] == (273 & 0xFF) && entry[1] == (273 >> 8))
            for (int b = 0; b < 4; ++b)
                entry[8 + b] = uint8_t(start >> (8 * b));
    }
    for (int32_t frame : {0, 1}) {
        KitImage image;
        image.SetFrame(frame);
        const bool read = decode(kitDecodeTIF, tiff, image);
        if (frame == 0) {
            EXPECT_TRUE(read) << image.GetLastError();
            EXPECT_EQ(image.GetNumFrames(), 2);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(std::string(image.GetLastError()),
                      std::string("TIFF: the tags of page 2 ") + refusal);
        }
    }
}

TEST(TiffRead, ChangedBytesNeverCrash) {
    KitImage colour, palette;
    fillPattern(colour, 30, 20, 24, false);
    fillPattern(palette, 30, 20, 4, false);
    palette.SetCodecOption(32773, KIT_FORMAT_TIF);
    KitImage* pages[] = {&colour, &palette};
    KitMemFile file;
    ASSERT_TRUE(kitEncodeTIFPages(colour, file, pages, 2));
    expectDamagedCopiesFailCleanly(kitDecodeTIF, file.GetData(), 5, 400, 3, 2);
    // A progressive JPEG strip, whose markers are walked before libtiff decodes it.
    const std::vector<uint8_t> jpeg = kittest::flatProgressiveJpeg(64, 48, 40);
    expectDamagedCopiesFailCleanly(kitDecodeTIF, kittest::tiffOfJpegStrip(jpeg, 64, 48), 11, 400,
                                   3);
}

TEST(TiffCodec, EscapeCancelsAndEmptyPagesAreRefused) {
    KitImage source;
    fillPattern(source, 16, 16, 24, false);
    const std::vector<uint8_t> bytes = encode(kitEncodeTIF, source);
    KitImage image;
    image.SetEscape(1);
    EXPECT_FALSE(decode(kitDecodeTIF, bytes, image));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");

    KitImage empty;
    KitImage* pages[] = {&source, &empty};
    KitMemFile file;
    EXPECT_FALSE(kitEncodeTIFPages(source, file, pages, 2));
    EXPECT_STREQ(source.GetLastError(), "TIFF: page 2 has no image");
}
