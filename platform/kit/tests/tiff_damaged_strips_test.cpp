// A TIFF whose strips or tiles point past the end of its file is refused in words that say so
// and name the first one the reader met ("strip 5 lies past the end of the file"), whichever
// reader takes the layout (rows, grey tiles, libtiff's RGBA interface), never with libtiff's
// count of the bytes it got, which is negative there and comes out as a 20-digit number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// The length of the longest run of digits in `text`.
size_t longestNumber(const std::string& text) {
    size_t longest = 0, run = 0;
    for (const char c : text) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct DamageCase {
    const char* name;  // the file the script writes
    const char* words;  // what the refusal says after "TIFF: cannot read the pixels: "
};

// Each file is written by tifffile or PIL, then strips or tiles from a number on are pointed
// past the end of the file (or, for "runs", one is made to end past it). The shapes: the
// Group 4 strips of eight rows of the sample from outside, zlib and plain grey strips, grey
// tiles, RGB tiles and RGB planes (both through the RGBA interface).
constexpr const char* kWriteFiles = R"(
import sys
import numpy as np
import tifffile
from PIL import Image

def offsets(path):
    with tifffile.TiffFile(path) as t:
        tags = t.pages[0].tags
        offsets = tags.get(324) or tags.get(273)
        counts = tags.get(325) or tags.get(279)
        return offsets, counts

def put(data, tag, i, value):
    size = {3: 2, 4: 4}[tag.dtype]
    if tag.count == 1:
        at = tag.offset + 8
    else:
        at = tag.valueoffset + i * size
    data[at:at + size] = value.to_bytes(size, 'little')

def cut(path, first):
    data = bytearray(open(path, 'rb').read())
    tag, _ = offsets(path)
    for i in range(first, tag.count):
        put(data, tag, i, len(data) + 100000)
    open(path, 'wb').write(data)

def overrun(path, index):
    data = bytearray(open(path, 'rb').read())
    _, counts = offsets(path)
    put(data, counts, index, len(data))
    open(path, 'wb').write(data)

folder = sys.argv[1]
y, x = np.mgrid[0:88, 0:590]
bits = ((x * 3 + y * 5) % 7 < 3) | (x == 0)
Image.fromarray(bits).save(folder + '/group4.tif', compression='group4', strip_size=74 * 8)
cut(folder + '/group4.tif', 5)
grey = ((x * 5 + y * 3) % 250 + 5).astype(np.uint8)
tifffile.imwrite(folder + '/zlib.tif', grey, rowsperstrip=8, compression='zlib')
cut(folder + '/zlib.tif', 5)
tifffile.imwrite(folder + '/plain.tif', grey, rowsperstrip=8)
cut(folder + '/plain.tif', 7)
tifffile.imwrite(folder + '/runs.tif', grey, rowsperstrip=8, compression='zlib')
overrun(folder + '/runs.tif', 3)
tifffile.imwrite(folder + '/grey_tiles.tif', grey[:80, :576], tile=(16, 16))
cut(folder + '/grey_tiles.tif', 40)
rgb = np.stack([x % 256, y * 2, (x * y) % 200], axis=-1).astype(np.uint8)
tifffile.imwrite(folder + '/rgb_tiles.tif', rgb[:80, :576], photometric='rgb', tile=(16, 16))
cut(folder + '/rgb_tiles.tif', 75)
tifffile.imwrite(folder + '/rgb_planes.tif', rgb.transpose(2, 0, 1).copy(), photometric='rgb',
                 planarconfig='separate',
                 rowsperstrip=16)
cut(folder + '/rgb_planes.tif', 14)
)";

TEST(TiffDamagedStrips, TheRefusalNamesTheStripOrTileOutsideTheFile) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(kWriteFiles, {dir.path().string()}, out), 0) << out;
    // rgb_tiles: 36 tiles a row, the first cut (75) in the third row; rgb_planes: 6 strips a
    // plane, the first cut (14) is the third strip of the green plane, met at rows 32-47.
    const DamageCase cases[] = {
        {"group4", "strip 5 lies past the end of the file"},
        {"zlib", "strip 5 lies past the end of the file"},
        {"plain", "strip 7 lies past the end of the file"},
        {"runs", "strip 3 runs past the end of the file"},
        {"grey_tiles", "tile 40 lies past the end of the file"},
        {"rgb_tiles", "tile 75 lies past the end of the file"},
        {"rgb_planes", "strip 14 lies past the end of the file"},
    };
    for (const DamageCase& c : cases) {
        const std::vector<uint8_t> bytes = readBytes(dir.file(std::string(c.name) + ".tif"));
        ASSERT_FALSE(bytes.empty()) << c.name;
        KitImage image;
        EXPECT_FALSE(decode(kitDecodeTIF, bytes, image)) << c.name;
        EXPECT_EQ(std::string(image.GetLastError()),
                  std::string("TIFF: cannot read the pixels: ") + c.words)
            << c.name;
        EXPECT_LT(longestNumber(image.GetLastError()), 19u) << c.name;
        // The rows before the damage are kept when asked for, with the same words.
        KitImage kept;
        kept.SetEscape(-1);
        EXPECT_TRUE(kept.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF)) << c.name;
        EXPECT_STREQ(kept.GetLastError(), image.GetLastError()) << c.name;
    }
}

}  // namespace
