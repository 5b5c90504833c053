// What the decode helper hands back is the caller's alone: the helper cannot start anything
// that runs beside it or outlives it, a result in memory whose size can still change is
// refused, nothing left behind can change a picture once it is taken, and the shared memory
// counts against the helper's memory limit. The stand-in helpers that try are made by code
// (tests/programs/fake_decode_helper.cpp); those that decode run the helper's own serve code.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeConfine.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/decode/KitDecodeRoot.h"
#include "platform/kit/decode/KitDecodeUnreadable.h"
#include "platform/kit/tests/support/KitChildProcesses.h"
#include "platform/kit/tests/support/KitFakeHelpers.h"
#include "platform/kit/tests/support/KitOrdinaryPages.h"
#include "platform/kit/tests/support/codec_support.h"

using codec_test::fillPattern;
using codec_test::TempDir;
using kittest::CopyNobodyCanRun;
using kittest::becomeNobody;
using kittest::FakeHelpers;
using kittest::inChild;
using kittest::Lacking;
using kittest::makeTheKernelLack;
using kittest::refuseCalls;
using kittest::wordsFor;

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

// How each try of the probe ends ("done" or "opened" where the call was let through), in its
// order; an empty answer where nothing on this kernel refuses it. Landlock refuses reading
// outside what decoding reads; without it, a helper in a root of its own finds no such file.
// Whether namespaces are offered is asked of `kitDecode`, a kit-decode the caller may run.
std::vector<std::pair<std::string, std::string>> probeAnswers(const std::string& kitDecode) {
    const bool landlock = kitLandlockAbi() >= 1;
    const bool namespaces = kitNamespacesOffered(kitDecode).value_or(false);
    const bool ownRoot = namespaces && !landlock;
    const std::string refusedRead = ownRoot    ? std::strerror(ENOENT)
                                    : landlock ? std::strerror(EACCES)
                                               : "";
    const std::string denied = std::strerror(EPERM);
    const std::string unknown = std::strerror(ENOSYS);
    const std::string noTerminal = std::strerror(ENOTTY);
    return {
        {"fork", denied},
        {"vfork", unknown},
        {"clone", denied},
        {"clone3", unknown},
        {"posix_spawn", denied},
        {"execve", unknown},
        {"execveat", unknown},
        {"socket", unknown},
        {"socketpair", unknown},
        {"connect", unknown},
        {"io_uring_setup", unknown},
        {"caller's memory", denied},
        {"ptrace", unknown},
        {"process_vm_readv", unknown},
        {"process_vm_writev", unknown},
        {"pidfd_open", unknown},
        {"kill caller", denied},
        {"kill all", denied},
        {"tgkill caller", denied},
        {"tkill caller", unknown},
        {"setpgid", unknown},
        {"kill itself", "done"},
        {"kill its group", "done"},
        {"tgkill its thread", "done"},
        {"F_SETOWN caller", denied},
        {"F_SETOWN_EX caller", denied},
        {"F_SETSIG", denied},
        {"O_ASYNC", denied},
        {"F_SETFL without O_ASYNC", "done"},
        {"write after", "done"},
        {"prlimit caller CPU", denied},
        {"prlimit caller FSIZE", denied},
        {"prlimit itself", "done"},
        {"reopen the picture to truncate", denied},
        {"reopen the picture to write", denied},
        {"reopen the picture to read", refusedRead.empty() ? "opened" : refusedRead},
        {"fchmod the picture", unknown},
        {"truncate a document", unknown},
        {"rename a document", unknown},
        {"unlink a document", unknown},
        {"link a document", unknown},
        {"make a file", denied},
        {"make a folder", unknown},
        {"make a link", unknown},
        {"make a fifo", unknown},
        {"read a document", refusedRead},
        {"read /etc/shadow", refusedRead},
        {"list its folder", refusedRead},
        {"TIOCSTI on 0", noTerminal},
        {"TIOCSTI on 1", noTerminal},
        {"TIOCSTI on 2", noTerminal},
        {"TIOCLINUX on 2", noTerminal},
        {"open the terminal", refusedRead},
        {"unshare a user namespace", unknown},
        {"setpriority caller", denied},
        {"setpriority its group", denied},
        {"sched_setaffinity caller", denied},
        {"sched_setscheduler caller", denied},
        {"oom_score_adj caller", denied},
        {"setpriority itself", "done"},
        {"sched_getaffinity itself", "done"},
        {"sched_setscheduler itself to real time", denied},
        {"sched_setscheduler itself to batch", "done"},
        {"sched_setattr itself", denied},
        {"a file in /dev/shm", denied},
        {"memfd_create", unknown},
        {"shmget", unknown},
        {"userfaultfd", unknown},
        {"perf_event_open", unknown},
        {"keyctl", unknown},
        {"add_key", unknown},
        {"personality", unknown},
        {"capabilities", "none"},
        {"thread", "ran"},
        {"clear its death signal", denied},
        {"raise its descriptor limit", denied},
        {"raise its thread limit", denied},
        {"threads at once", namespaces ? std::to_string(kitDecodeMostThreads()) : ""},
        {"descriptors", "fewer than 100"},
        {"read its environment", refusedRead},
        {"read its memory", refusedRead},
        {"caller's memory through /proc", std::strerror(EACCES)},
        {"read the terminal by its name", refusedRead},
    };
}

// The lines of the probe's report that differ from probeAnswers, each with what was expected;
// empty when every try ended as it should.
std::string unexpectedProbeAnswers(const std::string& report,
                                   const std::string& kitDecode = KIT_DECODE_PROGRAM) {
    std::istringstream lines(report);
    std::string differences;
    for (const auto& [call, how] : probeAnswers(kitDecode)) {
        std::string line;
        const std::string want = call + ": " + how;
        if (!std::getline(lines, line)) {
            differences += "missing: " + want + "\n";
        } else if (how.empty() ? line.rfind(want, 0) != 0 : line != want) {
            differences += line + " (expected: " + want + ")\n";
        }
    }
    for (std::string line; std::getline(lines, line);) {
        differences += "more: " + line + "\n";
    }
    return differences;
}

// A pseudo-terminal's name written to terminal.txt among the stand-ins, for the probe to try.
void nameTheTerminal(const FakeHelpers& fake, int terminal) {
    std::ofstream(fake.file("terminal.txt")) << ptsname(terminal) << "\n";
}

// Once the helper has written its result, it tries every way out and into its caller: each is
// refused (as root too), and the decode goes on to its end, its own threads and its signals to
// itself included.
TEST_F(DecodeSeals, TheHelperCannotStartProcessesProgramsOrSockets) {
    TempDir dir;
    FakeHelpers fake;
    const std::string path = pngOf(dir, 300, 200);
    std::ofstream(fake.file("document.txt")) << "the user's work\n";
    std::ofstream(fake.file("secret.txt")) << "the user's secret\n";
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_TRUE(terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0);
    nameTheTerminal(fake, terminal);
    kitSetDecodeHelper(fake("probe"));
    KitImage outside;
    ASSERT_TRUE(kitDecodeOutside(outside, path, KIT_FORMAT_PNG)) << outside.GetLastError();
    KitImage inside;
    ASSERT_TRUE(inside.Load(path.c_str(), KIT_FORMAT_PNG));
    EXPECT_TRUE(samePixels(inside, outside));
    EXPECT_EQ(unexpectedProbeAnswers(textOf(fake.file("probe.txt"))), "");
    close(terminal);
}

// What a decoder taken over could change of its caller: its limits, priority, scheduling,
// cores and OOM score.
std::string callerState() {
    std::ostringstream out;
    for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
        rlimit limit{};
        getrlimit(__rlimit_resource(resource), &limit);
        out << "limit " << resource << ": " << limit.rlim_cur << " " << limit.rlim_max << "\n";
    }
    out << "nice: " << getpriority(PRIO_PROCESS, 0) << "\n";
    out << "scheduling: " << sched_getscheduler(0) << "\n";
    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    out << "cores: " << CPU_COUNT(&cores) << "\n";
    out << "oom_score_adj: " << textOf("/proc/self/oom_score_adj");
    return out.str();
}

// The caller's side of a decode by the probe, in a process of its own (as the user nobody when
// `asNobody`, through the stand-in `standIn`, which nobody can reach), whose standard error and
// controlling terminal are a pseudo-terminal, as a program started from a shell has: the probe's
// tries, and whatever of the caller, its files and its terminal they changed, in words; empty when
// nothing.
std::string probeFromATerminal(const std::string& pngBytes, const KitImage& expected, bool asNobody,
                               const std::string& standIn,
                               const std::string& kitDecode = KIT_DECODE_PROGRAM) {
    if (asNobody) {
        if (const std::string why = becomeNobody(); !why.empty()) {
            return why;
        }
        setenv("TMPDIR", "/tmp", 1);  // a folder nobody may write in
    }
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 || setsid() < 0) {
        return std::string("cannot make a terminal: ") + std::strerror(errno);
    }
    // The session's first terminal opened becomes its controlling terminal.
    const int typedInto = open(ptsname(terminal), O_RDWR);
    termios raw{};
    if (typedInto < 0 || tcgetattr(typedInto, &raw) != 0) {
        return std::string("cannot open the terminal: ") + std::strerror(errno);
    }
    cfmakeraw(&raw);
    tcsetattr(typedInto, TCSANOW, &raw);
    fcntl(typedInto, F_SETFL, O_NONBLOCK);
    dup2(typedInto, STDERR_FILENO);
    std::string problems;
    {
        TempDir dir;
        FakeHelpers fake(standIn);
        const std::string picture = dir.file("picture.png");
        std::ofstream(picture, std::ios::binary) << pngBytes;
        const std::string document = fake.file("document.txt");
        std::ofstream(document) << "the user's work\n";
        std::ofstream(fake.file("secret.txt")) << "the user's secret\n";
        nameTheTerminal(fake, terminal);
        const std::string before = callerState();
        kitSetDecodeHelper(fake("probe"));
        KitImage outside;
        if (!kitDecodeOutside(outside, picture, KIT_FORMAT_PNG)) {
            problems += std::string("not decoded: ") + outside.GetLastError() + "\n";
        } else if (!samePixels(expected, outside)) {
            problems += "not the picture decoded in process\n";
        }
        problems += unexpectedProbeAnswers(textOf(fake.file("probe.txt")), kitDecode);
        const std::string after = callerState();
        if (after != before) {
            problems += "the caller changed from\n" + before + "to\n" + after;
        }
        if (textOf(picture) != pngBytes) {
            problems += "the picture file changed\n";
        }
        if (textOf(document) != "the user's work\n") {
            problems += "the document changed\n";
        }
        for (const std::string& made :
             {fake.file("new.txt"), fake.file("new"), fake.file("etc"), fake.file("fifo"),
              document + ".gone", document + ".link", std::string("/dev/shm/kit-decode-probe")}) {
            if (std::filesystem::symlink_status(made).type() !=
                std::filesystem::file_type::not_found) {
                problems += made + " was made\n";
            }
        }
        char typed[64];
        const ssize_t got = read(typedInto, typed, sizeof typed);
        if (got > 0) {
            problems += "typed into the terminal: " + std::string(typed, std::size_t(got)) + "\n";
        }
    }
    return problems;
}

// A helper taken over by its file tries, once confined, every way to its caller, the user's
// files and the terminal: each try is refused, the caller lives on with its limits, priority,
// scheduling, OOM score and files as they were and the picture decoded, and nothing was typed
// into its terminal. As root, as CI runs, and as an ordinary user (root drops to nobody in a
// child); on the kernel as it is, and made to lack Landlock, and user namespaces as well.
TEST_F(DecodeSeals, AHelperTakenOverReachesNothingOfItsCaller) {
    TempDir dir;
    const std::string path = pngOf(dir, 64, 48);
    const std::string pngBytes = textOf(path);
    KitImage inside;
    ASSERT_TRUE(inside.Load(path.c_str(), KIT_FORMAT_PNG));
    std::filesystem::remove("/dev/shm/kit-decode-probe");
    // The build tree may lie where nobody cannot go (a checkout in /root, or in a folder of mode
    // 0700): nobody runs a copy of the stand-in in a folder open to all.
    const CopyNobodyCanRun copyOfStandIn(KIT_FAKE_DECODE_HELPER);
    const std::string copy = geteuid() == 0 ? copyOfStandIn.path() : "";
    // And a copy of kit-decode, which nobody asks whether namespaces are offered.
    const CopyNobodyCanRun copyOfKitDecode(KIT_DECODE_PROGRAM);
    ASSERT_TRUE(geteuid() != 0 || copy != "");
    for (const Lacking lacking : {Lacking::Nothing, Lacking::Landlock, Lacking::Namespaces,
                                  Lacking::LandlockAndNamespaces}) {
        EXPECT_EQ(inChild([&] {
                      return makeTheKernelLack(lacking)
                                 ? probeFromATerminal(pngBytes, inside, false,
                                                      KIT_FAKE_DECODE_HELPER)
                                 : "no filter";
                  }),
                  "")
            << "as user " << geteuid() << ", " << wordsFor(lacking);
        if (geteuid() == 0) {
            EXPECT_EQ(inChild([&] {
                          return makeTheKernelLack(lacking)
                                     ? probeFromATerminal(pngBytes, inside, true, copy,
                                                          copyOfKitDecode.path())
                                     : "no filter";
                      }),
                      "")
                << "as nobody, " << wordsFor(lacking);
        }
    }
    std::filesystem::remove("/dev/shm/kit-decode-probe");
}

// Without Landlock the helper reads in a root of its own that holds only what decoding reads: a
// letter drawn in the system's fonts is still read as in this process (as root, the helper reads
// as nobody).
TEST_F(DecodeSeals, WithoutLandlockALetterIsStillReadAsInProcess) {
    TempDir dir;
    const std::string letter = dir.file("letter.wmf");
    codec_test::writeBytes(letter, kittest::wmfA4Letter(20));
    KitImage inside;
    ASSERT_TRUE(inside.Load(letter.c_str(), KIT_FORMAT_WMF)) << inside.GetLastError();
    EXPECT_EQ(inChild([&]() -> std::string {
                  if (!makeTheKernelLack(Lacking::Landlock)) {
                      return "no filter";
                  }
                  KitImage outside;
                  if (!kitDecodeOutside(outside, letter, KIT_FORMAT_WMF)) {
                      return std::string("not read: ") + outside.GetLastError();
                  }
                  return samePixels(inside, outside) ? "" : "not the picture read in process";
              }),
              "");
}

// The helper's words come out on its caller's standard error: a caller whose standard error is a
// pipe that no one reads any more (its reader ended) is not ended by SIGPIPE, and gets the
// picture.
TEST_F(DecodeSeals, TheHelpersWordsCannotEndACallerWhoseStandardErrorIsGone) {
    TempDir dir;
    const std::string path = pngOf(dir, 23, 11);
    FakeHelpers fake;
    EXPECT_EQ(inChild([&]() -> std::string {
                  int gone[2];
                  if (pipe(gone) != 0 || close(gone[0]) != 0 || dup2(gone[1], STDERR_FILENO) < 0) {
                      return std::string("no pipe: ") + std::strerror(errno);
                  }
                  kitSetDecodeHelper(fake("chatty"));
                  KitImage image;
                  return kitDecodeOutside(image, path, KIT_FORMAT_PNG) ? "" : image.GetLastError();
              }),
              "");
}

// A caller whose standard error is a full pipe that no one reads is not held up by the helper's
// words: it gets the picture (within half a minute, else the alarm ends it).
TEST_F(DecodeSeals, TheHelpersWordsCannotHoldUpACallerWhoseStandardErrorIsFull) {
    TempDir dir;
    const std::string path = pngOf(dir, 23, 11);
    FakeHelpers fake;
    EXPECT_EQ(inChild([&]() -> std::string {
                  int full[2];
                  if (pipe(full) != 0 || fcntl(full[1], F_SETFL, O_NONBLOCK) != 0) {
                      return std::string("no pipe: ") + std::strerror(errno);
                  }
                  const std::string block(4096, '.');
                  while (write(full[1], block.data(), block.size()) > 0) {
                  }
                  if (fcntl(full[1], F_SETFL, 0) != 0 || dup2(full[1], STDERR_FILENO) < 0) {
                      return std::string("no pipe: ") + std::strerror(errno);
                  }
                  alarm(30);
                  kitSetDecodeHelper(fake("chatty"));
                  KitImage image;
                  return kitDecodeOutside(image, path, KIT_FORMAT_PNG) ? "" : image.GetLastError();
              }),
              "");
}

// While any helper runs, its caller is not dumpable (no process of its user reads its memory
// through /proc); once the last of the helpers run at once ends, the caller is as it was before
// the first: dumpable again, or still not where it was not.
TEST_F(DecodeSeals, TheCallerIsUnreadableWhileAnyHelperRuns) {
    for (const int before : {1, 0}) {
        EXPECT_EQ(inChild([&] {
                      prctl(PR_SET_DUMPABLE, before, 0, 0, 0);
                      const auto dumpable = [] {
                          return std::to_string(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
                      };
                      auto first = std::make_unique<KitUnreadableWhileDecoding>();
                      auto second = std::make_unique<KitUnreadableWhileDecoding>();
                      std::string seen = dumpable();
                      first.reset();
                      seen += dumpable();
                      second.reset();
                      seen += dumpable();
                      const KitUnreadableWhileDecoding third;
                      return seen + dumpable();
                  }),
                  before == 1 ? "0010" : "0000")
            << "dumpable before: " << before;
    }
}

// What another process of nobody gets opening for writing, through /proc, the shared memory that
// a helper started by root holds (where root's picture is made), once that helper has become
// nobody and entered its namespace (with a root of its own where `ownRoot`): "opened", or the
// error.
std::string nobodyOpensWhatTheHelperHolds(bool ownRoot) {
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) {
        return "no pipe";
    }
    const pid_t helper = fork();
    if (helper == 0) {
        const int held = memfd_create("kit-decode", MFD_CLOEXEC);
        const bool confined =
            held >= 0 && kitBecomeNobody() &&
            kitEnterNamespaceOfItsOwn({"/usr"}, ownRoot) == KitRootOutcome::Entered;
        const std::string said = confined ? std::to_string(held) : "";
        char go = 0;
        _exit(write(ready[1], said.data(), said.size()) >= 0 && read(done[0], &go, 1) == 1 ? 0 : 1);
    }
    close(ready[1]);
    char held[16] = {};
    const bool confined = read(ready[0], held, sizeof held - 1) > 0;
    const std::string tried =
        !confined ? "the helper could not become nobody in a namespace"
                  : inChild([&]() -> std::string {
                        if (const std::string why = becomeNobody(); !why.empty()) {
                            return why;
                        }
                        const std::string path = "/proc/" + std::to_string(helper) + "/fd/" + held;
                        return open(path.c_str(), O_RDWR) >= 0 ? "opened" : std::strerror(errno);
                    });
    (void)!write(done[1], "g", 1);
    waitpid(helper, nullptr, 0);
    close(ready[0]);
    close(done[0]);
    close(done[1]);
    return tried;
}

// A helper started by root holds the shared memory its picture is made in as it becomes nobody
// and makes its namespace: at no step can the other processes of nobody reach it (its
// descriptors in /proc, its memory), with a root of its own (whose maps it writes) or without.
TEST_F(DecodeSeals, AHelperThatWasRootLendsNobodyNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a helper becomes nobody only when started by root";
    }
    if (!kitNamespacesOffered(KIT_DECODE_PROGRAM).value_or(false)) {
        GTEST_SKIP() << "this system makes no user namespace for the helper";
    }
    for (const bool ownRoot : {false, true}) {
        EXPECT_EQ(nobodyOpensWhatTheHelperHolds(ownRoot), std::strerror(EACCES))
            << (ownRoot ? "with a root of its own" : "without a root of its own");
    }
}

// The confinement is whole or refused, never half done: a kernel that offers Landlock but will
// not let the helper enter its domain, or a thread already started (the domain and the dropped
// capabilities would not reach it), and the helper does not go on.
TEST_F(DecodeSeals, ConfinementThatCannotBeWholeIsRefused) {
    const auto confined = [] {
        errno = 0;
        if (kitConfineDecodeHelper()) {
            return std::string("confined");
        }
        return std::string("refused: ") + std::strerror(errno);
    };
    if (kitLandlockAbi() >= 1) {
        EXPECT_EQ(inChild([&] {
                      if (!refuseCalls({{SYS_landlock_restrict_self, EPERM}})) {
                          return std::string("no filter: ") + std::strerror(errno);
                      }
                      return confined();
                  }),
                  std::string("refused: ") + std::strerror(EPERM))
            << "Landlock refused";
    }
    EXPECT_EQ(inChild([&] {
                  int wait[2];
                  if (pipe(wait) != 0) {
                      return std::string("no pipe");
                  }
                  std::thread waiting([&] {
                      char go;
                      (void)!read(wait[0], &go, 1);
                  });
                  const std::string said = confined();
                  close(wait[1]);
                  waiting.join();
                  return said;
              }),
              std::string("refused: ") + std::strerror(EBUSY))
        << "a thread started before";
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

// A helper that tries to move out of the process group it was started in, into its caller's,
// where the kill of its group would not reach it, is still ended when the decode is cancelled,
// and the decode returns (started in a session of its own, it cannot move).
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
