// Decoding outside the process through the helper program kit-decode: the picture and its
// record come back as an in-process decode gives them; a limit reached, a crash or an escape
// ends the helper alone and is said in words that name it; no descriptor leaks into the
// helper or stays behind in the caller; kit-decode run on a file prints its one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/files/HelperOutputRelay.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitFakeHelpers.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitPacedHelper.h"
#include "platform/kit/tests/support/KitProgressiveJpeg.h"
#include "platform/kit/tests/support/KitWideTiff.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::fillPattern;
using codec_test::TempDir;
using kittest::FakeHelpers;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Restores the default limits and helper when a test has changed them.
class DecodeOutside : public testing::Test {
  protected:
    void TearDown() override {
        kitSetDecodeLimits(KitDecodeLimits());
        kitSetDecodeHelper("");
    }
};

// A file of the kit's formats, written by code, and the frame to read from it.
struct Sample {
    const char* name;
    uint32_t format;
    int32_t frame;
    std::function<bool(const std::string& path)> write;
};

bool savePattern(const std::string& path, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t bpp, const std::function<void(KitImage&)>& dress = {}) {
    KitImage image;
    fillPattern(image, width, height, bpp, false);
    if (dress) {
        dress(image);
    }
    return image.Save(path.c_str(), format);
}

bool saveGifFrames(const std::string& path) {
    KitImage pages[3];
    for (int i = 0; i < 3; ++i) {
        fillPattern(pages[i], 40 + 3 * uint32_t(i), 30, 8, false);
        pages[i].SetPixelIndex(i, i, 200);
        pages[i].SetTransIndex(3 + i);
        pages[i].SetFrameDelay(7 * (i + 1));
        pages[i].SetDisposalMethod(2);
        pages[i].SetLoops(3);
        pages[i].SetComment("three frames");
    }
    KitImage* list[] = {&pages[0], &pages[1], &pages[2]};
    return pages[0].Save(path.c_str(), list, 3, KIT_FORMAT_GIF);
}

void addAlpha(KitImage& image) {
    image.AlphaCreate();
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x)
            image.AlphaSet(int32_t(x), int32_t(y), uint8_t(x * 7 + y * 3));
}

std::vector<Sample> samples() {
    return {
        {"gif_second_of_three_frames", KIT_FORMAT_GIF, 1, saveGifFrames},
        {"png_palette_transparent", KIT_FORMAT_PNG, 0,
         [](const std::string& p) {
             return savePattern(p, KIT_FORMAT_PNG, 37, 21, 8,
                                [](KitImage& i) { i.SetTransIndex(5); });
         }},
        {"png_alpha", KIT_FORMAT_PNG, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_PNG, 45, 33, 24, addAlpha); }},
        {"png_alpha_probed", KIT_FORMAT_UNKNOWN, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_PNG, 45, 33, 24, addAlpha); }},
        {"tiff_16_bit_rgb", KIT_FORMAT_TIF, 0,
         [](const std::string& p) { return kittest::writeWideRgbTiff(p, 301, 203); }},
        {"jpeg_with_comment", KIT_FORMAT_JPG, 0,
         [](const std::string& p) {
             return savePattern(p, KIT_FORMAT_JPG, 64, 48, 24, [](KitImage& i) {
                 i.SetComment("a comment for the record");
                 i.SetXDPI(300);
                 i.SetYDPI(150);
             });
         }},
        {"bmp_1_bit", KIT_FORMAT_BMP, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_BMP, 33, 17, 1); }},
        {"bmp_4_bit", KIT_FORMAT_BMP, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_BMP, 31, 19, 4); }},
        {"tga_24_bit", KIT_FORMAT_TGA, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_TGA, 29, 23, 24); }},
        {"pcx_8_bit", KIT_FORMAT_PCX, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_PCX, 27, 13, 8); }},
        {"pnm_24_bit", KIT_FORMAT_PNM, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_PNM, 26, 14, 24); }},
        {"ras_8_bit", KIT_FORMAT_RAS, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_RAS, 25, 15, 8); }},
        {"wbmp", KIT_FORMAT_WBMP, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_WBMP, 24, 16, 1); }},
        {"jp2_24_bit", KIT_FORMAT_JP2, 0,
         [](const std::string& p) { return savePattern(p, KIT_FORMAT_JP2, 35, 27, 24); }},
    };
}

// Every field of the record but the raw-scan record, the pixels, palette and alpha plane.
void expectSameImage(const KitImage& a, const KitImage& b) {
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    ASSERT_EQ(a.GetBpp(), b.GetBpp());
    ASSERT_EQ(a.GetEffWidth(), b.GetEffWidth());
    ASSERT_EQ(a.GetSize(), b.GetSize());
    EXPECT_EQ(std::memcmp(a.GetBits(0), b.GetBits(0), a.GetSize()), 0) << "pixels differ";
    ASSERT_EQ(a.GetNumColors(), b.GetNumColors());
    for (uint32_t i = 0; i < a.GetNumColors(); ++i) {
        EXPECT_EQ(a.GetPalette()[i], b.GetPalette()[i]) << "palette entry " << i;
    }
    ASSERT_EQ(a.AlphaIsValid(), b.AlphaIsValid());
    if (a.AlphaIsValid()) {
        KitImage& ca = const_cast<KitImage&>(a);
        KitImage& cb = const_cast<KitImage&>(b);
        EXPECT_EQ(std::memcmp(ca.AlphaGetPointer(0, 0), cb.AlphaGetPointer(0, 0),
                              size_t(a.GetWidth()) * a.GetHeight()),
                  0)
            << "alpha differs";
    }
    const KitImageInfo& x = a.GetInfo();
    const KitImageInfo& y = b.GetInfo();
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.frameCount, y.frameCount);
    EXPECT_EQ(x.frame, y.frame);
    EXPECT_EQ(x.transIndex, y.transIndex);
    EXPECT_EQ(x.transColor, y.transColor);
    EXPECT_EQ(x.jpegQuality, y.jpegQuality);
    EXPECT_EQ(x.xDpi, y.xDpi);
    EXPECT_EQ(x.yDpi, y.yDpi);
    EXPECT_EQ(x.codecOptions, y.codecOptions);
    EXPECT_EQ(x.frameDelay, y.frameDelay);
    EXPECT_EQ(x.disposalMethod, y.disposalMethod);
    EXPECT_EQ(x.loops, y.loops);
    EXPECT_EQ(x.comment, y.comment);
    EXPECT_EQ(x.lastError, y.lastError);
    EXPECT_EQ(x.notice, y.notice);
    EXPECT_EQ(x.alphaMax, y.alphaMax);
    EXPECT_EQ(x.alphaPaletteEnabled, y.alphaPaletteEnabled);
    EXPECT_EQ(a.GetProgress(), b.GetProgress());
}

// The same start for both decodes: a frame, a codec option that must come back unchanged.
void prepare(KitImage& image, int32_t frame) {
    image.SetFrame(frame);
    image.SetCodecOption(5, KIT_FORMAT_JPG);
}

TEST_F(DecodeOutside, GivesTheInProcessPictureAndRecord) {
    TempDir dir;
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.file(s.name);
        ASSERT_TRUE(s.write(path));
        KitImage inside;
        prepare(inside, s.frame);
        ASSERT_TRUE(inside.Load(path.c_str(), s.format)) << inside.GetLastError();
        KitImage outside;
        prepare(outside, s.frame);
        ASSERT_TRUE(kitDecodeOutside(outside, path, s.format)) << outside.GetLastError();
        expectSameImage(inside, outside);
        EXPECT_EQ(outside.GetRawScan().fileName, path);
    }
}

// A picture whose data end early: refused alike, with the same text and frame count; with
// escape -1, what was read comes back alike.
TEST_F(DecodeOutside, RefusesAndKeepsWhatWasReadAsInProcess) {
    TempDir dir;
    KitImage picture;
    fillPattern(picture, 300, 200, 24, false);
    std::vector<uint8_t> png;
    ASSERT_TRUE(picture.Encode(png, KIT_FORMAT_PNG));
    png.resize(png.size() * 2 / 3);
    const std::string cut = dir.file("cut.png");
    codec_test::writeBytes(cut, png);
    const std::string gif = dir.file("frames.gif");
    ASSERT_TRUE(saveGifFrames(gif));
    struct Case {
        std::string path;
        uint32_t format;
        int32_t frame;
        int escape;
    } cases[] = {
        {cut, KIT_FORMAT_PNG, 0, 0}, {gif, KIT_FORMAT_GIF, 7, 0}, {cut, KIT_FORMAT_PNG, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " frame " + std::to_string(c.frame) + " escape " +
                     std::to_string(c.escape));
        KitImage inside, outside;
        prepare(inside, c.frame);
        prepare(outside, c.frame);
        inside.SetEscape(c.escape);
        outside.SetEscape(c.escape);
        const bool readInside = inside.Load(c.path.c_str(), c.format);
        ASSERT_EQ(kitDecodeOutside(outside, c.path, c.format), readInside)
            << outside.GetLastError();
        EXPECT_EQ(readInside, c.escape == -1);
        EXPECT_STREQ(outside.GetLastError(), inside.GetLastError());
        EXPECT_EQ(outside.GetNumFrames(), inside.GetNumFrames());
        if (readInside) {
            expectSameImage(inside, outside);
        }
    }
}

TEST_F(DecodeOutside, AFileThatCannotBeOpenedIsSaidPlainly) {
    TempDir dir;
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, dir.file("missing.png"), KIT_FORMAT_PNG));
    EXPECT_STREQ(image.GetLastError(), "No such file or directory");
    EXPECT_FALSE(kitDecodeOutside(image, dir.path().string(), KIT_FORMAT_PNG));
    EXPECT_THAT(image.GetLastError(), HasSubstr("directory"));
}

// A flat 8000 x 8000 grey PNG: a few kilobytes that decode to 64 MB.
const std::string& flatPng() {
    static TempDir dir;
    static const std::string path = [] {
        const std::string file = dir.file("flat_8000.png");
        KitImage flat;
        flat.Create(8000, 8000, 8);
        EXPECT_TRUE(flat.Save(file.c_str(), KIT_FORMAT_PNG)) << flat.GetLastError();
        return file;
    }();
    return path;
}

TEST_F(DecodeOutside, AMemoryLimitReachedIsSaid) {
    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t{64} << 20;
    kitSetDecodeLimits(limits);
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, flatPng(), KIT_FORMAT_PNG));
    EXPECT_STREQ(image.GetLastError(),
                 "decoding needs more than 64 MB, the most one picture may take here");
    EXPECT_FALSE(image.IsValid());
}

// The wall clock is a backstop: set here far below the CPU limit, it ends the decode first and
// is named as the wall clock.
TEST_F(DecodeOutside, TheWallClockLimitReachedIsSaid) {
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 100;
    limits.cpuNanosPerPixel = 0;
    limits.cpuNanosPerFileByte = 0;
    limits.wallFactor = 0.0001;
    limits.wallFloorSeconds = 0;
    kitSetDecodeLimits(limits);
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, flatPng(), KIT_FORMAT_PNG));
    // 0.0001 x 100 s of wall-clock time, shown rounded up to a tenth (the sanitizer build's
    // CPU limit, and so its backstop, is a few times longer).
    EXPECT_THAT(image.GetLastError(), StartsWith("decoding ran past its wall-clock limit of "));
}

// A picture whose decoding takes seconds of CPU time (a flat lossless colour JPEG-2000 picture
// of 8000 x 8000) under a CPU limit of half a second and a wall-clock limit far above it.
TEST_F(DecodeOutside, TheCpuLimitReachedIsSaid) {
    TempDir dir;
    const std::string path = dir.file("flat.j2k");
    codec_test::writeBytes(path, kittest::flatCodestream({8000, 8000, 3, 1, 6}));
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 0.5;
    limits.cpuNanosPerPixel = 0;
    limits.cpuNanosPerFileByte = 0;
    limits.wallFactor = 240;
    kitSetDecodeLimits(limits);
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, path, KIT_FORMAT_JPC));
    // 0.5 s, times what the sanitizers cost in their build.
    const KitDecodeLimitsInForce inForce(limits, std::filesystem::file_size(path), KIT_FORMAT_JPC);
    EXPECT_EQ(image.GetLastError(), kitDecodeTimeWords(inForce.cpuSeconds()));
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_STREQ(image.GetLastError(), "decoding took longer than 0.5 s");
#endif
}

// A progressive picture of 300 scans, each an empty pass over 8000 x 8000 pixels, alone and in
// a TIFF strip: the helper refuses it for its scans' work, in the reader's words, at the 80th
// scan, long before any limit of the helper's.
TEST_F(DecodeOutside, ScansOfTooMuchWorkAreRefusedInTheReadersWords) {
    TempDir dir;
    const std::vector<uint8_t> jpeg = kittest::flatProgressiveJpeg(8000, 8000, 299);
    const struct {
        const char* name;
        uint32_t format;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"scans.jpg", KIT_FORMAT_JPG, jpeg, "JPEG: too much decoding work: by scan 80 "},
        {"scans.tif", KIT_FORMAT_TIF, kittest::tiffOfJpegStrip(jpeg, 8000, 8000),
         "TIFF: the JPEG data of strip 1: too much decoding work: by scan 80 "},
    };
    for (const auto& c : cases) {
        codec_test::writeBytes(dir.file(c.name), c.bytes);
        KitImage image;
        EXPECT_FALSE(kitDecodeOutside(image, dir.file(c.name), c.format)) << c.name;
        EXPECT_THAT(image.GetLastError(), StartsWith(c.text)) << c.name;
    }
}

std::string smallPng(const TempDir& dir) {
    const std::string path = dir.file("small.png");
    EXPECT_TRUE(savePattern(path, KIT_FORMAT_PNG, 23, 11, 8));
    return path;
}

// A helper that crashes, hands back no result or cannot be started: said, and nothing more.
TEST_F(DecodeOutside, AHelperGoneWrongIsSaid) {
    TempDir dir;
    FakeHelpers fake;
    const struct {
        std::string helper;
        std::string words;
    } cases[] = {
        {fake("crash"), "the decoder failed (signal 11)"},
        {fake("garbage"), "the decoder handed back no well-formed result"},
        {fake("bloated"), "the decoder handed back no well-formed result"},
        {fake.file("missing"),
         "cannot start the decoder " + fake.file("missing") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        kitSetDecodeHelper(c.helper);
        KitImage image;
        EXPECT_FALSE(kitDecodeOutside(image, smallPng(dir), KIT_FORMAT_PNG));
        EXPECT_EQ(image.GetLastError(), c.words);
        EXPECT_FALSE(image.IsValid());
    }
}

TEST_F(DecodeOutside, EscapeFromAnotherThreadKillsTheHelper) {
    TempDir dir;
    FakeHelpers fake;
    kitSetDecodeHelper(fake("sleep"));
    KitImage image;
    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([&image] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        image.SetEscape(1);
    });
    EXPECT_FALSE(kitDecodeOutside(image, smallPng(dir), KIT_FORMAT_PNG));
    stopper.join();
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
    // The stand-in sleeps for ten minutes; the caller looks at the escape value every 50 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a helper was left unreaped";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(DecodeOutside, AnEscapeSetBeforehandStartsNothing) {
    TempDir dir;
    KitImage image;
    image.SetEscape(1);
    EXPECT_FALSE(kitDecodeOutside(image, smallPng(dir), KIT_FORMAT_PNG));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
}

// The progress of the decode shows on the caller's image while the helper runs. The paced
// stand-in decodes through the helper's own serve code and stops halfway through the rows
// until the caller's image shows a share between the start and the end: a share that never
// reaches the caller leaves it waiting until the wall clock's stall limit ends it.
TEST_F(DecodeOutside, TheHelpersProgressShows) {
    TempDir dir;
    const std::string path = dir.file("progress.tif");
    ASSERT_TRUE(kittest::writeWideRgbTiff(path, 40, 64));
    kittest::PacedHelper paced(dir.path().string());
    ASSERT_TRUE(paced.ready());
    kitSetDecodeHelper(paced.program());
    KitImage image;
    std::atomic<bool> running{true};
    std::set<int> seen;
    std::thread watcher([&] {
        while (running) {
            const int percent = image.GetProgress();
            seen.insert(percent);
            if (percent > 0 && percent < 100) {
                paced.release();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool read = kitDecodeOutside(image, path, KIT_FORMAT_TIF);
    running = false;
    watcher.join();
    ASSERT_TRUE(read) << image.GetLastError();
    EXPECT_EQ(image.GetProgress(), 100);
    EXPECT_EQ(image.GetHeight(), 64u);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }))
        << "no progress between the start and the end: " << testing::PrintToString(seen);
}

// Each open descriptor and what it is.
std::set<std::string> openDescriptors() {
    std::set<std::string> list;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        list.insert(entry.path().filename().string() + " " +
                    std::filesystem::read_symlink(entry.path(), error).string());
    }
    return list;
}

// The helper gets /dev/null on 0, a pipe of its own on 1 and 2 (no terminal), the file on 3, the
// shared memory on 4 and the status pipe on 5, and nothing else; the caller keeps none of them,
// whatever the helper did.
TEST_F(DecodeOutside, NoDescriptorLeaksEitherWay) {
    TempDir dir;
    FakeHelpers fake;
    const std::string png = smallPng(dir);
    const std::set<std::string> before = openDescriptors();
    kitSetDecodeHelper(fake("fds"));
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, png, KIT_FORMAT_PNG));
    std::map<int, std::string> given;
    const std::vector<uint8_t> text = kittest::readFile(fake.file("fds.txt"));
    std::istringstream listing(std::string(text.begin(), text.end()));
    for (std::string line; std::getline(listing, line);) {
        given[std::stoi(line)] = line.substr(line.find(' ') + 1);
    }
    ASSERT_EQ(given.size(), 6u) << "descriptors the helper got: " << testing::PrintToString(given);
    EXPECT_EQ(given[0], "/dev/null");
    EXPECT_THAT(given[1], StartsWith("pipe:"));
    EXPECT_EQ(given[2], given[1]);
    EXPECT_NE(given[2], given[5]);
    EXPECT_EQ(given[3], png);
    EXPECT_THAT(given[4], StartsWith("/memfd:kit-decode"));
    EXPECT_THAT(given[5], StartsWith("pipe:"));
    for (const char* helper : {"crash", "sleep"}) {
        kitSetDecodeHelper(fake(helper));
        KitImage other;
        std::thread stopper([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            other.SetEscape(1);
        });
        EXPECT_FALSE(kitDecodeOutside(other, png, KIT_FORMAT_PNG));
        stopper.join();
    }
    kitSetDecodeHelper("");
    KitImage good;
    ASSERT_TRUE(kitDecodeOutside(good, png, KIT_FORMAT_PNG)) << good.GetLastError();
    EXPECT_FALSE(kitDecodeOutside(good, dir.file("missing.png"), KIT_FORMAT_PNG));
    EXPECT_EQ(openDescriptors(), before);
}

// What the helper writes to its standard output and error (a sanitizer's report) comes out on
// the caller's standard error, each line marked as the helper's, its terminal escape sequences
// made harmless, a flood of it up to 1 MB in whole lines and then a count of the rest, and the
// decode goes on.
TEST_F(DecodeOutside, TheHelpersWordsComeOutOnTheCallersStandardError) {
    TempDir dir;
    FakeHelpers fake;
    const std::string png = smallPng(dir);
    kitSetDecodeHelper(fake("chatty"));
    KitImage outside;
    testing::internal::CaptureStderr();
    const bool decoded = kitDecodeOutside(outside, png, KIT_FORMAT_PNG);
    const std::string words = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(decoded) << outside.GetLastError();
    // What the stand-in writes: its lines, then 2 MB without a line's end, which comes out in
    // pieces of the longest line.
    const std::string mark = "kit-decode[helper]: ";
    const std::string lines = mark + "chatty stand-in: a word on standard error\n" + mark +
                              "?]52;c;Y2xpcGJvYXJk??[6n?P$q??\n";
    const std::size_t longest = HelperOutputRelay::kLongestLine;
    const std::string piece = mark + std::string(longest, '.') + "\n";
    const std::size_t pieces = (HelperOutputRelay::kMostBytes - lines.size()) / piece.size();
    const std::string dropped = "kit-decode: " +
                                std::to_string((std::size_t{2} << 20) - pieces * longest) +
                                " more bytes dropped\n";
    EXPECT_EQ(words.substr(0, lines.size()), lines);
    EXPECT_EQ(words.size(), lines.size() + pieces * piece.size() + dropped.size());
    EXPECT_EQ(words.substr(lines.size(), piece.size()), piece);
    EXPECT_EQ(words.substr(std::min(words.size() - dropped.size(), words.size())), dropped);
    std::string controls = "\x7f";
    for (char c = 1; c < 0x20; ++c) {
        controls += c == '\n' || c == '\t' ? '\x7f' : c;
    }
    EXPECT_EQ(words.find_first_of(controls), std::string::npos);
    EXPECT_EQ(words.find('\0'), std::string::npos);
}

// The decoded pixels are the helper's shared memory, kept as they are: they can be changed
// and copied like any picture's, and go when the image goes.
TEST_F(DecodeOutside, TheMappedPixelsBehaveAsAnyPicture) {
    TempDir dir;
    const std::string path = dir.file("large.png");
    ASSERT_TRUE(savePattern(path, KIT_FORMAT_PNG, 1500, 1200, 24));
    KitImage image;
    ASSERT_TRUE(kitDecodeOutside(image, path, KIT_FORMAT_PNG)) << image.GetLastError();
    KitImage copy(image);
    ASSERT_TRUE(image.Negative());
    ASSERT_TRUE(image.Negative());
    EXPECT_EQ(codec_test::maxDifference(image, copy), 0);
    ASSERT_TRUE(image.Crop(10, 10, 200, 100));
    EXPECT_EQ(image.GetWidth(), 190u);
    image.Destroy();
    EXPECT_FALSE(image.IsValid());
}

// CPU time of this process's children that have ended, and of theirs.
double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// kit-decode FILE [FRAME]: one line, for scripts.
std::string runProgram(const std::vector<std::string>& args, int& status) {
    std::vector<std::string> command = {KIT_DECODE_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    std::string output;
    status = codec_test::runCommand(command, output);
    return output;
}

// A JPEG-2000 main header of 65535 tiles of one pixel and 64 components, without data: 271
// bytes over which openjpeg's header reader alone may spend gigabytes.
std::vector<uint8_t> jpeg2000HeaderOfManyTiles() {
    std::vector<uint8_t> b = {0xFF, 0x4F, 0xFF, 0x51};
    auto put16 = [&b](uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); };
    auto put32 = [&](uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
    const uint32_t components = 64;
    put16(38 + 3 * components);
    put16(0);                                    // capabilities
    put32(65535), put32(1), put32(0), put32(0);  // picture size and offset
    put32(1), put32(1), put32(0), put32(0);      // tile size and offset
    put16(components);
    for (uint32_t c = 0; c < components; ++c) {
        b.insert(b.end(), {7, 1, 1});  // 8 bits unsigned, no subsampling
    }
    b.insert(b.end(), {0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 1});  // COD, 5 levels
    b.insert(b.end(), {0xFF, 0x5C, 0, 19, 0x40});  // QCD: no quantization, 16 sub-bands
    b.insert(b.end(), 16, 0x40);
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

TEST_F(DecodeOutside, TheProgramPrintsOneLine) {
    TempDir dir;
    int status = -1;
    EXPECT_EQ(runProgram({smallPng(dir)}, status), "ok 23 11 8 1\n");
    EXPECT_EQ(status, 0);
    const std::string gif = dir.file("frames.gif");
    ASSERT_TRUE(saveGifFrames(gif));
    EXPECT_EQ(runProgram({gif, "2"}, status), "ok 46 30 8 3\n");
    EXPECT_EQ(status, 0);
    EXPECT_THAT(runProgram({gif, "3"}, status), StartsWith("refused: "));
    EXPECT_EQ(status, 1);
    // The format is the one the extension names, so the decoder's own reason shows, as an
    // in-process read of that format gives it, not that no format took the file.
    const std::string cut = dir.file("cut.png");
    std::vector<uint8_t> png = kittest::readFile(smallPng(dir));
    png.resize(png.size() / 2);
    codec_test::writeBytes(cut, png);
    KitImage inside;
    ASSERT_FALSE(inside.Load(cut.c_str(), KIT_FORMAT_PNG));
    EXPECT_EQ(runProgram({cut}, status), "refused: " + std::string(inside.GetLastError()) + "\n");
    EXPECT_EQ(status, 1);
    // The header alone costs openjpeg gigabytes and seconds: the helper's limits end it, or the
    // reader's own checks refuse it; either way the program says so in its one line, in far less
    // CPU time than an in-process decode spends on it (over 50 s).
    const std::string tiles = dir.file("tiles.j2k");
    codec_test::writeBytes(tiles, jpeg2000HeaderOfManyTiles());
    const double cpuBefore = childrenCpuSeconds();
    const std::string line = runProgram({tiles}, status);
    EXPECT_LT(childrenCpuSeconds() - cpuBefore, 25.0);
    EXPECT_THAT(line, StartsWith("refused: ")) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(status, 1);
}

}  // namespace
