// What the decode helper hands back is the caller's alone: the helper cannot start anything
// that runs beside it or outlives it, a result in memory whose size can still change is
// refused, nothing left behind can change a picture once it is taken, and the shared memory
// counts against the helper's memory limit. The stand-in helpers that try are made by code
// (tests/programs/fake_decode_helper.cpp); those that decode run the helper's own serve code.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitFakeHelpers.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::fillPattern;
using codec_test::TempDir;
using kittest::FakeHelpers;

namespace {

class DecodeSeals : public testing::Test {
  protected:
    void TearDown() override {
        kitSetDecodeLimits(KitDecodeLimits());
        kitSetDecodeHelper("");
    }
};

// A PNG of `width` x `height` in colour.
std::string pngOf(const TempDir& dir, uint32_t width, uint32_t height) {
    const std::string path = dir.file("picture_" + std::to_string(width) + ".png");
    KitImage picture;
    fillPattern(picture, width, height, 24, false);
    EXPECT_TRUE(picture.Save(path.c_str(), KIT_FORMAT_PNG)) << picture.GetLastError();
    return path;
}

std::string textOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lets the process that the stand-in `name` left behind act on the shared memory, and waits
// (a minute at most) until it has: what it did, in its words.
std::string letLeftBehindAct(const FakeHelpers& fake, const std::string& name) {
    std::ofstream(fake.file(name + ".go")).put('\n');
    const std::string done = fake.file(name + ".done");
    for (int waited = 0; waited < 6000 && !std::filesystem::exists(done); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return textOf(done);
}

bool samePixels(const KitImage& a, const KitImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetSize() == b.GetSize() && std::memcmp(a.GetBits(0), b.GetBits(0), a.GetSize()) == 0;
}

// Once the helper has written its result, it tries every way out and into its caller: each is
// refused (as root too), and the decode goes on to its end, its own threads and its signals to
// itself included.
TEST_F(DecodeSeals, TheHelperCannotStartProcessesProgramsOrSockets) {
    TempDir dir;
    FakeHelpers fake;
    const std::string path = pngOf(dir, 300, 200);
    kitSetDecodeHelper(fake("probe"));
    KitImage outside;
    ASSERT_TRUE(kitDecodeOutside(outside, path, KIT_FORMAT_PNG)) << outside.GetLastError();
    KitImage inside;
    ASSERT_TRUE(inside.Load(path.c_str(), KIT_FORMAT_PNG));
    EXPECT_TRUE(samePixels(inside, outside));
    // How each try ends; "done" where the call was let through.
    const std::pair<const char*, std::string> tries[] = {
        {"fork", std::strerror(EPERM)},
        {"vfork", std::strerror(EPERM)},
        {"clone", std::strerror(EPERM)},
        {"clone3", std::strerror(ENOSYS)},
        {"posix_spawn", std::strerror(EPERM)},
        {"execve", std::strerror(EPERM)},
        {"execveat", std::strerror(EPERM)},
        {"socket", std::strerror(EPERM)},
        {"socketpair", std::strerror(EPERM)},
        {"connect", std::strerror(EPERM)},
        {"io_uring_setup", std::strerror(EPERM)},
        // The kernel's own check, which root passes while it holds its capabilities.
        {"caller's memory", std::strerror(EACCES)},
        {"ptrace", std::strerror(EPERM)},
        {"process_vm_readv", std::strerror(EPERM)},
        {"process_vm_writev", std::strerror(EPERM)},
        {"pidfd_open", std::strerror(EPERM)},
        {"kill caller", std::strerror(EPERM)},
        {"kill all", std::strerror(EPERM)},
        {"tgkill caller", std::strerror(EPERM)},
        {"tkill caller", std::strerror(EPERM)},
        {"setpgid", std::strerror(EPERM)},
        {"kill itself", "done"},
        {"kill its group", "done"},
        {"tgkill its thread", "done"},
        {"capabilities", "none"},
        {"thread", "ran"},
    };
    std::string expected;
    for (const auto& [call, how] : tries) {
        expected += std::string(call) + ": " + how + "\n";
    }
    EXPECT_EQ(textOf(fake.file("probe.txt")), expected);
}

// The helper sealed the memory against further seals, so that the caller cannot seal its size,
// and left behind a process that truncates it: the result is refused, and the caller is not
// killed by touching pixels that are gone (SIGBUS).
TEST_F(DecodeSeals, MemoryWhoseSizeCanStillChangeIsRefused) {
    TempDir dir;
    FakeHelpers fake;
    kitSetDecodeHelper(fake("sealed_truncator"));
    KitImage image;
    const bool read = kitDecodeOutside(image, pngOf(dir, 1500, 1200), KIT_FORMAT_PNG);
    EXPECT_EQ(letLeftBehindAct(fake, "sealed_truncator"), "truncated");
    uint64_t sum = 0;
    for (std::size_t i = 0; read && i < image.GetSize(); i += 4096) {
        sum += image.GetBits(0)[i];
    }
    EXPECT_FALSE(read) << "read, " << sum;
    EXPECT_STREQ(image.GetLastError(), "the decoder handed back no well-formed result");
}

// A process the helper left behind writes over all of the shared memory once the caller has
// taken the picture, through a writable mapping it kept or with pwrite: the picture stays as
// decoded, a large one made in the shared memory and a small one copied there alike.
TEST_F(DecodeSeals, NothingLeftBehindChangesAPictureTaken) {
    TempDir dir;
    const std::string large = pngOf(dir, 1500, 1200);
    const std::string small = pngOf(dir, 23, 11);
    for (const std::string helper : {"mapped_writer", "pwrite_writer"}) {
        for (const std::string& path : {large, small}) {
            SCOPED_TRACE(helper + " " + path);
            FakeHelpers fake;
            kitSetDecodeHelper(fake(helper));
            KitImage image;
            ASSERT_TRUE(kitDecodeOutside(image, path, KIT_FORMAT_PNG)) << image.GetLastError();
            const std::string did = letLeftBehindAct(fake, helper);
            if (helper == "mapped_writer") {
                EXPECT_EQ(did.rfind("wrote ", 0), 0u) << did;
            }
            KitImage inside;
            ASSERT_TRUE(inside.Load(path.c_str(), KIT_FORMAT_PNG));
            EXPECT_TRUE(samePixels(inside, image)) << "the picture changed after it was taken";
        }
    }
}

// A helper that moved out of the process group it was started in, into its caller's, where the
// kill of its group does not reach it, is still ended when the decode is cancelled, and the
// decode returns.
TEST_F(DecodeSeals, AHelperOutsideItsGroupIsStillEnded) {
    TempDir dir;
    FakeHelpers fake;
    kitSetDecodeHelper(fake("wanderer"));
    KitImage image;
    std::thread stopper([&image] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        image.SetEscape(1);
    });
    EXPECT_FALSE(kitDecodeOutside(image, pngOf(dir, 23, 11), KIT_FORMAT_PNG));
    stopper.join();
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
}

// A helper that fills the shared memory with gigabytes by pwrite, without mapping it, is
// stopped by the memory limit, in its words, long before the wall clock would end it.
TEST_F(DecodeSeals, SharedMemoryFilledWithoutMappingReachesTheMemoryLimit) {
    TempDir dir;
    FakeHelpers fake;
    KitDecodeLimits limits;
    limits.memoryCapBytes = uint64_t{256} << 20;
    kitSetDecodeLimits(limits);
    kitSetDecodeHelper(fake("hoard"));
    KitImage image;
    EXPECT_FALSE(kitDecodeOutside(image, pngOf(dir, 23, 11), KIT_FORMAT_PNG));
    EXPECT_STREQ(image.GetLastError(),
                 "decoding needs more than 256 MB, the most one picture may take here");
}

}  // namespace
