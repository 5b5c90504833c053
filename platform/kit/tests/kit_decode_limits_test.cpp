// The decode helper's limits judge the file, not the machine: ordinary pages are read when many
// are opened at once on few cores and in the sanitizer build; the memory limit counts the file
// a reader holds; the wall clock only ends a helper that makes no progress, or that runs far
// past its CPU time, and says so; the helpers wait their turn and a wait can be cancelled; a
// process that forks while other threads set the limits leaves its child free to decode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/decode/KitDecodeSpawn.h"
#include "platform/kit/decode/KitDecodeTurn.h"
#include "platform/kit/tests/support/KitBusyDrawings.h"
#include "platform/kit/tests/support/KitDecodeRuns.h"
#include "platform/kit/tests/support/KitHostileFiles.h"
#include "platform/kit/tests/support/KitOrdinaryPages.h"
#include "platform/kit/tests/support/KitPacedHelper.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/ForkedChild.h"

using codec_test::TempDir;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

class DecodeLimits : public testing::Test {
  protected:
    void TearDown() override {
        kitSetDecodeLimits(KitDecodeLimits());
        kitSetDecodeHelper("");
    }
};

// The picture through the helper equals the one read in this process.
void expectReadAsInProcess(const std::string& name, const std::string& path, uint32_t format) {
    KitImage outside;
    ASSERT_TRUE(kitDecodeOutside(outside, path, format)) << name << ": " << outside.GetLastError();
    KitImage inside;
    ASSERT_TRUE(inside.Load(path.c_str(), format)) << name << ": " << inside.GetLastError();
    ASSERT_EQ(outside.GetWidth(), inside.GetWidth()) << name;
    ASSERT_EQ(outside.GetHeight(), inside.GetHeight()) << name;
    ASSERT_EQ(outside.GetSize(), inside.GetSize()) << name;
    EXPECT_EQ(std::memcmp(outside.GetBits(0), inside.GetBits(0), inside.GetSize()), 0)
        << name << ": the pixels differ";
}

// Metafiles of about a second of drawing each: gradients and a letter.
std::vector<kittest::FileToDecode> secondOfDrawingEach(const TempDir& dir) {
    std::vector<kittest::FileToDecode> files;
    for (const kittest::BusyDrawing& d : kittest::busyDrawings()) {
        if (d.name == "wmf_four_rectangle_gradients_8x6_in" ||
            d.name == "wmf_two_radial_gradients_a4") {
            files.push_back({dir.file(d.name + ".wmf"), KIT_FORMAT_WMF});
            codec_test::writeBytes(files.back().path, d.bytes);
        }
    }
    files.push_back({dir.file("letter.wmf"), KIT_FORMAT_WMF});
    codec_test::writeBytes(files.back().path, kittest::wmfA4Letter(60));
    return files;
}

// Sixteen pictures opened at once on two cores: each gets its share of them in turn, and none
// is refused for the time the others took.
TEST_F(DecodeLimits, SixteenOrdinaryPagesAtOnceOnTwoCoresAreAllRead) {
    TempDir dir;
    const std::vector<kittest::FileToDecode> files = secondOfDrawingEach(dir);
    ASSERT_EQ(files.size(), 3u);
    const kittest::PinnedToCores pinned(2);
    const std::vector<std::string> failures = kittest::decodeAllAtOnce(files, 16);
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
}

// Busy but ordinary metafiles and a letter are read through the helper as in this process, in
// the sanitizer build too, whose decoders run several times slower.
TEST_F(DecodeLimits, BusyMetafilesAndALetterAreReadAsInProcess) {
    TempDir dir;
    for (const kittest::BusyDrawing& d : kittest::busyDrawings()) {
        const std::string path = dir.file(d.name + ".wmf");
        codec_test::writeBytes(path, d.bytes);
        expectReadAsInProcess(d.name, path, KIT_FORMAT_WMF);
    }
    const std::string letter = dir.file("letter.wmf");
    codec_test::writeBytes(letter, kittest::wmfA4Letter(60));
    expectReadAsInProcess("letter", letter, KIT_FORMAT_WMF);
}

// A print driver's page: an 800 x 600 frame that holds a 104 MB photo. Its picture is small;
// what its reader holds, the file and the photo, is not.
TEST_F(DecodeLimits, AMetafileHoldingAScannedPageIsRead) {
    TempDir dir;
    const std::string path = dir.file("scanned_page.emf");
    codec_test::writeBytes(path, kittest::emfPhotoPage(800, 600, 4960, 7016));
    ASSERT_GT(std::filesystem::file_size(path), uint64_t{104'000'000});
    expectReadAsInProcess("scanned page", path, KIT_FORMAT_WMF);
}

// The memory limit is the picture's share plus the base, plus the file's bytes for the readers
// that hold the whole file (not those that read what their header announces); the wall clock
// allows a minute at least, and ten times the CPU time.
TEST_F(DecodeLimits, TheLimitsCountTheFileAReaderHoldsAndTheWallClockIsABackstop) {
    const KitDecodeLimits limits;
    const uint64_t file = uint64_t{100} << 20;
    const uint64_t picture = 800 * 600 * 3;
    for (const uint32_t format :
         {uint32_t(KIT_FORMAT_WMF), uint32_t(KIT_FORMAT_ICO), uint32_t(KIT_FORMAT_UNKNOWN),
          uint32_t(KIT_FORMAT_PNG), uint32_t(KIT_FORMAT_PNM), uint32_t(KIT_FORMAT_TGA),
          uint32_t(KIT_FORMAT_PCX), uint32_t(KIT_FORMAT_RAS)}) {
        SCOPED_TRACE(format);
        KitDecodeLimitsInForce inForce(limits, file, format);
        inForce.notePicture(800, 600, 24);
        const bool holds = format == KIT_FORMAT_WMF || format == KIT_FORMAT_ICO ||
                           format == KIT_FORMAT_UNKNOWN;
        EXPECT_EQ(kitDecodeReaderHoldsFile(format), holds);
        EXPECT_EQ(inForce.memoryBytes(), 8 * picture + (uint64_t{256} << 20) + (holds ? file : 0));
        EXPECT_GE(inForce.wallSeconds(), 60.0);
        EXPECT_GE(inForce.wallSeconds(), 10 * inForce.cpuSeconds());
        EXPECT_GE(inForce.stallSeconds(), 10.0);
    }
}

// Links to the stand-in helper under the names that choose what it does.
std::string fakeHelper(const TempDir& dir, const std::string& name) {
    const std::string link = dir.file(name);
    std::filesystem::create_symlink(KIT_FAKE_DECODE_HELPER, link);
    return link;
}

std::string smallPatternPng(const TempDir& dir) {
    const std::string path = dir.file("small.png");
    KitImage image;
    codec_test::fillPattern(image, 23, 11, 24, false);
    EXPECT_TRUE(image.Save(path.c_str(), KIT_FORMAT_PNG));
    return path;
}

// A helper that waits on nothing but time is ended for making no progress, in the wall clock's
// words, not the CPU limit's.
TEST_F(DecodeLimits, AHelperWhoseCpuTimeStandsStillIsEndedInTheWallClocksWords) {
    TempDir dir;
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 1000;
    limits.stallSeconds = 0.5;
    kitSetDecodeLimits(limits);
    kitSetDecodeHelper(fakeHelper(dir, "sleep"));
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, smallPatternPng(dir), KIT_FORMAT_PNG));
    EXPECT_STREQ(image.GetLastError(), "decoding made no progress for 0.5 s of wall-clock time");
    EXPECT_TRUE(kitDecodeEndedAtLimit(image.GetLastError()));
}

// A helper that runs past the backstop (here 0.3 s, far below its CPU time and its stall
// limit) is ended in the wall clock's words. The paced stand-in decodes and stops before the
// picture's decode until it is ended: it runs past the backstop however fast the machine.
TEST_F(DecodeLimits, TheWallClocksBackstopIsSaidAsSuch) {
    TempDir dir;
    const std::string path = dir.file("flat.j2k");
    codec_test::writeBytes(path, kittest::flatCodestream({64, 64, 3, 1, 6}));
    kittest::PacedHelper paced(dir.path().string());
    ASSERT_TRUE(paced.ready());
    kitSetDecodeHelper(paced.program());
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 1000;
    limits.cpuNanosPerPixel = 0;
    limits.cpuNanosPerFileByte = 0;
    limits.wallFactor = 0.0003;
    limits.wallFloorSeconds = 0;
    limits.stallSeconds = 1000;
    kitSetDecodeLimits(limits);
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, path, KIT_FORMAT_JPC));
    EXPECT_THAT(image.GetLastError(), StartsWith("decoding ran past its wall-clock limit of "));
    EXPECT_THAT(image.GetLastError(), Not(HasSubstr("took longer")));
    EXPECT_TRUE(kitDecodeEndedAtLimit(image.GetLastError()));
}

// A shell running `script`, killed and reaped when it goes.
class Shell {
  public:
    explicit Shell(const char* script) {
        char* const argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                              const_cast<char*>(script), nullptr};
        EXPECT_EQ(::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    }
    ~Shell() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// Whether kitProcessHeldByMachine(pid) gives `held` within a minute: a process just started
// may not have reached its loop or its sleep yet.
bool comesToBeHeld(pid_t pid, bool held) {
    for (int look = 0; look < 6000; ++look) {
        if (kitProcessHeldByMachine(pid) == held)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A process that computes or waits for a core is held up by the machine, so the stall watch
// lets it be however long a busy machine keeps it waiting; one that sleeps or is stopped is not.
TEST(DecodeProgress, AProcessThatRunsOrWaitsForACoreIsHeldByTheMachine) {
    const Shell spinning("while :; do :; done");
    const Shell sleeping("exec sleep 600");
    EXPECT_TRUE(comesToBeHeld(spinning.pid(), true));
    EXPECT_TRUE(comesToBeHeld(sleeping.pid(), false));
    ASSERT_EQ(::kill(spinning.pid(), SIGSTOP), 0);
    EXPECT_TRUE(comesToBeHeld(spinning.pid(), false));
    EXPECT_FALSE(kitProcessHeldByMachine(-1));
}

std::vector<std::string> linesOf(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// On one core one helper runs at a time: a second decode waits without starting its helper,
// and its escape value ends the wait.
TEST_F(DecodeLimits, HelpersWaitTheirTurnAndAWaitCanBeCancelled) {
    TempDir dir;
    const kittest::PinnedToCores pinned(1);
    ASSERT_EQ(kitDecodesAtOnce(), 1);
    const std::string started = dir.file("started");
    const std::string helper = dir.file("sleeping-helper");
    {
        std::ofstream script(helper);
        // The file of started helpers lies beside the script, named from $0: no path is
        // written into the script, whatever the folder's name holds.
        script << "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/started\"\nexec sleep 600\n";
    }
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    KitDecodeLimits limits;
    limits.cpuBaseSeconds = 1000;
    limits.stallSeconds = 1000;
    kitSetDecodeLimits(limits);
    kitSetDecodeHelper(helper);
    const std::string png = smallPatternPng(dir);
    KitImage first, second;
    std::string firstError, secondError;
    std::thread running([&] {
        EXPECT_FALSE(kitDecodeOutside(first, png, KIT_FORMAT_PNG));
        firstError = first.GetLastError();
    });
    while (linesOf(started).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread waiting([&] {
        EXPECT_FALSE(kitDecodeOutside(second, png, KIT_FORMAT_PNG));
        secondError = second.GetLastError();
    });
    // The second decode waits for its turn, or (wrongly) starts its helper beside the first.
    for (int i = 0; i < 60000 && kitDecodesWaitingForATurn() == 0 && linesOf(started).size() < 2;
         ++i)  // a hang guard: ten minutes
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(kitDecodesWaitingForATurn(), 1);
    EXPECT_EQ(linesOf(started).size(), 1u) << "the second helper started beside the first";
    second.SetEscape(1);
    waiting.join();
    EXPECT_EQ(secondError, "Cancelled");
    EXPECT_EQ(linesOf(started).size(), 1u);
    EXPECT_EQ(kitDecodesWaitingForATurn(), 0);
    first.SetEscape(1);
    running.join();
    EXPECT_EQ(firstError, "Cancelled");
}

// Every hostile file ends within the helper's limits: refused as in process, in words, and
// never by a crash of the decoder; a file read in part in process is read in the helper too.
TEST_F(DecodeLimits, HostileFilesEndWithinTheHelpersLimits) {
    TempDir dir;
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        const std::string path = dir.file(f.name);
        codec_test::writeBytes(path, f.bytes);
        KitImage image;
        const bool decoded = kitDecodeOutside(image, path, f.format);
        EXPECT_EQ(decoded, !f.refused) << f.name << ": " << image.GetLastError();
        // The helper plans for the memory its limit holds, not the in-process budget: a file
        // refused in process for its estimate may be refused here for its damage instead.
        const std::string text = image.GetLastError();
        EXPECT_TRUE(decoded || !text.empty()) << f.name;
        EXPECT_EQ(text.find("the decoder failed"), std::string::npos) << f.name << ": " << text;
    }
}

// Threads read and set the decode limits and the helper while the main thread forks: each
// child finds the decode code's locks free and decodes. A child that hangs is killed at a
// deadline and fails the test.
TEST(DecodeLimitsFork, ChildrenForkedWhileOtherThreadsSetTheLimitsDecode) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    TempDir dir;
    const std::string png = smallPatternPng(dir);
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            while (!stop) {
                KitDecodeLimits limits = kitDecodeLimits();
                limits.cpuBaseSeconds = 2.0 + t;
                kitSetDecodeLimits(limits);
                kitSetDecodeHelper("");
                ++rounds;
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            KitImage image;
            kitDecodeOutside(image, png, KIT_FORMAT_PNG);
        }
    });
    int forks = 0;
    for (; forks < 100; ++forks) {
        const long before = rounds;
        while (rounds < before + 3)
            std::this_thread::yield();  // fork in the midst of the others' work
        const int code = runInForkedChild(
            [&] {
                KitImage image;
                return kitDecodeOutside(image, png, KIT_FORMAT_PNG) && image.GetWidth() == 23 ? 0
                                                                                              : 1;
            },
            20);
        if (code != 0) {
            ADD_FAILURE() << "fork " << forks << ": the child "
                          << (code == -1 ? "hung" : "failed (" + std::to_string(code) + ")");
            break;
        }
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(forks, 100);
    kitSetDecodeLimits(KitDecodeLimits());
}

}  // namespace
