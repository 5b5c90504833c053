// A decoder taken over by its file cannot lift the limits its caller set: the caller ends it at
// the CPU limit across all its threads whatever it does with its signals, and when it has more
// threads than the bound; a decoder that hangs ends at the stall limit however the progress
// reporter runs; the helper gets none of its caller's environment but what decoding reads; and
// its words come out marked as its own, without a terminal control. The stand-in
// (tests/programs/taken_over_decode_helper.cpp) decodes through the helper's own serve code
// and confinement, and turns once its decoder has announced the picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/decode/KitDecodeRoot.h"
#include "platform/kit/tests/support/KitChildProcesses.h"
#include "platform/kit/tests/support/KitFakeHelpers.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::TempDir;
using kittest::FakeHelpers;
using kittest::Lacking;

namespace {

class DecodeCallerLimits : public testing::Test {
  protected:
    void TearDown() override {
        kitSetDecodeLimits(KitDecodeLimits());
        kitSetDecodeHelper("");
    }
};

// What the stand-in wrote to its report.
std::string reportOf(const std::string& path) {
    const std::vector<uint8_t> bytes = codec_test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A small PNG in `folder`, which `kittest::TempDir`'s user and nobody may both read.
std::string smallPng(const std::string& folder) {
    const std::string path = folder + "/small.png";
    KitImage picture;
    codec_test::fillPattern(picture, 23, 11, 24, false);
    EXPECT_TRUE(picture.Save(path.c_str(), KIT_FORMAT_PNG)) << picture.GetLastError();
    ::chmod(path.c_str(), 0644);
    return path;
}

// Limits under which only the limit a case is about ends the stand-in: the others lie far off,
// and the wall clock's backstop, 30 s, only keeps a failing case from hanging.
KitDecodeLimits limitsFarOff() {
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 1000;
    limits.cpuNanosPerFileByte = 0;
    limits.stallSeconds = 1000;
    limits.wallFloorSeconds = 30;
    limits.wallFactor = 0;
    return limits;
}

// The stand-in `behaviour` among `fake` decodes the small PNG under `limits`: the caller's last
// error, or "decoded".
std::string decodeWith(const FakeHelpers& fake, const std::string& behaviour,
                       const KitDecodeLimits& limits) {
    kitSetDecodeLimits(limits);
    kitSetDecodeHelper(fake(behaviour));
    KitImage image;
    const bool decoded = kitDecodeOutside(image, smallPng(fake.file("")), KIT_FORMAT_PNG);
    kitSetDecodeHelper("");
    kitSetDecodeLimits(KitDecodeLimits());
    return decoded ? "decoded" : image.GetLastError();
}

// Each case as root and, where this runs as root, as nobody: what the caller said.
std::vector<std::pair<std::string, std::string>> asRootAndNobody(
    const std::function<std::string(const std::string& standIn)>& work) {
    std::vector<std::pair<std::string, std::string>> said = {
        {"as user " + std::to_string(::geteuid()), work(KIT_TAKEN_OVER_DECODE_HELPER)}};
    if (::geteuid() == 0) {
        const kittest::CopyNobodyCanRun copy(KIT_TAKEN_OVER_DECODE_HELPER);
        said.push_back({"as nobody", copy.path().empty() ? "no stand-in nobody can run"
                                                         : kittest::wordsAsNobody(
                                                               [&] { return work(copy.path()); })});
    }
    return said;
}

// The CPU limit in force for the small PNG under `limits`.
double cpuLimitOfSmallPng(const KitDecodeLimits& limits, const std::string& png) {
    KitDecodeLimitsInForce inForce(limits, std::filesystem::file_size(png), KIT_FORMAT_PNG);
    inForce.notePicture(23, 11, 24);
    return inForce.cpuSeconds();
}

// A decoder that ignores SIGXCPU (the helper's CPU-time timer and the kernel's soft limit send
// it) and spins is ended by its caller at the CPU limit, across all its threads, in the CPU
// limit's words: on four threads at once, and on one short-lived thread after another, whose
// time counts though none of them is alive. The limit's per-pixel term puts the kernel's hard
// limit (the largest picture's time) out of reach, and 30 s of wall clock end it otherwise.
TEST_F(DecodeCallerLimits, AHelperThatIgnoresItsCpuLimitIsEndedThere) {
    KitDecodeLimits limits = limitsFarOff();
    limits.cpuBaseSeconds = 0.5;
    limits.cpuNanosPerPixel = 10'000;
    for (const std::string behaviour : {"spinner", "relay"}) {
        for (const auto& [who, said] : asRootAndNobody([&](const std::string& standIn) {
                 FakeHelpers fake(standIn);
                 const std::string expected =
                     kitDecodeTimeWords(cpuLimitOfSmallPng(limits, smallPng(fake.file(""))));
                 const std::string error = decodeWith(fake, behaviour, limits);
                 return error == expected ? std::string()
                                          : error + " (expected: " + expected + ")";
             })) {
            EXPECT_EQ(said, "") << behaviour << ", " << who;
        }
    }
}

// A decoder that starts threads beyond the bound: where the helper has a user namespace of its
// own, the kernel refuses the thread beyond kitDecodeMostThreads and the decode goes on to its
// end; on a kernel made to lack user namespaces, where the helper has no bound of its own, its
// caller ends it above kitDecodeCallerThreadBound, in words that count among the limits.
TEST_F(DecodeCallerLimits, AHelperWithMoreThreadsThanTheBoundIsEnded) {
    const std::string words = kitDecodeThreadWords(kitDecodeCallerThreadBound());
    EXPECT_TRUE(kitDecodeEndedAtLimit(words));
    const bool offered = kitNamespacesOffered(KIT_DECODE_PROGRAM).value_or(false);
    for (const Lacking lacking : {Lacking::Nothing, Lacking::Namespaces}) {
        const bool ownBound = offered && lacking == Lacking::Nothing;
        const std::string said = kittest::inChild([&]() -> std::string {
            if (!kittest::makeTheKernelLack(lacking)) {
                return "no filter";
            }
            std::string unexpected;
            for (const auto& [who, said] : asRootAndNobody([&](const std::string& standIn) {
                     FakeHelpers fake(standIn);
                     const std::string error = decodeWith(fake, "swarm", limitsFarOff());
                     const std::string report = reportOf(fake.file("report.txt"));
                     int started = 0;
                     std::sscanf(report.c_str(), "started %d", &started);
                     const bool asExpected =
                         ownBound ? error == "decoded" &&
                                        report.find("refused") != std::string::npos &&
                                        started < kitDecodeMostThreads()
                                  : error == words;
                     return asExpected ? std::string()
                                       : error + " after " + report + " (expected: " +
                                             (ownBound ? "refused within the helper's bound"
                                                       : words) +
                                             ")";
                 })) {
                unexpected += said.empty() ? "" : who + ": " + said + "\n";
            }
            return unexpected;
        });
        EXPECT_EQ(said, "") << kittest::wordsFor(lacking);
    }
}

// A TIFF whose Orientation tag turns it a quarter: the kit turns it on all the worker threads
// of the process that reads it.
std::string quarterTurnedTiff(const TempDir& dir, uint32_t width, uint32_t height) {
    const std::string path = dir.file("turned.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
    std::vector<uint8_t> row(width * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < row.size(); ++i) {
            row[i] = uint8_t(i * 7 + y * 13);
        }
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    return path;
}

// The bound leaves room for what decoding starts: a picture turned on every worker thread of
// the helper is read through it as in this process.
TEST_F(DecodeCallerLimits, APictureTurnedOnEveryWorkerIsReadWithinTheBound) {
    TempDir dir;
    const std::string path = quarterTurnedTiff(dir, 640, 480);
    KitImage outside;
    ASSERT_TRUE(kitDecodeOutside(outside, path, KIT_FORMAT_TIF)) << outside.GetLastError();
    KitImage inside;
    ASSERT_TRUE(inside.Load(path.c_str(), KIT_FORMAT_TIF)) << inside.GetLastError();
    ASSERT_EQ(outside.GetWidth(), 480u);
    ASSERT_EQ(outside.GetSize(), inside.GetSize());
    EXPECT_EQ(std::memcmp(outside.GetBits(0), inside.GetBits(0), inside.GetSize()), 0);
}

// A decoder that hangs (sleeps on a lock no one lets go) ends at the stall limit, in its words,
// though the serve code's progress reporter spends CPU time all the while: the reporter's time
// is not the decoder's progress.
TEST_F(DecodeCallerLimits, AHungDecoderEndsAtTheStallLimitWhateverTheReporterSpends) {
    KitDecodeLimits limits = limitsFarOff();
    limits.stallSeconds = 0.5;
    FakeHelpers fake(KIT_TAKEN_OVER_DECODE_HELPER);
    EXPECT_EQ(decodeWith(fake, "hung", limits), kitDecodeStallWords(0.5));
}

// A helper whose start takes longer than the stall limit, its one thread busy all the while,
// is not taken for a hung decoder: until the decoder's thread starts, the main thread's work
// is the decode's.
TEST_F(DecodeCallerLimits, AHelperBusyStartingIsNotTakenForAHungDecoder) {
    KitDecodeLimits limits = limitsFarOff();
    limits.stallSeconds = 0.5;
    FakeHelpers fake(KIT_TAKEN_OVER_DECODE_HELPER);
    EXPECT_EQ(decodeWith(fake, "slowstart", limits), "decoded");
}

// Sets a variable of this process's environment while it lives, and puts back what was there.
class SetVariable {
  public:
    SetVariable(const char* name, const char* value) : name_(name) {
        if (const char* before = std::getenv(name)) {
            before_ = before;
            had_ = true;
        }
        ::setenv(name, value, 1);
    }
    ~SetVariable() {
        if (had_) {
            ::setenv(name_, before_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string before_;
    bool had_ = false;
};

// The variables of a report of the environment that are not what decoding reads (the locale,
// FreeType's properties, the worker count, the sanitizers' options), or that lack LC_CTYPE.
std::string unexpectedVariables(const std::string& report) {
    std::istringstream lines(report);
    std::string unexpected;
    bool locale = false;
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find('='));
        locale = locale || name == "LC_CTYPE";
        const bool read = name == "LANG" || name == "LC_ALL" || name == "LC_CTYPE" ||
                          name == "FREETYPE_PROPERTIES" || name == "SUITE_THREADS" ||
                          name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS";
        unexpected += read ? "" : line + "\n";
    }
    return unexpected + (locale ? "" : "no LC_CTYPE\n");
}

// The helper gets what decoding reads of its caller's environment (the locale here) and
// nothing else: neither a library to preload (a path that does not exist, which the loader
// only names on standard error) nor a token of the caller's; so does the helper started to try
// whether the kernel makes it namespaces.
TEST_F(DecodeCallerLimits, TheHelperGetsOnlyTheVariablesDecodingReads) {
    const SetVariable preload("LD_PRELOAD", "/nonexistent/libkit-decode-preloaded.so");
    const SetVariable token("KIT_DECODE_CALLERS_TOKEN", "a token for the caller alone");
    const SetVariable locale("LC_CTYPE", "C.UTF-8");
    FakeHelpers fake(KIT_TAKEN_OVER_DECODE_HELPER);
    testing::internal::CaptureStderr();
    const std::string error = decodeWith(fake, "environ", KitDecodeLimits());
    const std::string words = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "decoded");
    EXPECT_EQ(unexpectedVariables(reportOf(fake.file("report.txt"))), "");
    EXPECT_EQ(words.find("libkit-decode-preloaded"), std::string::npos) << words;
    std::filesystem::remove(fake.file("report.txt"));
    // The link decodeWith made.
    EXPECT_EQ(kitNamespacesOffered(fake.file("environ")), std::optional<bool>(true));
    EXPECT_EQ(unexpectedVariables(reportOf(fake.file("report.txt"))), "") << "the try";
}

// The helper's words come out each line marked as its own, so that one in its caller's words
// ("kit-decode: ...") passes for nothing else; the C1 controls, raw and in their UTF-8 form,
// come out as '?'; a line the helper left without its end is ended.
TEST_F(DecodeCallerLimits, TheHelpersWordsAreMarkedAndCarryNoControl) {
    FakeHelpers fake(KIT_TAKEN_OVER_DECODE_HELPER);
    testing::internal::CaptureStderr();
    const std::string error = decodeWith(fake, "forger", KitDecodeLimits());
    const std::string words = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, "decoded");
    EXPECT_EQ(words,
              "kit-decode[helper]: kit-decode: 12 more bytes dropped\n"
              "kit-decode[helper]: CSI ?31m, OSC ?0;title?, NEL ?, DCS ? end\n"
              "kit-decode[helper]: a line without an end\n");
}

}  // namespace
