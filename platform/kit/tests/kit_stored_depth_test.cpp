// The depth of picture files written by numpy, tifffile and PIL, read from their headers;
// and the depth the kit's encoders give an image.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/kit/KitStoredDepth.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

struct FileCase {
    const char* name;
    const char* write;  // Python lines after `f = sys.argv[1]` and a 6 x 4 ramp `a`
    KitStoredDepth depth;
};

class KitStoredDepthTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(KitStoredDepthTest, ReadsWhatTheWriterStored) {
    const FileCase& c = GetParam();
    kittest::TempDir dir;
    const std::string path = dir.file(c.name);
    const std::string script = std::string(
                                   "import sys, numpy as np, tifffile; from PIL import Image\n"
                                   "f = sys.argv[1]; a = np.indices((4, 6)).sum(0) * 30\n") +
                               c.write + "\n";
    ASSERT_EQ(kittest::runPython(script, {path}), 0) << c.write;
    KitStoredDepth depth;
    ASSERT_TRUE(kitReadStoredDepth(path, depth));
    EXPECT_EQ(depth.bitsPerSample, c.depth.bitsPerSample);
    EXPECT_EQ(depth.colourSamples, c.depth.colourSamples);
    EXPECT_EQ(depth.alpha, c.depth.alpha);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KitStoredDepthTest,
    ::testing::Values(
        FileCase{"rgb16.tif",
                 "tifffile.imwrite(f, np.dstack([a, a, a]).astype(np.uint16), photometric='rgb')",
                 {16, 3, false}},
        FileCase{"rgba16be.tif",
                 "tifffile.imwrite(f, np.dstack([a, a, a, a]).astype('>u2'), photometric='rgb', "
                 "extrasamples=['unassalpha'])",
                 {16, 3, true}},
        FileCase{"grey8.tif", "tifffile.imwrite(f, a.astype(np.uint8))", {8, 1, false}},
        FileCase{"cmyk.tif",
                 "tifffile.imwrite(f, np.dstack([a, a, a, a]).astype(np.uint8), "
                 "photometric='separated')",
                 {8, 4, false}},
        FileCase{"palette.tif",
                 "Image.fromarray(a.astype(np.uint8)).convert('P').save(f)",
                 {8, 3, false}},
        FileCase{"grey16.png", "Image.fromarray(a.astype(np.uint16)).save(f)", {16, 1, false}},
        FileCase{"rgba.png",
                 "Image.fromarray(np.dstack([a, a, a, a]).astype(np.uint8), 'RGBA').save(f)",
                 {8, 3, true}},
        FileCase{"greyalpha.png",
                 "Image.fromarray(a.astype(np.uint8)).convert('LA').save(f)",
                 {8, 1, true}},
        FileCase{"palette4.png",
                 "Image.fromarray(a.astype(np.uint8)).convert('P').save(f, bits=4)",
                 {4, 3, false}},
        FileCase{"grey16.pgm", "Image.fromarray(a.astype(np.int32)).save(f)", {16, 1, false}},
        FileCase{"rgb.ppm",
                 "open(f, 'wb').write(b'P6\\n# comment\\n6 4\\n1023\\n' + bytes(6 * 4 * 6))",
                 {10, 3, false}},
        FileCase{"rgba.pam",
                 "open(f, 'wb').write(b'P7\\nWIDTH 6\\nHEIGHT 4\\nDEPTH 4\\nMAXVAL 255\\n"
                 "TUPLTYPE RGB_ALPHA\\nENDHDR\\n' + bytes(6 * 4 * 4))",
                 {8, 3, true}},
        FileCase{"grey12.pgx",
                 "open(f, 'wb').write(b'PG ML +12 6 4\\n' + bytes(6 * 4 * 2))",
                 {12, 1, false}},
        FileCase{"rgba.tga",
                 "Image.fromarray(np.dstack([a, a, a, a]).astype(np.uint8), 'RGBA').save(f)",
                 {8, 3, true}},
        FileCase{"greyalpha.tga",
                 "Image.fromarray(a.astype(np.uint8)).convert('LA').save(f)",
                 {8, 1, true}},
        FileCase{"grey16.jp2", "Image.fromarray(a.astype(np.uint16)).save(f)", {16, 1, false}},
        FileCase{"rgba.j2k",
                 "Image.fromarray(np.dstack([a, a, a, a]).astype(np.uint8), 'RGBA').save(f)",
                 {8, 3, true}},
        FileCase{"rgba.jp2",
                 "Image.fromarray(np.dstack([a, a, a, a]).astype(np.uint8), 'RGBA').save(f)",
                 {8, 3, true}}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// The header is all that is read: a PNG cut after its IHDR chunk still tells its depth.
TEST(KitStoredDepth, OnlyTheHeaderIsRead) {
    kittest::TempDir dir;
    const std::string path = dir.file("cut.png");
    ASSERT_EQ(kittest::runPython("import sys, numpy as np; from PIL import Image\n"
                                 "f = sys.argv[1]\n"
                                 "Image.fromarray(np.zeros((300, 400), np.uint16)).save(f)\n"
                                 "b = open(f, 'rb').read()[:33]; open(f, 'wb').write(b)\n",
                                 {path}),
              0);
    KitStoredDepth depth;
    ASSERT_TRUE(kitReadStoredDepth(path, depth));
    EXPECT_EQ(depth.bitsPerSample, 16);
}

// Headers cut at every length read safely (the sanitizer build checks) and tell nothing
// where the depth is not there yet.
TEST(KitStoredDepth, CutHeadersAreReadSafely) {
    kittest::TempDir dir;
    // A whole PNG header chunk, with its checksum; netpbm and TGA headers with their pixels:
    // the decoders take no fewer bytes than those promise.
    const std::string headers[] = {
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x06\0\0\0\x04\x10\0\0\0\0"
                    "\xd8\xff\xcd\xdc",
                    33),
        "P7\nWIDTH 6\nHEIGHT 4\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
            std::string(6 * 4 * 4, '\0'),
        "P6\n# a comment\n6 4\n65535\n" + std::string(6 * 4 * 3 * 2, '\0'), "PG ML +12 6 4\n",
        std::string("\0\0\2\0\0\0\0\0\0\0\0\0\6\0\4\0\x20\x08", 18) + std::string(6 * 4 * 4, '\0')};
    for (const std::string& header : headers) {
        for (size_t length = 0; length <= header.size(); ++length) {
            const std::string path = dir.file("cut");
            kittest::writeFile(path, std::vector<uint8_t>(header.begin(), header.begin() + length));
            KitStoredDepth depth;
            if (kitReadStoredDepth(path, depth)) {
                EXPECT_GT(depth.bitsPerSample, 0) << header.substr(0, 2) << " " << length;
            }
        }
        KitStoredDepth whole;
        EXPECT_TRUE(kitReadStoredDepth(dir.file("cut"), whole)) << header.substr(0, 2);
    }
}

// Headers the decoders refuse tell nothing either: a PGX of more than 16 bits, a TGA that
// promises more pixels than its file holds.
TEST(KitStoredDepth, HeadersTheDecodersRefuseTellNothing) {
    kittest::TempDir dir;
    const std::string pgx = "PG ML +99999999999 6 4\n";
    kittest::writeFile(dir.file("deep.pgx"), std::vector<uint8_t>(pgx.begin(), pgx.end()));
    std::string tga("\0\0\2\0\0\0\0\0\0\0\0\0\6\0\4\0\x18\0", 18);
    tga += std::string(6 * 3, '\0');  // one row of four
    kittest::writeFile(dir.file("cut.tga"), std::vector<uint8_t>(tga.begin(), tga.end()));
    KitStoredDepth depth;
    EXPECT_FALSE(kitReadStoredDepth(dir.file("deep.pgx"), depth));
    EXPECT_FALSE(kitReadStoredDepth(dir.file("cut.tga"), depth));
}

// A JPEG-2000 file is checked as the decoder checks it before its header reaches the library:
// what the decoder refuses for its structure tells nothing (headers of 65535 tiles, code-blocks
// of 4 x 4 over tiles, a COD that overrides a COC, codestreams cut short), at the cost of those
// checks. Files refused only for the decode budget, which the decode helper raises, tell their
// depth; the flat pictures the decoder reads tell theirs.
TEST(KitStoredDepth, Jpeg2000HeadersTheDecoderRefusesTellNothing) {
    kittest::TempDir dir;
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        if (f.format != KIT_FORMAT_JP2 && f.format != KIT_FORMAT_JPC)
            continue;
        const std::string path = dir.file(f.name);
        kittest::writeFile(path, f.bytes);
        KitStoredDepth depth;
        const bool forTheBudget = f.text.find("is too large") != std::string::npos;
        EXPECT_EQ(kitReadStoredDepth(path, depth), forTheBudget) << f.name;
    }
    for (const kittest::HostileFile& f : kittest::flatJpeg2000Files()) {
        const std::string path = dir.file(f.name);
        kittest::writeFile(path, f.bytes);
        KitStoredDepth depth;
        ASSERT_TRUE(kitReadStoredDepth(path, depth)) << f.name;
        EXPECT_EQ(depth.bitsPerSample, 8) << f.name;
        EXPECT_FALSE(depth.alpha) << f.name;
    }
}

// A JP2 palette gives the picture its columns and their bits, as the decoder makes it: a
// palette of 3 columns is colour, of 4 colour and alpha; one of 20 bits, which the decoder
// refuses, tells nothing.
TEST(KitStoredDepth, Jpeg2000PaletteTellsItsColumns) {
    struct Case {
        uint32_t columns, bits;
        bool read;
        KitStoredDepth depth;
    };
    kittest::TempDir dir;
    for (const Case& c : {Case{3, 8, true, {8, 3, false}}, Case{4, 16, true, {16, 3, true}},
                          Case{3, 20, false, {}}}) {
        const std::string path = dir.file("palette" + std::to_string(c.bits) + ".jp2");
        kittest::writeFile(path, kittest::jp2WithPalette(c.columns, 16, c.bits));
        KitImage image;
        EXPECT_EQ(image.Load(path.c_str(), KIT_FORMAT_JP2), c.read) << path << image.GetLastError();
        KitStoredDepth depth;
        ASSERT_EQ(kitReadStoredDepth(path, depth), c.read) << path;
        EXPECT_EQ(depth.bitsPerSample, c.depth.bitsPerSample) << path;
        EXPECT_EQ(depth.colourSamples, c.depth.colourSamples) << path;
        EXPECT_EQ(depth.alpha, c.depth.alpha) << path;
    }
}

namespace {

std::string bytesOf(std::initializer_list<uint32_t> values, int size) {
    std::string out;
    for (uint32_t v : values)
        for (int i = 0; i < size; ++i)
            out += char(v >> (8 * i));
    return out;
}

// A PNG signature and header chunk (with its checksum) of 6 x 4 pixels.
std::string pngHeader(uint8_t bitDepth, uint8_t colourType) {
    std::string chunk = std::string("IHDR\0\0\0\x06\0\0\0\x04", 12) + char(bitDepth) +
                        char(colourType) + std::string(3, '\0');
    uint32_t crc = 0xFFFFFFFF;
    for (char c : chunk) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    const std::string be = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12) + chunk + be;
}

std::string pam(const std::string& depth, const std::string& tuple, size_t raster) {
    return "P7\nWIDTH 6\nHEIGHT 4\nDEPTH " + depth + "\nMAXVAL 255\nTUPLTYPE " + tuple +
           "\nENDHDR\n" + std::string(raster, '\0');
}

// A little-endian TIFF of 6 x 4 8-bit grey pixels, uncompressed in one strip, whose one sample
// is named alpha by its extra-samples tag.
std::string tiffOneSampleOfAlpha() {
    const uint16_t tags[][2] = {{256, 6}, {257, 4}, {258, 8}, {259, 1}, {262, 1},
                                {273, 0}, {277, 1}, {278, 4}, {279, 24}, {338, 2}};
    const uint32_t count = sizeof tags / sizeof tags[0];
    const uint32_t pixels = 8 + 2 + 12 * count + 4;
    std::string out = std::string("II*\0", 4) + bytesOf({8}, 4) + bytesOf({count}, 2);
    for (const auto& [tag, value] : tags) {
        const bool isLong = tag == 273 || tag == 279;
        out += bytesOf({tag, isLong ? 4u : 3u}, 2) + bytesOf({1, tag == 273 ? pixels : value}, 4);
    }
    return out + bytesOf({0}, 4) + std::string(24, '\x80');
}

}  // namespace

// Headers that name depths no decoder reads tell nothing, each checked against a decoder: the
// kit's (which refuses the PNG of 200 bits a sample and the 16-bit palette, and reads the TIFF
// whose one sample is alpha as plain grey) or, for PAM, which the kit does not decode, netpbm's
// pamfile (which refuses a depth of -1 or 0, and one whose raster the file does not hold).
TEST(KitStoredDepth, DepthsNoDecoderReadsTellNothing) {
    kittest::TempDir dir;
    enum Check { kKitRefuses, kKitReadsGrey, kPamfileRefuses, kNone };
    const struct {
        const char* name;
        std::string bytes;
        Check check;
    } cases[] = {
        {"bits200.png", pngHeader(200, 0) + std::string(64, '\0'), kKitRefuses},
        {"palette16.png", pngHeader(16, 3) + std::string(64, '\0'), kKitRefuses},
        {"depth_minus_1.pam", pam("-1", "GRAYSCALE", 24), kPamfileRefuses},
        {"depth_0.pam", pam("0", "GRAYSCALE", 24), kPamfileRefuses},
        {"depth_1000000.pam", pam("1000000", "GRAYSCALE", 24 * 4), kPamfileRefuses},
        {"alpha_alone.pam", pam("1", "GRAYSCALE_ALPHA", 24), kNone},
        {"one_sample_of_alpha.tif", tiffOneSampleOfAlpha(), kKitReadsGrey},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        kittest::writeFile(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        KitStoredDepth depth;
        EXPECT_FALSE(kitReadStoredDepth(path, depth))
            << c.name << ": " << depth.bitsPerSample << " bits, " << depth.colourSamples
            << " colour samples" << (depth.alpha ? " and alpha" : "");
        KitImage image;
        if (c.check == kKitRefuses) {
            EXPECT_FALSE(image.Load(path.c_str(), KIT_FORMAT_UNKNOWN)) << c.name;
        } else if (c.check == kKitReadsGrey) {
            ASSERT_TRUE(image.Load(path.c_str(), KIT_FORMAT_UNKNOWN)) << c.name;
            EXPECT_TRUE(image.IsGrayScale()) << c.name;
            EXPECT_FALSE(image.AlphaIsValid()) << c.name;
        } else if (c.check == kPamfileRefuses) {
            EXPECT_NE(kittest::runPython("import subprocess, sys\n"
                                         "sys.exit(subprocess.run(['pamfile', sys.argv[1]],\n"
                                         "    stderr=subprocess.DEVNULL).returncode)\n",
                                         {path}),
                      0)
                << c.name;
        }
    }
    // The sound forms of these headers tell their depth.
    const std::string sound[] = {pngHeader(16, 0), pam("4", "RGB_ALPHA", 24 * 4)};
    for (const std::string& bytes : sound) {
        const std::string path = dir.file("sound");
        kittest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        KitStoredDepth depth;
        EXPECT_TRUE(kitReadStoredDepth(path, depth)) << bytes.substr(0, 2);
    }
}

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

// The depth is read from the header whatever else the file holds, in a moment (the program asks
// on its window's thread): a JP2 whose codestream comes after 5 million empty boxes (40 MB), a
// TIFF of 16 million one-row strips (both strip arrays, 128 MB), a TIFF whose 40 tags of its own
// all name one text of 24 MB (libtiff would copy each). The bound of a second of
// processor time only catches a walk over the whole file; the read takes a few milliseconds.
TEST(KitStoredDepth, BulkyHeadersAreReadAtOnce) {
    kittest::TempDir dir;
    ASSERT_EQ(kittest::runPython(R"(
import sys, numpy as np
from PIL import Image
d = sys.argv[1]
Image.fromarray(np.full((4, 6), 128, np.uint8)).save(d + '/few.jp2')
b = open(d + '/few.jp2', 'rb').read()
at = 0
while b[at + 4:at + 8] != b'jp2c':
    at += int.from_bytes(b[at:at + 4], 'big')
with open(d + '/boxes.jp2', 'wb') as f:
    f.write(b[:at] + b'\0\0\0\x08free' * 5000000 + b[at:])
n = 16000000
ifd = 8
entries = [(256, 4, 1, 1), (257, 4, 1, n), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
           (273, 4, n, 0), (277, 3, 1, 1), (278, 4, 1, 1), (279, 4, n, 0)]
offsets = ifd + 2 + 12 * len(entries) + 4
counts = offsets + 4 * n
pixel = counts + 4 * n
head = b'II*\0' + ifd.to_bytes(4, 'little') + len(entries).to_bytes(2, 'little')
for tag, kind, count, value in entries:
    value = {273: offsets, 279: counts}.get(tag, value)
    head += tag.to_bytes(2, 'little') + kind.to_bytes(2, 'little') + count.to_bytes(4, 'little')
    head += value.to_bytes(4, 'little')
with open(d + '/strips.tif', 'wb') as f:
    f.write(head + b'\0\0\0\0')
    f.write(np.full(n, pixel, '<u4').tobytes())
    f.write(np.ones(n, '<u4').tobytes())
    f.write(b'\x80')
n = 24000000
entries = [(256, 4, 1, 1), (257, 4, 1, 1), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
           (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, 1), (279, 4, 1, 1)]
entries += [(40000 + i, 2, n, 0) for i in range(40)]
text = 8 + 2 + 12 * len(entries) + 4
head = b'II*\0' + ifd.to_bytes(4, 'little') + len(entries).to_bytes(2, 'little')
for tag, kind, count, value in entries:
    value = text if tag == 273 or count == n else value
    head += tag.to_bytes(2, 'little') + kind.to_bytes(2, 'little') + count.to_bytes(4, 'little')
    head += value.to_bytes(4, 'little')
with open(d + '/tags.tif', 'wb') as f:
    f.write(head + b'\0\0\0\0' + b'a' * (n - 1) + b'\0')
)",
                                 {dir.path().string()}),
              0);
    const struct {
        const char* name;
        bool told;  // a JP2 whose codestream comes after thousands of boxes tells nothing
        KitStoredDepth depth;
    } cases[] = {{"few.jp2", true, {8, 1, false}},
                 {"boxes.jp2", false, {}},
                 {"strips.tif", true, {8, 1, false}},
                 {"tags.tif", true, {8, 1, false}}};
    for (const auto& c : cases) {
        KitStoredDepth depth;
        const double before = threadCpuSeconds();
        const bool told = kitReadStoredDepth(dir.file(c.name), depth);
        const double seconds = threadCpuSeconds() - before;
        EXPECT_LT(seconds, 1.0) << c.name;
        RecordProperty(std::string(c.name) + "_cpu_ms", std::to_string(int(seconds * 1000)));
        EXPECT_EQ(told, c.told) << c.name;
        if (!told)
            continue;
        EXPECT_EQ(depth.bitsPerSample, c.depth.bitsPerSample) << c.name;
        EXPECT_EQ(depth.colourSamples, c.depth.colourSamples) << c.name;
    }
}

TEST(KitStoredDepth, UnknownOrMissingFilesTellNothing) {
    kittest::TempDir dir;
    KitStoredDepth depth;
    EXPECT_FALSE(kitReadStoredDepth(dir.file("none.tif"), depth));
    kittest::writeFile(dir.file("text.tif"), {'h', 'e', 'l', 'l', 'o', '\n'});
    EXPECT_FALSE(kitReadStoredDepth(dir.file("text.tif"), depth));
    EXPECT_FALSE(kitReadStoredDepth(dir.path().string(), depth)) << "a folder";
}

// What the encoders write: whole bytes for 8 and 24 bits, JPEG and alpha; the alpha plane only
// where the format keeps one.
TEST(KitStoredDepth, WrittenDepthFollowsTheImageAndTheFormat) {
    KitImage colour;
    ASSERT_NE(colour.Create(4, 4, 24), nullptr);
    KitImage grey;
    ASSERT_NE(grey.Create(4, 4, 8), nullptr);  // a grey palette
    KitImage mono;
    ASSERT_NE(mono.Create(4, 4, 1), nullptr);
    const auto written = [](const KitImage& image, uint32_t type) {
        const KitStoredDepth d = kitWrittenDepth(image, type);
        return std::to_string(d.bitsPerSample) + " " + std::to_string(d.colourSamples) +
               (d.alpha ? " alpha" : "");
    };
    EXPECT_EQ(written(colour, KIT_FORMAT_TIF), "8 3");
    EXPECT_EQ(written(grey, KIT_FORMAT_PNG), "8 1");
    EXPECT_EQ(written(mono, KIT_FORMAT_PNG), "1 1");
    EXPECT_EQ(written(mono, KIT_FORMAT_JPG), "8 1");
    ASSERT_TRUE(colour.AlphaCreate());
    for (uint32_t type : {KIT_FORMAT_PNG, KIT_FORMAT_TIF, KIT_FORMAT_TGA, KIT_FORMAT_JP2})
        EXPECT_EQ(written(colour, type), "8 3 alpha") << type;
    for (uint32_t type : {KIT_FORMAT_BMP, KIT_FORMAT_JPG, KIT_FORMAT_GIF, KIT_FORMAT_PNM})
        EXPECT_EQ(written(colour, type), "8 3") << type;
}

}  // namespace
