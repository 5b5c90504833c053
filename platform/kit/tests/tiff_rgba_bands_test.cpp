// The TIFF layouts read through libtiff's RGBA interface (CMYK, YCbCr and JPEG strips, colour
// tiles, separate planes, palettes in tiles, 16 bits, alpha) are read in bands of rows: every
// layout comes out as libtiff's own read of the whole picture in one call gives it, and a
// picture in one tall strip is decoded once, not once for each band.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/tests/support/KitCodecWork.h"
#include "platform/kit/tests/support/KitOneStripTiff.h"
#include "platform/kit/tests/support/codec_support.h"

using namespace codec_test;

namespace {

// Each file is written by tifffile, or by libtiff's tiffcp from tifffile's uncompressed RGB, or
// (YCbCr with its chroma subsampled, in deflate strips) byte by byte; its name is printed on a line
// of its own. Pictures of 150 x 200 (three bands of 64 rows and 8 more) unless said; strips of
// 1, 7, 10, 30, 64, 100 and 200 rows, tiles of 16, 256 and 512.
constexpr const char* kWriteLayouts = R"(
import struct
import subprocess
import sys
import zlib
import numpy as np
import tifffile

folder = sys.argv[1]
H, W = 200, 150
y, x = np.mgrid[0:H, 0:W]
rgb = np.stack([(x * 7 + y) % 256, (y * 3 + x // 2) % 256, (x * y) % 251], -1).astype(np.uint8)
cmyk = np.concatenate([rgb, ((x + 2 * y) % 256)[..., None]], -1).astype(np.uint8)
alpha = ((x * 5 + y * 11) % 256).astype(np.uint8)[..., None]

def orient(o):
    return dict(extratags=[(274, 'H', 1, o, False)]) if o != 1 else {}

def write(name, data, o=1, **options):
    tifffile.imwrite('%s/%s.tif' % (folder, name), data, **orient(o), **options)
    print(name)

def tiffcp(name, data, o, *arguments):
    source = '%s/%s.source.tif' % (folder, name)
    tifffile.imwrite(source, data, photometric='rgb', **orient(o))
    # tiffcp takes a comma in a file name for a directory number: it is given names alone.
    subprocess.run(['tiffcp', *arguments, name + '.source.tif', name + '.tif'], cwd=folder,
                   check=True)
    with tifffile.TiffFile('%s/%s.tif' % (folder, name)) as t:
        tags = t.pages[0].tags
        assert tags[262].value == 6 and tags[259].value == 7, 'YCbCr JPEG'
        assert (tags[274].value if 274 in tags else 1) == o, 'the orientation is kept'
    print(name)

for rows, o in ((1, 1), (7, 1), (64, 1), (100, 1), (100, 3), (H, 1), (H, 6)):
    deflate = dict(compression='zlib') if rows in (7, 100, H) else {}
    write('cmyk_strips%d_o%d' % (rows, o), cmyk, o, photometric='separated', rowsperstrip=rows,
          **deflate)
for size, o in ((16, 1), (16, 8), (256, 1)):
    write('rgb_tiles%d_o%d' % (size, o), rgb, o, photometric='rgb', tile=(size, size),
          compression='zlib' if size == 256 else None)
tall = np.repeat(rgb[:, :40], 3, axis=0)
write('rgb_tiles512_600x40', tall, photometric='rgb', tile=(512, 512), compression='zlib')
write('rgba_tiles16', np.concatenate([rgb, alpha], -1), photometric='rgb', tile=(16, 16),
      extrasamples=['unassalpha'])
write('rgba_planes_strips5', np.concatenate([rgb, alpha], -1).transpose(2, 0, 1).copy(),
      photometric='rgb', planarconfig='separate', rowsperstrip=5, extrasamples=['unassalpha'])
write('rgb_planes_strips100', rgb.transpose(2, 0, 1).copy(), photometric='rgb',
      planarconfig='separate', rowsperstrip=100, compression='zlib')
write('rgb16_tiles32', rgb.astype(np.uint16) * 257 + x[..., None].astype(np.uint16),
      photometric='rgb', tile=(32, 32))
colours = np.stack([np.arange(256) * 257, (255 - np.arange(256)) * 257,
                    (np.arange(256) * 97 % 256) * 257]).astype(np.uint16)
write('palette_tiles16', rgb[..., 0], photometric='palette', colormap=colours, tile=(16, 16))
tiffcp('ycbcr_jpeg_strip200_o1', rgb, 1, '-c', 'jpeg:90', '-r', str(H))
tiffcp('ycbcr_jpeg_strips16_o1', rgb, 1, '-c', 'jpeg:90', '-r', '16')
tiffcp('ycbcr_jpeg_strips48_o5', rgb, 5, '-c', 'jpeg:90', '-r', '48')
tiffcp('ycbcr_jpeg_tiles64_o1', rgb, 1, '-c', 'jpeg:90', '-t', '-w', '64', '-l', '64')
rgb201 = np.concatenate([rgb, rgb[:1]])
tiffcp('ycbcr_jpeg_strips32_201rows_o1', rgb201, 1, '-c', 'jpeg:90', '-r', '32')
write('greya_strips10', np.concatenate([rgb[..., :1], alpha], -1), photometric='minisblack',
      rowsperstrip=10, extrasamples=['unassalpha'])
write('cmyka_strips30', np.concatenate([cmyk, alpha], -1), photometric='separated',
      rowsperstrip=30, extrasamples=['unassalpha'], compression='zlib')
write('rgb16_planes_strips10', (rgb.astype(np.uint16) * 251).transpose(2, 0, 1).copy(),
      photometric='rgb', planarconfig='separate', rowsperstrip=10)

# YCbCr in deflate strips, chroma sampled once per sub x sub block (from its top left pixel):
# each block its sub x sub luma samples, then Cb and Cr.
def ycbcr(name, rows, sub):
    strips = []
    for top in range(0, H, rows):
        data = bytearray()
        for by in range(top, min(top + rows, H), sub):
            for bx in range(0, W, sub):
                for dy in range(sub):
                    data += bytes(rgb[min(by + dy, H - 1), [min(bx + dx, W - 1) for dx in range(sub)], 0])
                data += bytes([rgb[by, bx, 1], rgb[by, bx, 2]])
        strips.append(zlib.compress(bytes(data)))
    n = len(strips)
    out = bytearray(struct.pack('<2sHI', b'II', 42, 0))
    offsets = []
    for strip in strips:
        offsets.append(len(out))
        out += strip
    where = {258: len(out)}
    out += struct.pack('<3H', 8, 8, 8)
    where[273] = len(out)
    out += struct.pack('<%dI' % n, *offsets)
    where[279] = len(out)
    out += struct.pack('<%dI' % n, *map(len, strips))
    out += b'\0' * (len(out) % 2)
    out[4:8] = struct.pack('<I', len(out))
    shorts = [(256, W), (257, H), (259, 8), (262, 6), (277, 3), (278, rows)]
    entries = [struct.pack('<HHIHH', tag, 3, 1, value, 0) for tag, value in shorts]
    entries += [struct.pack('<HHII', 258, 3, 3, where[258]),
                struct.pack('<HHII', 273, 4, n, where[273] if n > 1 else offsets[0]),
                struct.pack('<HHII', 279, 4, n, where[279] if n > 1 else len(strips[0])),
                struct.pack('<HHIHH', 530, 3, 2, sub, sub)]
    entries.sort(key=lambda entry: struct.unpack('<H', entry[:2]))
    out += struct.pack('<H', len(entries)) + b''.join(entries) + struct.pack('<I', 0)
    open('%s/%s.tif' % (folder, name), 'wb').write(out)
    info = subprocess.run(['tiffinfo', '%s/%s.tif' % (folder, name)], capture_output=True,
                          text=True)
    assert 'YCbCr Subsampling: %d, %d' % (sub, sub) in info.stdout, info.stdout + info.stderr
    print(name)

ycbcr('ycbcr_zlib22_strips100', 100, 2)
ycbcr('ycbcr_zlib44_strips200', 200, 4)
)";

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> abgr;  // libtiff's packed pixels, first row on top
};

// The stored picture, first row on top, as libtiff's RGBA interface reads it in one call for
// the whole picture.
Picture wholeReadByLibtiff(const std::string& path, uint16_t& orientation) {
    Picture p;
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tif) {
        return p;
    }
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    char message[1024] = "";
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif.get(), 1, message)) {
        return p;
    }
    img.orientation = ORIENTATION_TOPLEFT;
    img.req_orientation = ORIENTATION_TOPLEFT;
    p.width = img.width;
    p.height = img.height;
    p.abgr.resize(size_t(p.width) * p.height);
    if (!TIFFRGBAImageGet(&img, p.abgr.data(), p.width, p.height)) {
        p.abgr.clear();
    }
    TIFFRGBAImageEnd(&img);
    return p;
}

// The stored picture shown as the Orientation tag says: the stored first row and column lie
// where the tag puts them (as numpy turns the stored array: 2 mirrors, 3 turns half-way, 4
// flips, 5 transposes, 6 turns right, 7 turns right and flips, 8 turns left).
Picture shown(const Picture& stored, uint16_t orientation) {
    const uint32_t w = stored.width, h = stored.height;
    const bool across = orientation >= ORIENTATION_LEFTTOP;
    Picture out;
    out.width = across ? h : w;
    out.height = across ? w : h;
    out.abgr.resize(stored.abgr.size());
    for (uint32_t r = 0; r < out.height; ++r) {
        for (uint32_t c = 0; c < out.width; ++c) {
            uint32_t i = r, j = c;  // the stored row and column
            switch (orientation) {
                case 2:
                    j = w - 1 - c;
                    break;
                case 3:
                    i = h - 1 - r;
                    j = w - 1 - c;
                    break;
                case 4:
                    i = h - 1 - r;
                    break;
                case 5:
                    i = c;
                    j = r;
                    break;
                case 6:
                    i = h - 1 - c;
                    j = r;
                    break;
                case 7:
                    i = h - 1 - c;
                    j = w - 1 - r;
                    break;
                case 8:
                    i = c;
                    j = w - 1 - r;
                    break;
                default:
                    break;
            }
            out.abgr[size_t(r) * out.width + c] = stored.abgr[size_t(i) * w + j];
        }
    }
    return out;
}

std::vector<uint8_t> rgbOf(const Picture& p) {
    std::vector<uint8_t> rgb;
    rgb.reserve(p.abgr.size() * 3);
    for (const uint32_t v : p.abgr) {
        rgb.insert(rgb.end(), {uint8_t(TIFFGetR(v)), uint8_t(TIFFGetG(v)), uint8_t(TIFFGetB(v))});
    }
    return rgb;
}

std::vector<uint8_t> alphaOf(const Picture& p) {
    std::vector<uint8_t> alpha;
    for (const uint32_t v : p.abgr) {
        alpha.push_back(uint8_t(TIFFGetA(v)));
    }
    return alpha;
}

std::vector<uint8_t> topDownAlpha(KitImage& image) {
    std::vector<uint8_t> alpha;
    for (int32_t y = int32_t(image.GetHeight()) - 1; y >= 0; --y) {
        const uint8_t* row = image.AlphaGetPointer(0, y);
        alpha.insert(alpha.end(), row, row + image.GetWidth());
    }
    return alpha;
}

TEST(TiffRgbaBands, EachLayoutReadsAsLibtiffReadsTheWholePicture) {
    TempDir dir;
    std::string names;
    ASSERT_EQ(runPython(kWriteLayouts, {dir.path().string()}, names), 0) << names;
    std::istringstream lines(names);
    int count = 0;
    for (std::string name; std::getline(lines, name);) {
        SCOPED_TRACE(name);
        ++count;
        const std::string path = dir.file(name + ".tif");
        uint16_t orientation = ORIENTATION_TOPLEFT;
        const Picture stored = wholeReadByLibtiff(path, orientation);
        const Picture expected = shown(stored, orientation);
        ASSERT_FALSE(expected.abgr.empty());
        KitImage image;
        ASSERT_TRUE(decode(kitDecodeTIF, readBytes(path), image)) << image.GetLastError();
        ASSERT_EQ(image.GetWidth(), expected.width);
        ASSERT_EQ(image.GetHeight(), expected.height);
        EXPECT_EQ(maxDifference(topDownRgb(image), rgbOf(expected)), 0);
        // rgba_, greya_, cmyka_: the first word names the samples.
        const bool alpha = name.substr(0, name.find('_')).back() == 'a';
        ASSERT_EQ(image.AlphaIsValid(), alpha);
        if (alpha) {
            EXPECT_EQ(topDownAlpha(image), alphaOf(expected));
        }
        // An Escape set beforehand stops the read.
        KitImage stopped;
        stopped.SetEscape(1);
        EXPECT_FALSE(decode(kitDecodeTIF, readBytes(path), stopped));
        EXPECT_STREQ(stopped.GetLastError(), "Cancelled");
    }
    EXPECT_EQ(count, 26);
}

// Strips taller than a band of 64 rows, damaged: strip 1 of CMYK strips of 100 rows lies
// past the end of the file (100 rows can be read), and the one deflate strip of a CMYK picture
// has 16 bytes set to 255 three quarters into its data (zlib decodes some of its rows before
// it fails, counted by Python's zlib one byte at a time). The reader refuses both; with escape -1
// it keeps the rows of the bands of 64 rows before the first that cannot be read, as it
// always has, and the rest is black: kept = readable rows rounded down to 64.
constexpr const char* kWriteDamaged = R"(
import sys
import zlib
import numpy as np
import tifffile

folder = sys.argv[1]
H, W = 200, 150
y, x = np.mgrid[0:H, 0:W]
cmyk = np.stack([x % 256, y % 256, (x // 10 + y // 10) * 8 % 256, (x + 2 * y) % 256],
                -1).astype(np.uint8)

def strips(path):
    with tifffile.TiffFile(path) as t:
        return t.pages[0].tags[273], t.pages[0].tags[279]

# Strip 1 of two points past the end.
path = folder + '/past.tif'
tifffile.imwrite(path, cmyk, photometric='separated', rowsperstrip=100, compression='zlib')
tifffile.imwrite(folder + '/past_whole.tif', cmyk, photometric='separated', rowsperstrip=100)
data = bytearray(open(path, 'rb').read())
offsets, _ = strips(path)
data[offsets.valueoffset + 4:offsets.valueoffset + 8] = (len(data) + 4096).to_bytes(4, 'little')
open(path, 'wb').write(data)
print('past', 100)

# One strip, 16 bytes of its deflate data set to 255 three quarters in.
path = folder + '/garbled.tif'
tifffile.imwrite(path, cmyk, photometric='separated', rowsperstrip=H, compression='zlib')
tifffile.imwrite(folder + '/garbled_whole.tif', cmyk, photometric='separated', rowsperstrip=H)
data = bytearray(open(path, 'rb').read())
offsets, counts = strips(path)
start, size = offsets.value[0], counts.value[0]
at = start + size * 3 // 4
data[at:at + 16] = bytes([255] * 16)
open(path, 'wb').write(data)
stream = zlib.decompressobj()
out, pending = 0, bytes(data[start:start + size])
try:
    while len(stream.decompress(pending, 1)) == 1:
        out += 1
        pending = stream.unconsumed_tail
except zlib.error:
    pass
rows = out // (W * 4)
assert 128 <= rows < 192, rows
print('garbled', rows)
)";

TEST(TiffRgbaBands, RowsBeforeDamageInATallStripAreKeptByBandsOf64) {
    TempDir dir;
    std::string lines;
    ASSERT_EQ(runPython(kWriteDamaged, {dir.path().string()}, lines), 0) << lines;
    std::istringstream cases(lines);
    std::string name;
    uint32_t readable = 0;
    int count = 0;
    while (cases >> name >> readable) {
        SCOPED_TRACE(name);
        ++count;
        const std::vector<uint8_t> bytes = readBytes(dir.file(name + ".tif"));
        KitImage refused;
        EXPECT_FALSE(decode(kitDecodeTIF, bytes, refused));
        KitImage kept;
        kept.SetEscape(-1);
        EXPECT_TRUE(kept.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF));
        EXPECT_STREQ(kept.GetLastError(), refused.GetLastError());
        if (name == "past") {
            EXPECT_STREQ(kept.GetLastError(),
                         "TIFF: cannot read the pixels: strip 1 lies past the end of the file");
        }
        uint16_t orientation = ORIENTATION_TOPLEFT;
        const Picture whole = wholeReadByLibtiff(dir.file(name + "_whole.tif"), orientation);
        ASSERT_EQ(kept.GetWidth(), whole.width);
        ASSERT_EQ(kept.GetHeight(), whole.height);
        std::vector<uint8_t> expected = rgbOf(whole);
        const size_t keptRows = readable / 64 * 64;
        std::fill(expected.begin() + ptrdiff_t(keptRows * whole.width * 3), expected.end(), 0);
        EXPECT_EQ(maxDifference(topDownRgb(kept), expected), 0);
    }
    EXPECT_EQ(count, 2);
}

// Pictures of 10 bands of 64 rows in one strip, flat CMYK in deflate and a photo as baseline
// JPEG in YCbCr, are decoded once: the compression libraries inflate the strip's bytes once and
// decode its rows once, where a reader that decodes the strip again for each band does it ten
// times (or, stopping at its band, five and a half on the average).
TEST(TiffRgbaBands, APictureInOneStripIsDecodedOnce) {
    constexpr uint32_t kWidth = 96, kHeight = 640;
    TempDir dir;
    const std::string cmyk = dir.file("cmyk.tif"), photo = dir.file("photo.tif");
    ASSERT_TRUE(kittest::writeFlatCmykStripTiff(cmyk, kWidth, kHeight));
    ASSERT_TRUE(kittest::writeJpegPhotoStripTiff(photo, kWidth, kHeight));
    for (const std::string& path : {cmyk, photo}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = readBytes(path);
        KitImage image;
        kittest::resetCodecWork();
        ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_TIF)) << image.GetLastError();
        const kittest::CodecWork work = kittest::codecWork();
        EXPECT_EQ(image.GetWidth(), kWidth);
        EXPECT_EQ(image.GetHeight(), kHeight);
        if (path == cmyk) {
            EXPECT_EQ(work.inflatedBytes, uint64_t{kWidth} * kHeight * 4);
            EXPECT_EQ(work.jpegRows, 0u);
            // Cyan 40 and black 20: red 235 x 215 / 255, green and blue 235, in every corner.
            for (const bool last : {false, true}) {
                const KitRGBQuad c = image.GetPixelColor(last ? int32_t(kWidth) - 1 : 0,
                                                         last ? int32_t(kHeight) - 1 : 0, false);
                EXPECT_EQ(c.red, 198);
                EXPECT_EQ(c.green, 235);
                EXPECT_EQ(c.blue, 235);
            }
        } else {
            EXPECT_EQ(work.jpegRows, kHeight);
            EXPECT_EQ(work.inflatedBytes, 0u);
        }
    }
}

}  // namespace
