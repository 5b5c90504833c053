// JPEG codec: round trips, outside readers and writers (PIL), options, damaged files, EXIF.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/kit/KitCodecs.h"
#include "platform/kit/codecs/jpeg/KitImageJPG.h"
#include "platform/kit/codecs/jpeg/KitJpegWork.h"
#include "platform/kit/tests/support/KitProgressiveJpeg.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/ManyScanJpeg.h"

using namespace codec_test;

namespace {

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        sum += std::abs(int(a[i]) - int(b[i]));
    }
    return a.empty() ? 0 : sum / double(a.size());
}

std::vector<uint8_t> validJpeg(uint32_t width = 48, uint32_t height = 32) {
    KitImage image;
    fillPattern(image, width, height, 24, false);
    return encode(kitEncodeJPG, image);
}

// Offset of the first start-of-frame marker's segment (just after FF C0..C2), or 0.
size_t findFrameHeader(const std::vector<uint8_t>& bytes) {
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
            return i + 2;
        }
    }
    return 0;
}

// Offset of the first FF `marker` pair, or 0.
size_t findMarker(const std::vector<uint8_t>& bytes, uint8_t marker) {
    for (size_t i = 2; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == marker) {
            return i;
        }
    }
    return 0;
}

}  // namespace

struct JpegDepthCase {
    uint32_t bpp;
    bool grey;
    uint32_t expectedBpp;
    double maxMean;
};

class JpegRoundTrip : public ::testing::TestWithParam<JpegDepthCase> {};

TEST_P(JpegRoundTrip, KeepsPixelsCloseAndGreyStaysGrey) {
    const JpegDepthCase c = GetParam();
    KitImage source;
    fillPattern(source, 61, 37, c.bpp, c.grey);
    if (c.bpp < 24) {
        // Smooth colours in wide stripes: chroma subsampling blurs sharp colour changes.
        for (uint32_t i = 0; !c.grey && i < source.GetNumColors(); ++i) {
            auto level = static_cast<uint8_t>(i * 255 / (source.GetNumColors() - 1));
            source.SetPaletteColor(static_cast<uint8_t>(i), level, 128, uint8_t(255 - level));
        }
        for (int32_t y = 0; y < 37; ++y) {
            for (int32_t x = 0; x < 61; ++x) {
                source.SetPixelIndex(x, y, static_cast<uint8_t>(x * (1 << c.bpp) / 61));
            }
        }
    }
    source.SetJpegQuality(100);
    std::vector<uint8_t> bytes = encode(kitEncodeJPG, source);
    ASSERT_FALSE(bytes.empty()) << source.GetLastError();

    KitImage back;
    ASSERT_TRUE(decode(kitDecodeJPG, bytes, back)) << back.GetLastError();
    EXPECT_EQ(back.GetBpp(), c.expectedBpp);
    EXPECT_EQ(back.IsGrayScale(), c.grey);
    EXPECT_EQ(back.GetNumFrames(), 1);
    EXPECT_EQ(back.GetWidth(), 61u);
    EXPECT_EQ(back.GetHeight(), 37u);
    EXPECT_LT(meanDifference(topDownRgb(source), topDownRgb(back)), c.maxMean);
}

INSTANTIATE_TEST_SUITE_P(Depths, JpegRoundTrip,
                         ::testing::Values(JpegDepthCase{24, false, 24, 1.5},
                                           JpegDepthCase{8, true, 8, 1.5},
                                           JpegDepthCase{8, false, 24, 6.0},
                                           JpegDepthCase{4, false, 24, 6.0},
                                           JpegDepthCase{1, true, 8, 6.0}));

TEST(JpegWrite, PilSeesQualityOptionsResolutionAndComment) {
    TempDir dir;
    KitImage image;
    fillPattern(image, 80, 50, 24, false);
    image.SetJpegQuality(90);
    image.SetCodecOption(16 | 8, KIT_FORMAT_JPG);
    image.SetXDPI(300);
    image.SetYDPI(150);
    image.SetComment("scan of frame 3");
    writeBytes(dir.file("a.jpg"), encode(kitEncodeJPG, image));
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
print(im.format, im.mode, im.size, bool(im.info.get('progressive')), im.info.get('dpi'),
      im.info.get('comment'))
open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())
)",
                        {dir.file("a.jpg"), dir.file("a.rgb")}, out),
              0)
        << out;
    EXPECT_EQ(out, "JPEG RGB (80, 50) True (300, 150) b'scan of frame 3'\n");
    EXPECT_LT(meanDifference(readBytes(dir.file("a.rgb")), topDownRgb(image)), 1.5);

    KitImage grey;
    fillPattern(grey, 20, 20, 8, true);
    writeBytes(dir.file("g.jpg"), encode(kitEncodeJPG, grey));
    ASSERT_EQ(runPython("import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).mode)",
                        {dir.file("g.jpg")}, out),
              0);
    EXPECT_EQ(out, "L\n");
}

TEST(JpegWrite, LowerQualityGivesSmallerFile) {
    KitImage image;
    fillPattern(image, 64, 64, 8, false);
    image.SetJpegQuality(95);
    size_t high = encode(kitEncodeJPG, image).size();
    image.SetJpegQuality(20);
    size_t low = encode(kitEncodeJPG, image).size();
    EXPECT_LT(low, high);
}

struct PilJpegCase {
    const char* mode;
    uint32_t expectedBpp;
};

class JpegFromPil : public ::testing::TestWithParam<PilJpegCase> {};

TEST_P(JpegFromPil, DecodesLikePil) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
im = Image.new('RGB', (70, 45))
im.putdata([(x * 3, y * 5, (x + y) * 2) for y in range(45) for x in range(70)])
im.convert(sys.argv[1]).save(sys.argv[2], quality=95, dpi=(200, 200))
open(sys.argv[3], 'wb').write(Image.open(sys.argv[2]).convert('RGB').tobytes())
)",
                        {GetParam().mode, dir.file("p.jpg"), dir.file("p.rgb")}, out),
              0)
        << out;
    KitImage image;
    ASSERT_TRUE(decode(kitDecodeJPG, readBytes(dir.file("p.jpg")), image)) << image.GetLastError();
    EXPECT_EQ(image.GetBpp(), GetParam().expectedBpp);
    EXPECT_EQ(image.GetXDPI(), 200);
    EXPECT_LE(maxDifference(topDownRgb(image), readBytes(dir.file("p.rgb"))), 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, JpegFromPil,
                         ::testing::Values(PilJpegCase{"RGB", 24}, PilJpegCase{"L", 8}));

TEST(JpegRead, CmykFileGivesPrimaryColours) {
    TempDir dir;
    std::string out;
    // Stripes of white, cyan, magenta, yellow and black in CMYK.
    ASSERT_EQ(runPython(R"(
import sys
from PIL import Image
inks = [(0, 0, 0, 0), (255, 0, 0, 0), (0, 255, 0, 0), (0, 0, 255, 0), (0, 0, 0, 255)]
im = Image.new('CMYK', (80, 16))
im.putdata([inks[x // 16] for y in range(16) for x in range(80)])
im.save(sys.argv[1], quality=100)
)",
                        {dir.file("c.jpg")}, out),
              0)
        << out;
    KitImage image;
    ASSERT_TRUE(decode(kitDecodeJPG, readBytes(dir.file("c.jpg")), image)) << image.GetLastError();
    const int expected[5][3] = {
        {255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {0, 0, 0}};
    for (int stripe = 0; stripe < 5; ++stripe) {
        KitRGBQuad c = image.GetPixelColor(stripe * 16 + 8, 8, false);
        EXPECT_NEAR(c.red, expected[stripe][0], 8) << stripe;
        EXPECT_NEAR(c.green, expected[stripe][1], 8) << stripe;
        EXPECT_NEAR(c.blue, expected[stripe][2], 8) << stripe;
    }
}

TEST(JpegRead, DamagedFilesFailWithText) {
    const std::vector<uint8_t> good = validJpeg(200, 120);
    const size_t sof = findFrameHeader(good);
    ASSERT_GT(sof, 0u);
    auto withSize = [&](uint16_t width, uint16_t height) {
        std::vector<uint8_t> bytes = good;
        bytes[sof + 3] = uint8_t(height >> 8), bytes[sof + 4] = uint8_t(height);
        bytes[sof + 5] = uint8_t(width >> 8), bytes[sof + 6] = uint8_t(width);
        return bytes;
    };
    // libjpeg only warns about a marker in the middle of the entropy-coded data; the decode
    // fails with its text.
    std::vector<uint8_t> stray = good;
    stray.insert(stray.begin() + long(findMarker(good, 0xDA) + 200), {0xFF, 0xD5});
    // A file whose start-of-image marker is damaged, with a whole thumbnail in its EXIF block:
    // the thumbnail is not the picture.
    const std::vector<uint8_t> thumbnail = validJpeg(16, 8);
    std::vector<uint8_t> lostStart = {0x00, 0x00, 0xFF, 0xE1};
    const size_t exifLength = 2 + 6 + thumbnail.size();
    lostStart.insert(lostStart.end(), {uint8_t(exifLength >> 8), uint8_t(exifLength), 'E', 'x',
                                       'i', 'f', 0, 0});
    lostStart.insert(lostStart.end(), thumbnail.begin(), thumbnail.end());
    lostStart.insert(lostStart.end(), good.begin() + 2, good.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"jpeg_empty", {}},
        {"jpeg_not_jpeg", {'h', 'e', 'l', 'l', 'o', 0, 1, 2}},
        {"jpeg_header_only", {good.begin(), good.begin() + 20}},
        {"jpeg_truncated_data", {good.begin(), good.end() - 400}},
        {"jpeg_huge_size", withSize(65500, 65500)},
        {"jpeg_zero_width", withSize(0, 32)},
        {"jpeg_stray_marker_in_scan", stray},
        {"jpeg_damaged_start_before_a_thumbnail", lostStart},
    };
    for (const Case& c : cases) {
        KitImage image;
        EXPECT_FALSE(decode(kitDecodeJPG, c.bytes, image)) << c.name;
        EXPECT_STRNE(image.GetLastError(), "") << c.name;
    }
    KitImage truncated;
    decode(kitDecodeJPG, cases[3].bytes, truncated);
    EXPECT_STREQ(truncated.GetLastError(), "JPEG: the file ends before the end of the picture");
    KitImage warned;
    decode(kitDecodeJPG, stray, warned);
    EXPECT_THAT(warned.GetLastError(), testing::HasSubstr("Corrupt JPEG data"));
}

// Damaged metadata around whole pixel data: bytes before the start of the image, a damaged
// EXIF block, an APP block whose length is short of its contents, FF 00 or stray bytes between
// the markers. The picture is read, pixel for pixel as djpeg reads the undamaged file.
TEST(JpegRead, DamagedMetadataAroundWholePixelsIsRead) {
    TempDir dir;
    const std::vector<uint8_t> good = validJpeg(40, 24);
    writeBytes(dir.file("good.jpg"), good);
    std::string out;
    ASSERT_EQ(
        runCommand({"djpeg", "-ppm", "-outfile", dir.file("good.ppm"), dir.file("good.jpg")}, out),
        0)
        << out;
    const std::vector<uint8_t> ppm = readBytes(dir.file("good.ppm"));
    const std::string header = "P6\n40 24\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 40 * 24 * 3);
    ASSERT_TRUE(std::equal(header.begin(), header.end(), ppm.begin()));
    const std::vector<uint8_t> expected(ppm.begin() + long(header.size()), ppm.end());

    const auto insertedAt = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> file = good;
        file.insert(file.begin() + long(at), bytes.begin(), bytes.end());
        return file;
    };
    const size_t afterSoi = 2;
    const size_t dqt = findMarker(good, 0xDB);
    const size_t sos = findMarker(good, 0xDA);
    ASSERT_GT(dqt, 0u);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"jpeg_bytes_before_soi",
         insertedAt(0, {'M', 'I', 'M', 'E', 0xFF, 0x00, 0xFF, 0xD8, 0x00, '\n'})},
        {"jpeg_damaged_exif",
         insertedAt(afterSoi, {0xFF, 0xE1, 0x00, 0x16, 'E',  'x',  'i',  'f',  0,    0,   'I', 'I',
                               42,   0,    0xF0, 0xFF, 0xFF, 0xFF, 0x13, 0x37, 0x13, 0x37})},
        {"jpeg_app_block_shorter_than_its_contents",
         insertedAt(afterSoi, {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0,
                               8, 0, 0, 0, 0x55, 0x66})},
        {"jpeg_ff00_between_markers", insertedAt(dqt, {0xFF, 0x00})},
        {"jpeg_extraneous_bytes_before_scan", insertedAt(sos, {0x12, 0x34})},
    };
    for (const Case& c : cases) {
        for (uint32_t type : {uint32_t(KIT_FORMAT_JPG), uint32_t(KIT_FORMAT_UNKNOWN)}) {
            if (type == KIT_FORMAT_UNKNOWN && c.bytes[0] != 0xFF) {
                // Probing takes for JPEG only what starts as one: other formats may carry a
                // whole JPEG inside.
                KitImage probed;
                EXPECT_FALSE(probed.Decode(c.bytes.data(), c.bytes.size(), type)) << c.name;
                continue;
            }
            KitImage image;
            ASSERT_TRUE(image.Decode(c.bytes.data(), c.bytes.size(), type))
                << c.name << ": " << image.GetLastError();
            EXPECT_EQ(topDownRgb(image), expected) << c.name;
        }
    }
}

namespace {

// `jpeg` with `segments` APP15 segments of 65533 bytes after its start-of-image marker.
// Made at its full size at once, zeroed, and the markers written in: growing it a segment at a
// time took most of the time of the tests that use it.
std::vector<uint8_t> withMetadata(const std::vector<uint8_t>& jpeg, int segments) {
    const size_t segment = 2 + 65535;
    std::vector<uint8_t> out(jpeg.size() + size_t(segments) * segment, 0);
    std::copy_n(jpeg.begin(), 2, out.begin());
    for (size_t at = 2; at < 2 + size_t(segments) * segment; at += segment) {
        out[at] = 0xFF;
        out[at + 1] = 0xEF;
        out[at + 2] = 0xFF;
        out[at + 3] = 0xFF;
    }
    std::copy(jpeg.begin() + 2, jpeg.end(), out.end() - std::ptrdiff_t(jpeg.size() - 2));
    return out;
}

// `jpeg` whose frame header says `width` x `height`: the same scans, as the markers weigh
// them, over a picture of that size.
std::vector<uint8_t> withFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height) {
    size_t at = 2;
    while (at + 9 < jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            jpeg[at + 5] = uint8_t(height >> 8);
            jpeg[at + 6] = uint8_t(height);
            jpeg[at + 7] = uint8_t(width >> 8);
            jpeg[at + 8] = uint8_t(width);
            return jpeg;
        }
        at += 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// The flat progressive picture `bytes` is read as flat 128, or refused with `text`.
void expectScanWork(const std::vector<uint8_t>& bytes, uint32_t side, uint32_t acScans,
                    const char* text, const std::string& shape) {
    KitImage image;
    const bool read = decode(kitDecodeJPG, bytes, image);
    const std::string name = std::to_string(side) + " x " + std::to_string(side) + ", " +
                             std::to_string(acScans + 1) + " scans" + shape;
    if (*text == '\0') {
        ASSERT_TRUE(read) << name << ": " << image.GetLastError();
        const std::vector<uint8_t> rgb = topDownRgb(image);
        EXPECT_EQ(size_t(std::count(rgb.begin(), rgb.end(), uint8_t{128})), rgb.size()) << name;
    } else {
        EXPECT_FALSE(read) << name;
        EXPECT_THAT(image.GetLastError(),
                    ::testing::StartsWith(std::string("JPEG: too much decoding work: ") + text))
            << name;
    }
}

}  // namespace

// A progressive picture's scans are weighed by the blocks they pass over, a refinement of AC
// coefficients by its band too: they are read until their work passes both 256 passes over a
// component's blocks and about a second of decoding; the scan that passes both is refused before it
// is decoded, however few bytes the scans take (a flat picture, each AC scan a few end-of-band
// runs): from the file's markers before libjpeg reads it, or, in a file too large to walk first,
// as libjpeg reads the scans.
TEST(JpegRead, ScansOfTooMuchWorkAreRefused) {
    struct Case {
        uint32_t side, acScans;
        const char* text;  // "" when read
    };
    const Case cases[] = {
        {800, 29, ""},
        // Any script at all is read on a small picture: here each coefficient alone, refined
        // bit by bit from bit 13 (883 scans).
        {16, 63 * 14, ""},
        {800, 63 * 14, ""},
        // The shape of the 300-scan picture from outside, which took libjpeg 6 s to read.
        {8000, 299,
         "by scan 80 the scans weigh more than 256 passes over the 1000000 blocks of component 1 "
         "(of the picture's 1000000) and more than a second of decoding"},
        // Below 468 750 blocks the second of decoding is the limit.
        {4000, 299,
         "by scan 149 the scans weigh more than 256 passes over the 250000 blocks of component 1 "
         "(of the picture's 250000) and more than a second of decoding"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = kittest::flatProgressiveJpeg(c.side, c.side, c.acScans);
        expectScanWork(bytes, c.side, c.acScans, c.text, "");
        // After 64 MB of metadata the file is not walked before libjpeg reads it: the scans are
        // counted as libjpeg comes to them (up to a second of decoding for the refused one).
        if ((c.side == 800 && c.acScans > 29) || c.side == 4000)
            expectScanWork(withMetadata(bytes, 1030), c.side, c.acScans, c.text, " after 64 MB");
    }
}

// libjpeg's encoder with a script of one scan per coefficient and a refinement of each: 127
// scans over a grey picture (304 weighed passes over its blocks), 379 over a colour one. Read as
// djpeg reads them. (Over more than about 5000 x 5000 grey or 4000 x 4000 colour pixels, 3500
// and 2900 arithmetic-coded, such a script weighs more than a second of decoding and is
// refused.)
TEST(JpegRead, ProgressiveFilesOfHundredsOfScansAreRead) {
    TempDir dir;
    for (int components : {1, 3}) {
        const std::string name = "scans" + std::to_string(components);
        codec_test::writeBytes(dir.file(name + ".jpg"),
                               manyscan::progressiveJpeg(40, 24, components));
        std::string out;
        ASSERT_EQ(
            runPython(R"(
import subprocess, sys
from PIL import Image
with open(sys.argv[2], 'wb') as f:
    subprocess.run(['djpeg', '-pnm', sys.argv[1]], stdout=f, check=True)
open(sys.argv[3], 'wb').write(Image.open(sys.argv[2]).convert('RGB').tobytes())
)",
                      {dir.file(name + ".jpg"), dir.file(name + ".pnm"), dir.file(name + ".rgb")},
                      out),
            0)
            << out;
        KitImage many;
        ASSERT_TRUE(decode(kitDecodeJPG, readBytes(dir.file(name + ".jpg")), many))
            << many.GetLastError();
        EXPECT_TRUE(topDownRgb(many) == readBytes(dir.file(name + ".rgb"))) << name;
    }
}

// Progressive files as ordinary encoders write them (libjpeg's script through cjpeg and
// jpegtran, Huffman and arithmetic-coded, PIL's) read to the bytes djpeg gives.
TEST(JpegRead, OrdinaryProgressiveFilesReadLikeDjpeg) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import subprocess, sys
from PIL import Image
d = sys.argv[1]
im = Image.new('RGB', (333, 217))
im.putdata([(x * 3 % 256, y * 5 % 256, (x * y) % 256) for y in range(217) for x in range(333)])
im.save(d + '/pil.jpg', quality=90, progressive=True)
im.save(d + '/pil444.jpg', quality=90, progressive=True, subsampling=0)
im.convert('L').save(d + '/pilgrey.jpg', progressive=True)
im.save(d + '/in.ppm')
im.save(d + '/baseline.jpg', quality=80)
def run(args, target):
    with open(target, 'wb') as f:
        subprocess.run(args, stdout=f, check=True)
run(['cjpeg', '-progressive', '-quality', '85', d + '/in.ppm'], d + '/cjpeg.jpg')
run(['cjpeg', '-progressive', '-grayscale', d + '/in.ppm'], d + '/cjpeggrey.jpg')
run(['cjpeg', '-progressive', '-optimize', '-sample', '1x1', d + '/in.ppm'], d + '/cjpeg444.jpg')
run(['jpegtran', '-progressive', d + '/baseline.jpg'], d + '/jpegtran.jpg')
run(['cjpeg', '-progressive', '-arithmetic', d + '/in.ppm'], d + '/arith.jpg')
run(['cjpeg', '-progressive', '-arithmetic', '-grayscale', d + '/in.ppm'], d + '/arithgrey.jpg')
run(['cjpeg', '-progressive', '-arithmetic', '-sample', '1x1', d + '/in.ppm'], d + '/arith444.jpg')
for name in ['pil', 'pil444', 'pilgrey', 'cjpeg', 'cjpeggrey', 'cjpeg444', 'jpegtran', 'arith',
             'arithgrey', 'arith444']:
    run(['djpeg', '-pnm', d + '/' + name + '.jpg'], d + '/' + name + '.pnm')
    rgb = Image.open(d + '/' + name + '.pnm').convert('RGB').tobytes()
    open(d + '/' + name + '.rgb', 'wb').write(rgb)
)",
                        {dir.path().string()}, out),
              0)
        << out;
    for (const char* name : {"pil", "pil444", "pilgrey", "cjpeg", "cjpeggrey", "cjpeg444",
                             "jpegtran", "arith", "arithgrey", "arith444"}) {
        KitImage image;
        ASSERT_TRUE(decode(kitDecodeJPG, readBytes(dir.file(std::string(name) + ".jpg")), image))
            << name << ": " << image.GetLastError();
        EXPECT_TRUE(topDownRgb(image) == readBytes(dir.file(std::string(name) + ".rgb"))) << name;
        // The same scans over an 8000 x 8000 picture, where 256 passes over a component's
        // blocks are the limit, weigh far less than it.
        const std::vector<uint8_t> large =
            withFrameSize(readBytes(dir.file(std::string(name) + ".jpg")), 8000, 8000);
        EXPECT_EQ(kitJpegStreamWorkRefusal(large.data(), large.size()), "") << name;
    }
}

// cjpeg's scripts of one AC coefficient a scan in a 4:2:0 colour picture (luma 4 of every 6
// blocks), Huffman and arithmetic-coded, are read to the bytes djpeg gives, walked first and
// counted as libjpeg reads them:
// over both chroma components (84 scans, 42 passes over each chroma component's blocks) and
// over the luma (66 scans, 64 passes over its blocks: the script of a 4000 x 4000 photo djpeg
// reads in about a second); arithmetic-coded, each weighs twice that. Their markers weigh them
// under the limit over an 8000 x 8000 picture too.
TEST(JpegRead, ScriptsOfOneCoefficientAScanAreReadLikeDjpeg) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(runPython(R"(
import subprocess, sys
from PIL import Image
d = sys.argv[1]
im = Image.new('RGB', (333, 217))
im.putdata([(x * 3 % 256, y * 5 % 256, (x * y) % 256) for y in range(217) for x in range(333)])
im.save(d + '/in.ppm')
one = lambda c, n: ''.join('%d: %d-%d, 0, 0;\n' % (c, k, k) for k in range(1, n + 1))
rest = lambda c, n: '%d: %d-63, 0, 0;\n' % (c, n + 1)
scripts = {'chroma': '0,1,2: 0-0, 0, 0;\n0: 1-63, 0, 0;\n' + one(1, 40) + rest(1, 40) +
                     one(2, 40) + rest(2, 40),
           'luma': '0,1,2: 0-0, 0, 0;\n' + one(0, 63) + '1: 1-63, 0, 0;\n2: 1-63, 0, 0;\n'}
scripts.update({name + 'arith': script for name, script in scripts.items()})
for name, script in scripts.items():
    open(d + '/' + name + '.txt', 'w').write(script)
    coding = ['-arithmetic'] if name.endswith('arith') else []
    with open(d + '/' + name + '.jpg', 'wb') as f:
        subprocess.run(['cjpeg', '-sample', '2x2'] + coding + ['-scans', d + '/' + name + '.txt',
                        d + '/in.ppm'], stdout=f, check=True)
    with open(d + '/' + name + '.pnm', 'wb') as f:
        subprocess.run(['djpeg', '-pnm', d + '/' + name + '.jpg'], stdout=f, check=True)
    rgb = Image.open(d + '/' + name + '.pnm').convert('RGB').tobytes()
    open(d + '/' + name + '.rgb', 'wb').write(rgb)
)",
                        {dir.path().string()}, out),
              0)
        << out;
    for (const char* name : {"chroma", "luma", "chromaarith", "lumaarith"}) {
        const std::vector<uint8_t> jpeg = readBytes(dir.file(std::string(name) + ".jpg"));
        const std::vector<uint8_t> large = withFrameSize(jpeg, 8000, 8000);
        EXPECT_EQ(kitJpegStreamWorkRefusal(large.data(), large.size()), "") << name << " 8000";
        // The arithmetic-coded ones are counted as libjpeg reads them in the test of their
        // weight below; the picture here is too small for any script to be refused.
        const bool arithmetic = std::strstr(name, "arith") != nullptr;
        for (int metadata : {0, 1030}) {
            if (metadata != 0 && arithmetic)
                continue;
            const std::string shape = std::string(name) + (metadata == 0 ? "" : " after 64 MB");
            KitImage read;
            ASSERT_TRUE(decode(kitDecodeJPG, withMetadata(jpeg, metadata), read))
                << read.GetLastError() << " " << shape;
            EXPECT_TRUE(topDownRgb(read) == readBytes(dir.file(std::string(name) + ".rgb")))
                << shape;
        }
    }
}

// A frame may name one component identifier twice; libjpeg's scans then code the first
// component of that identifier, and the scans are weighed by its blocks: here luma sampled 4 x 4
// (1 000 000 blocks) before a second component of its identifier sampled 1 x 1 (62 500 blocks),
// then scans of each coefficient alone over the luma, refined bit by bit. Refused from the
// markers, before libjpeg decodes a scan; with the two the other way round, the scans are light.
TEST(JpegRead, AFrameNamingAComponentTwiceIsWeighedAsLibjpegDecodesIt) {
    std::vector<kittest::JpegScan> scans = {{1, 0, 0, 0, 0}, {3, 0, 0, 0, 0}};
    for (uint8_t k = 1; k <= 9; ++k)
        for (int al = 13; al >= 0; --al)
            scans.push_back({1, k, k, uint8_t(al == 13 ? 0 : al + 1), uint8_t(al)});
    const std::vector<uint8_t> heavy =
        kittest::flatProgressiveJpeg(8000, 8000, {{1, 0x44}, {1, 0x11}, {3, 0x11}}, scans);
    const char* text =
        "too much decoding work: by scan 74 the scans weigh more than 256 passes over the 1000000 "
        "blocks of component 1 (of the picture's 1125000) and more than a second of decoding";
    EXPECT_EQ(kitJpegStreamWorkRefusal(heavy.data(), heavy.size()), text);
    KitImage image;
    EXPECT_FALSE(decode(kitDecodeJPG, heavy, image));
    EXPECT_EQ(std::string(image.GetLastError()), std::string("JPEG: ") + text);
    const std::vector<uint8_t> light =
        kittest::flatProgressiveJpeg(8000, 8000, {{1, 0x11}, {1, 0x44}, {3, 0x11}}, scans);
    EXPECT_EQ(kitJpegStreamWorkRefusal(light.data(), light.size()), "");
}

// Every pass the limit allows may be spent on one component's blocks, so each component's scans
// are weighed against its own blocks; an arithmetic-coded scan weighs twice a Huffman-coded one.
// 319 scans over the luma alone of an 8000 x 8000 colour or CMYK picture, arithmetic-coded
// (libjpeg: 13 s and 17 s), which a limit of 256 passes over the whole picture's blocks, every
// scan weighed as Huffman-coded, let through, are refused from the markers before a scan is
// decoded, and so are they Huffman-coded. The same script over a 512 x 512 picture (the second
// of decoding is its limit) is read as libjpeg reads it.
TEST(JpegRead, ScansAreWeighedByTheComponentsTheyCoverAndTheirCoding) {
    struct Case {
        const char* name;
        uint32_t side;
        uint8_t components;
        bool arithmetic;
        const char* text;  // "" when read
    };
    const Case cases[] = {
        {"colour", 8000, 3, true,
         "by scan 40 the scans weigh more than 256 passes over the 1000000 blocks of component 1 "
         "(of the picture's 3000000) and more than a second of decoding"},
        {"CMYK", 8000, 4, true,
         "by scan 41 the scans weigh more than 256 passes over the 1000000 blocks of component 1 "
         "(of the picture's 4000000) and more than a second of decoding"},
        {"Huffman colour", 8000, 3, false,
         "by scan 76 the scans weigh more than 256 passes over the 1000000 blocks of component 1 "
         "(of the picture's 3000000) and more than a second of decoding"},
        {"small colour", 512, 3, true, ""},
        {"small CMYK", 512, 4, true, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> ids;
        std::vector<kittest::JpegComponent> components;
        for (uint8_t id = 1; id <= c.components; ++id) {
            ids.push_back(id);
            components.push_back({id, 0x11});
        }
        const std::vector<kittest::JpegScan> scans = kittest::refinedCoefficientScans(ids, 1, 319);
        const std::vector<uint8_t> bytes =
            c.arithmetic
                ? kittest::arithmeticProgressiveJpeg(c.side, c.side, components, scans, c.side / 8)
                : kittest::flatProgressiveJpeg(c.side, c.side, components, scans);
        KitImage image;
        const bool read = decode(kitDecodeJPG, bytes, image);
        if (*c.text == '\0') {
            ASSERT_TRUE(read) << c.name << ": " << image.GetLastError();
            const std::vector<uint8_t> rgb = topDownRgb(image);
            for (size_t i = 3; i < rgb.size(); ++i)
                ASSERT_EQ(rgb[i], rgb[i % 3]) << c.name << " at " << i;
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_EQ(std::string(image.GetLastError()),
                      std::string("JPEG: too much decoding work: ") + c.text)
                << c.name;
        }
    }
}

// Arithmetic coding alone weighs a script over the limit: a DC scan, then each AC coefficient
// alone and a refinement of the first 40 over a 5600 x 5600 grey picture (just over the blocks
// where 256 passes are a second of decoding, so that libjpeg's scans before the refused one
// are few) weigh 216 passes Huffman-coded (read) and twice that arithmetic-coded (refused),
// from the markers or, in a file too large to walk first, as libjpeg reads the scans.
TEST(JpegRead, ArithmeticCodedScansWeighTwiceHuffmanCodedOnes) {
    std::vector<kittest::JpegScan> scans = {{1, 0, 0, 0, 0}};
    for (uint8_t k = 1; k <= 63; ++k) {
        scans.push_back({1, k, k, 0, 1});
        if (k <= 40)
            scans.push_back({1, k, k, 1, 0});
    }
    const std::vector<uint8_t> huffman =
        kittest::flatProgressiveJpeg(5600, 5600, {{1, 0x11}}, scans);
    EXPECT_EQ(kitJpegStreamWorkRefusal(huffman.data(), huffman.size()), "");
    const std::vector<uint8_t> arithmetic =
        kittest::arithmeticProgressiveJpeg(5600, 5600, {{1, 0x11}}, scans, 700);
    const char* text =
        "too much decoding work: by scan 55 the scans weigh more than 256 passes over the 490000 "
        "blocks of component 1 (of the picture's 490000) and more than a second of decoding";
    EXPECT_EQ(kitJpegStreamWorkRefusal(arithmetic.data(), arithmetic.size()), text);
    // After 64 MB of metadata the scans are counted as libjpeg reads them, in the same words.
    KitImage image;
    EXPECT_FALSE(decode(kitDecodeJPG, withMetadata(arithmetic, 1030), image));
    EXPECT_EQ(std::string(image.GetLastError()), std::string("JPEG: ") + text);
}

TEST(JpegRead, FlippedBytesNeverCrash) {
    const std::vector<uint8_t> good = validJpeg(40, 24);
    expectDamagedCopiesFailCleanly(kitDecodeJPG, good, 7, 300, 4);
}

TEST(JpegCodec, EscapeCancelsDecodeAndEncode) {
    const std::vector<uint8_t> bytes = validJpeg();
    KitImage image;
    image.SetEscape(1);
    EXPECT_FALSE(decode(kitDecodeJPG, bytes, image));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");

    KitImage source;
    fillPattern(source, 16, 16, 24, false);
    source.SetEscape(1);
    EXPECT_TRUE(encode(kitEncodeJPG, source).empty());
    EXPECT_STREQ(source.GetLastError(), "Cancelled");
}

TEST(JpegCodec, EmptyImageIsNotWritten) {
    KitImage empty;
    EXPECT_TRUE(encode(kitEncodeJPG, empty).empty());
    EXPECT_STRNE(empty.GetLastError(), "");
}
