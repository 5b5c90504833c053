// JPEG-2000 and PGX: lossless at quality 100, the rate at quality 50, and the reference tools
// (opj_compress, opj_decompress) and PIL on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/kit/KitDecodeBudget.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitStoredDepth.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitTestFiles.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/RunProgram.h"

using namespace codec_test;

namespace {

// A smooth colour picture with a little grain, as a scanned photograph is between its edges.
KitImage smoothPicture(uint32_t width, uint32_t height) {
    KitImage image;
    image.Create(width, height, 24);
    uint32_t seed = 12345;
    auto grain = [&seed] {
        seed = seed * 1103515245 + 12345;
        return int((seed >> 16) % 9) - 4;
    };
    auto level = [](double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            image.SetPixelColor(int32_t(x), int32_t(y),
                                KitRGBQuad{level(128 + 100 * std::sin(6 * u) + grain()),
                                           level(128 + 90 * std::cos(5 * v + u) + grain()),
                                           level(255 * u * v + grain()), 0});
        }
    return image;
}

double psnr(const KitImage& a, const KitImage& b) {
    const std::vector<uint8_t> pa = topDownRgb(a), pb = topDownRgb(b);
    double sum = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        sum += (double(pa[i]) - pb[i]) * (double(pa[i]) - pb[i]);
    const double mse = sum / double(pa.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(Jpeg2000, QualityFiftyKeepsThirtyDecibelsAtAboutSixteenToOne) {
    for (uint32_t format : {uint32_t(KIT_FORMAT_JP2), uint32_t(KIT_FORMAT_JPC)}) {
        KitImage picture = smoothPicture(128, 96);
        picture.SetJpegQuality(50);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(picture.Encode(bytes, format)) << picture.GetLastError();
        KitImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), format)) << back.GetLastError();
        EXPECT_GE(psnr(picture, back), 30.0);
        const double raw = 128.0 * 96 * 3;
        EXPECT_LT(double(bytes.size()), raw / 16 + 200) << "at least 16:1 (headers aside)";
        picture.SetJpegQuality(90);
        std::vector<uint8_t> finer;
        ASSERT_TRUE(picture.Encode(finer, format));
        EXPECT_GT(finer.size(), bytes.size());
    }
}

TEST(Jpeg2000, QualityOneHundredIsLossless) {
    KitImage picture = smoothPicture(61, 37);
    picture.SetJpegQuality(100);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(picture.Encode(bytes, KIT_FORMAT_JPC));
    KitImage back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JP2)) << "either id reads both";
    EXPECT_EQ(maxDifference(picture, back), 0);
}

TEST(Jpeg2000, TheReferenceDecoderReadsOurFiles) {
    for (const char* extension : {"jp2", "j2k"}) {
        TempDir dir;
        KitImage picture = smoothPicture(40, 30);
        picture.SetJpegQuality(100);
        const std::string ours = dir.file(std::string("ours.") + extension);
        const uint32_t format = std::string(extension) == "jp2" ? KIT_FORMAT_JP2 : KIT_FORMAT_JPC;
        ASSERT_TRUE(picture.Save(ours.c_str(), format)) << picture.GetLastError();
        std::string output;
        ASSERT_EQ(runCommand({"opj_decompress", "-i", ours, "-o", dir.file("out.ppm")}, output), 0)
            << output;
        KitImage back;
        ASSERT_TRUE(back.Load(dir.file("out.ppm").c_str(), KIT_FORMAT_PNM));
        EXPECT_EQ(maxDifference(picture, back), 0) << extension;
    }
}

// A photograph of 18 MB of samples coded by the reference encoder at 400:1 is a real, if coarse,
// file: it opens, and reads as the reference decoder reads it.
TEST(Jpeg2000, HighlyCompressedPhotographsOpen) {
    TempDir dir;
    const std::string ppm = dir.file("in.ppm"), jp2 = dir.file("coarse.jp2"),
                      ref = dir.file("ref.ppm");
    ASSERT_TRUE(smoothPicture(3000, 2000).Save(ppm.c_str(), KIT_FORMAT_PNM));
    std::string output;
    ASSERT_EQ(runCommand({"opj_compress", "-r", "400", "-i", ppm, "-o", jp2}, output), 0) << output;
    // The file codes more than 256 samples per byte.
    ASSERT_GT(3000u * 2000u * 3u, std::filesystem::file_size(jp2) * 256);
    ASSERT_EQ(runCommand({"opj_decompress", "-i", jp2, "-o", ref}, output), 0) << output;
    KitImage back, expected;
    ASSERT_TRUE(back.Load(jp2.c_str(), KIT_FORMAT_UNKNOWN)) << back.GetLastError();
    ASSERT_TRUE(expected.Load(ref.c_str(), KIT_FORMAT_UNKNOWN)) << expected.GetLastError();
    EXPECT_EQ(back.GetWidth(), 3000u);
    EXPECT_EQ(back.GetHeight(), 2000u);
    EXPECT_EQ(maxDifference(expected, back), 0);
}

// Tiled pictures, which the reader decodes one tile at a time, read as the reference decoder
// reads them: tiles and picture offset from the origin, a JP2, and a codestream whose last
// tile-part is missing (its tile stays black).
TEST(Jpeg2000, TiledPicturesReadAsTheReferenceDecoderReadsThem) {
    TempDir dir;
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(smoothPicture(301, 203).Save(ppm.c_str(), KIT_FORMAT_PNM));
    const std::string tiled = dir.file("tiled.j2k"), jp2 = dir.file("tiled.jp2"),
                      lacking = dir.file("lacking.j2k");
    std::string output;
    for (const std::string& out : {tiled, jp2}) {
        ASSERT_EQ(runCommand({"opj_compress", "-t", "64,48", "-d", "3,5", "-T", "1,2", "-r", "8",
                              "-i", ppm, "-o", out},
                             output),
                  0)
            << output;
    }
    std::vector<uint8_t> bytes = readBytes(tiled);
    size_t last = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0x90)
            last = i;
    ASSERT_GT(last, 0u);
    bytes.resize(last);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    writeBytes(lacking, bytes);
    for (const std::string& file : {tiled, jp2, lacking}) {
        const std::string ref = dir.file("ref.ppm");
        ASSERT_EQ(runCommand({"opj_decompress", "-i", file, "-o", ref}, output), 0) << output;
        KitImage back, expected;
        ASSERT_TRUE(back.Load(file.c_str(), KIT_FORMAT_UNKNOWN)) << back.GetLastError();
        ASSERT_TRUE(expected.Load(ref.c_str(), KIT_FORMAT_PNM)) << expected.GetLastError();
        EXPECT_EQ(back.GetWidth(), 301u);
        EXPECT_EQ(maxDifference(expected, back), 0) << file;
    }
}

TEST(Jpeg2000, WeReadTheReferenceEncoderAndItsPgx) {
    TempDir dir;
    KitImage picture = smoothPicture(40, 30);
    const std::string ppm = dir.file("in.ppm"), j2k = dir.file("ref.j2k"),
                      jp2 = dir.file("ref.jp2");
    ASSERT_TRUE(picture.Save(ppm.c_str(), KIT_FORMAT_PNM));
    std::string output;
    for (const std::string& out : {j2k, jp2}) {
        ASSERT_EQ(runCommand({"opj_compress", "-n", "3", "-i", ppm, "-o", out}, output), 0)
            << output;
        KitImage back;
        ASSERT_TRUE(back.Load(out.c_str(), KIT_FORMAT_UNKNOWN)) << back.GetLastError();
        EXPECT_EQ(back.GetType(), uint32_t(KIT_FORMAT_JP2));
        EXPECT_EQ(maxDifference(picture, back), 0);
    }
    // opj_decompress writes one PGX file per component: red is the first.
    ASSERT_EQ(runCommand({"opj_decompress", "-i", j2k, "-o", dir.file("ref.pgx")}, output), 0)
        << output;
    KitImage red;
    ASSERT_TRUE(red.Load(dir.file("ref_0.pgx").c_str(), KIT_FORMAT_UNKNOWN)) << red.GetLastError();
    EXPECT_EQ(red.GetType(), uint32_t(KIT_FORMAT_PGX));
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            ASSERT_EQ(red.GetPixelColor(x, y).red, picture.GetPixelColor(x, y).red);
}

TEST(Jpeg2000, TheReferenceEncoderReadsOurPgx) {
    TempDir dir;
    KitImage grey;
    fillPattern(grey, 33, 21, 8, true);
    grey.SetPixelIndex(3, 4, 255);  // opj_compress stores only the bits the largest value needs
    const std::string pgx = dir.file("ours.pgx"), j2k = dir.file("ref.j2k");
    ASSERT_TRUE(grey.Save(pgx.c_str(), KIT_FORMAT_PGX));
    std::string output;
    ASSERT_EQ(runCommand({"opj_compress", "-n", "2", "-i", pgx, "-o", j2k}, output), 0) << output;
    KitImage back;
    ASSERT_TRUE(back.Load(j2k.c_str(), KIT_FORMAT_JPC)) << back.GetLastError();
    EXPECT_EQ(maxDifference(grey, back), 0);
}

const char* kPilRoundTrip = R"(
import sys
from PIL import Image
w, h = 31, 23
im = Image.new('RGB', (w, h))
im.putdata([((x * 8) % 256, (y * 11) % 256, (x * y) % 256) for y in range(h) for x in range(w)])
if sys.argv[1] == 'write':
    im.save(sys.argv[2], irreversible=False)
    open(sys.argv[3], 'wb').write(im.tobytes())
else:
    got = Image.open(sys.argv[2]).convert('RGB').tobytes()
    sys.exit(0 if got == open(sys.argv[3], 'rb').read() else 1)
)";

TEST(Jpeg2000, PilBothWays) {
    for (const char* extension : {"jp2", "j2k"}) {
        TempDir dir;
        const std::string theirs = dir.file(std::string("theirs.") + extension);
        std::string output;
        ASSERT_EQ(runPython(kPilRoundTrip, {"write", theirs, dir.file("want.raw")}, output), 0)
            << output;
        KitImage image;
        ASSERT_TRUE(image.Load(theirs.c_str(), KIT_FORMAT_JP2)) << image.GetLastError();
        EXPECT_EQ(topDownRgb(image), readBytes(dir.file("want.raw"))) << extension;
        image.SetJpegQuality(100);
        const std::string ours = dir.file(std::string("ours.") + extension);
        ASSERT_TRUE(
            image.Save(ours.c_str(), extension[1] == 'p' ? KIT_FORMAT_JP2 : KIT_FORMAT_JPC));
        EXPECT_EQ(runPython(kPilRoundTrip, {"read", ours, dir.file("want.raw")}, output), 0)
            << extension << output;
    }
}

}  // namespace

namespace {

// opj_compress -s 2,2 stores every component at half the image grid: each sample covers 2 × 2
// pixels of the decoded picture.
TEST(Jpeg2000, SubsampledComponentsAreRepeated) {
    TempDir dir;
    KitImage picture = smoothPicture(27, 13);
    const std::string ppm = dir.file("in.ppm"), j2k = dir.file("sub.j2k");
    ASSERT_TRUE(picture.Save(ppm.c_str(), KIT_FORMAT_PNM));
    std::string output;
    ASSERT_EQ(runCommand({"opj_compress", "-n", "2", "-s", "2,2", "-i", ppm, "-o", j2k}, output), 0)
        << output;
    KitImage back;
    ASSERT_TRUE(back.Load(j2k.c_str(), KIT_FORMAT_JPC)) << back.GetLastError();
    ASSERT_EQ(back.GetWidth(), 53u);
    ASSERT_EQ(back.GetHeight(), 25u);
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 53; ++x) {
            // Rows are bottom-up in both pictures: top row t is row height - 1 - t.
            const KitRGBQuad got = back.GetPixelColor(x, 24 - y, false);
            const KitRGBQuad want = picture.GetPixelColor(x / 2, 12 - y / 2, false);
            ASSERT_EQ(got, want) << x << "," << y;
        }
}

}  // namespace

namespace {

TEST(Pgx, DepthsSignsAndByteOrdersScaleToEightBits) {
    struct Case {
        std::string header;
        std::vector<uint8_t> samples;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"PG ML + 8 3 1\n", {0, 128, 255}, {0, 128, 255}},
        {"PG ML - 12 3 1\n",
         {0xF8, 0x00, 0x00, 0x00, 0x07, 0xFF},
         {0, 128, 255}},  // -2048, 0, 2047
        {"PG LM + 16 3 1\n", {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF}, {0, 128, 255}},
        {"PG ML 4 3 1\n", {0, 5, 15}, {0, 85, 255}},  // no sign: unsigned
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.header.begin(), c.header.end());
        bytes.insert(bytes.end(), c.samples.begin(), c.samples.end());
        KitImage image;
        ASSERT_TRUE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_UNKNOWN))
            << c.header << image.GetLastError();
        EXPECT_EQ(image.GetType(), uint32_t(KIT_FORMAT_PGX));
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(image.GetPixelColor(x, 0).red, c.expected[size_t(x)]) << c.header << x;
    }
}

TEST(Jpeg2000, SixteenBitComponentsScaleToEightBits) {
    TempDir dir;
    KitImage picture = smoothPicture(30, 20);
    const std::string ppm = dir.file("in.ppm"), deep = dir.file("deep.ppm"),
                      j2k = dir.file("deep.j2k");
    ASSERT_TRUE(picture.Save(ppm.c_str(), KIT_FORMAT_PNM));
    std::string output;
    ASSERT_EQ(runCommand({"/bin/sh", "-c",
                          "pamdepth 65535 \"$1\" > \"$2\" && opj_compress -n 2 -i \"$2\" -o \"$3\"",
                          "sh", ppm, deep, j2k},
                         output),
              0)
        << output;
    KitImage back;
    ASSERT_TRUE(back.Load(j2k.c_str(), KIT_FORMAT_UNKNOWN)) << back.GetLastError();
    EXPECT_EQ(maxDifference(picture, back), 0);
}

}  // namespace

namespace {

std::vector<std::vector<uint64_t>> announced;

void hearPicture(uint64_t width, uint64_t height, uint32_t bitsPerPixel) {
    announced.push_back({width, height, bitsPerPixel});
}

// The decoder's samples of a colour picture within the kit's picture limit are weighed against
// the decode budget: 13000 x 13000 RGB in code-blocks of 32 x 32 needs about 2 GB of them. In
// process (a budget of 1 GB) it is refused at once; where the budget is raised, as the decode
// helper raises it, it passes the checks and the picture is announced before the library reads
// the header. The codestream lacks its QCD segment, so that the library then refuses it at once
// instead of decoding it.
TEST(Jpeg2000, LargeColourPicturesAreWeighedAgainstTheDecodeBudget) {
    std::vector<uint8_t> bytes = kittest::flatCodestream({13000, 13000, 3, 1, 5});
    const uint8_t qcd[] = {0xFF, 0x5C};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(qcd), std::end(qcd));
    ASSERT_NE(at, bytes.end());
    bytes.erase(at, at + 2 + (size_t(at[2]) << 8 | at[3]));
    announced.clear();
    const KitPictureListener listener = kitSetPictureListener(hearPicture);
    KitImage image;
    EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC));
    const std::string refusal = image.GetLastError();
    EXPECT_NE(refusal.find("a picture of 13000 x 13000 pixels in 3 components is too large to "
                           "decode (it needs 2"),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("the limit is 1024 MB)"), std::string::npos) << refusal;
    EXPECT_TRUE(announced.empty());
    const size_t budget = kitSetDecodeMemoryBudget(size_t{4} << 30);
    EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC));
    kitSetDecodeMemoryBudget(budget);
    kitSetPictureListener(listener);
    EXPECT_NE(std::string(image.GetLastError()).find("cannot read the header (required QCD"),
              std::string::npos)
        << image.GetLastError();
    EXPECT_EQ(announced, (std::vector<std::vector<uint64_t>>{{13000, 13000, 24}}));
}

}  // namespace

namespace {

// The coding parameters the decoder keeps for every tile are weighed against the picture's
// samples, as its code-blocks are: a large picture in small tiles keeps about as much as its
// pixels (16000 x 16000 RGB in tiles of 64 x 64, 750 MB for 768 MB of pixels). Here 8388 x 8388
// grey in 54289 tiles of 36 x 36: about 540 MB for 70 million samples, within 8 bytes a sample.
// With a decode budget too small for its samples the decoder stops before the library reads
// it, for the budget; the stored depth is told.
TEST(Jpeg2000, ManySmallTilesOfALargePictureAreWeighedAgainstItsSamples) {
    const std::vector<uint8_t> bytes = kittest::flatCodestream({8388, 8388, 1, 1, 6, 36, 36});
    const size_t budget = kitSetDecodeMemoryBudget(size_t{64} << 20);
    KitImage image;
    EXPECT_FALSE(image.Decode(bytes.data(), bytes.size(), KIT_FORMAT_JPC));
    kitSetDecodeMemoryBudget(budget);
    EXPECT_NE(std::string(image.GetLastError())
                  .find("a picture of 8388 x 8388 pixels in 1 component is too large to decode"),
              std::string::npos)
        << image.GetLastError();
    kittest::TempDir dir;
    const std::string path = dir.file("tiles.j2k");
    kittest::writeFile(path, bytes);
    KitStoredDepth depth;
    ASSERT_TRUE(kitReadStoredDepth(path, depth));
    EXPECT_EQ(depth.bitsPerSample, 8);
    EXPECT_EQ(depth.colourSamples, 1);
    EXPECT_FALSE(depth.alpha);
}

}  // namespace

namespace {

// The progress moves by tile while a picture of many tiles decodes, whether the tiles are read
// one by one into the picture or the library decodes the whole picture (subsampled components);
// it only rises and ends at 100.
TEST(Jpeg2000, TheProgressMovesByTile) {
    TempDir dir;
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(smoothPicture(768, 768).Save(ppm.c_str(), KIT_FORMAT_PNM));
    for (const char* options : {"-t 96,96", "-t 96,96 -s 2,2"}) {
        const std::string j2k = dir.file("tiles.j2k");
        std::string output;
        ASSERT_EQ(runCommand(runprogram::command(std::string("opj_compress -n 3 ") + options,
                                                 {"-i", ppm, "-o", j2k}),
                             output),
                  0)
            << output;
        KitImage back;
        bool loaded = false;
        std::atomic<bool> ended{false};
        std::thread decode([&] {
            loaded = back.Load(j2k.c_str(), KIT_FORMAT_JPC);
            ended = true;
        });
        std::vector<int> seen;
        while (!ended) {
            const int progress = back.GetProgress();
            if (seen.empty() || seen.back() != progress)
                seen.push_back(progress);
            std::this_thread::yield();
        }
        decode.join();
        ASSERT_TRUE(loaded) << options << ": " << back.GetLastError();
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }))
            << options;
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << options;
        EXPECT_EQ(back.GetProgress(), 100) << options;
    }
}

}  // namespace
