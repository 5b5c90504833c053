// Nothing of the decode helper outlives its caller, however the caller ends: the helper cannot
// clear the signal that ends it with its caller, and one whose caller ended before that signal
// was set does not go on. What the system offers no confinement for is said once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitChildProcesses.h"
#include "platform/kit/tests/support/KitFakeHelpers.h"
#include "platform/kit/tests/support/codec_support.h"

using kittest::becomeNobody;
using kittest::CopyNobodyCanRun;
using kittest::FakeHelpers;
using kittest::inChild;
using kittest::Lacking;
using kittest::makeTheKernelLack;
using kittest::wordsFor;

namespace {

// While it lives, this process takes in the orphans among its descendants (a helper whose caller
// was killed), so that the test can look at them and reap them.
class TakingInOrphans {
  public:
    TakingInOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~TakingInOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// Stand-ins in a folder that nobody may enter and read, with a small PNG there and the FIFOs
// `fifos` that the stand-ins write to or read from, in `base` (for nobody, a folder nobody may
// reach: the checkout may lie in a folder only its owner may enter).
struct StandIns {
    explicit StandIns(const std::string& standIn, std::initializer_list<const char*> fifos,
                      const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : fake(standIn, base) {
        picture = fake.file("picture.png");
        KitImage image;
        codec_test::fillPattern(image, 23, 11, 24, false);
        EXPECT_TRUE(image.Save(picture.c_str(), KIT_FORMAT_PNG));
        chmod(picture.c_str(), 0644);
        chmod(std::filesystem::path(picture).parent_path().c_str(), 0755);
        for (const char* name : fifos) {
            const std::string path = fake.file(name);
            EXPECT_EQ(mkfifo(path.c_str(), 0666), 0);
            chmod(path.c_str(), 0666);
        }
    }
    FakeHelpers fake;
    std::string picture;
};

// A caller, in a child process (as nobody when `asNobody`), decoding `picture` with `helper`.
pid_t startCaller(const std::string& helper, const std::string& picture, bool asNobody) {
    const pid_t caller = fork();
    if (caller == 0) {
        if (asNobody && !becomeNobody().empty()) {
            _exit(1);
        }
        kitSetDecodeHelper(helper);
        KitImage image;
        kitDecodeOutside(image, picture, KIT_FORMAT_PNG);
        _exit(0);
    }
    return caller;
}

// The process number a stand-in writes to the FIFO `path`; 0 when none comes within a minute (a
// guard against a hang: the stand-in writes at once).
pid_t numberFrom(const std::string& path) {
    const int fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    pollfd ready{fifo, POLLIN, 0};
    char text[32] = {};
    const bool said = fifo >= 0 && poll(&ready, 1, 60'000) == 1 &&
                      read(fifo, text, sizeof text - 1) > 0;
    close(fifo);
    return said ? pid_t(std::atoi(text)) : 0;
}

void killAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Whether process `pid` has ended or is ending: a zombie, its exit begun, or SIGKILL sent to it.
bool endedOrEnding(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream status(folder + "/status");
    std::string line;
    bool ending = false;
    while (std::getline(status, line)) {
        if (line.rfind("State:", 0) == 0) {
            ending |= line.find('Z') != std::string::npos || line.find('X') != std::string::npos;
        } else if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
            ending |= (std::stoull(line.substr(7), nullptr, 16) >> (SIGKILL - 1) & 1) != 0;
        }
    }
    // "pid (name) state ppid ... flags": the flags are the sixth field after the name.
    std::ifstream statFile(folder + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t name = stat.rfind(')');
    std::istringstream fields(name == std::string::npos ? "" : stat.substr(name + 1));
    std::string state;
    long long skip = 0;
    unsigned long flags = 0;
    constexpr unsigned long kExiting = 0x4;  // PF_EXITING
    if (fields >> state >> skip >> skip >> skip >> skip >> skip >> flags) {
        ending |= (flags & kExiting) != 0;
    }
    return ending || !std::filesystem::exists(folder);
}

// A helper taken over by its file tries to clear its parent-death signal and waits; its caller
// is killed with SIGKILL. Once the caller is gone (reaped), the helper has been sent SIGKILL: as
// root and as an ordinary user.
TEST(DecodeOutlive, AHelperDoesNotOutliveItsCallerKilled) {
    const TakingInOrphans orphans;
    const CopyNobodyCanRun copyOfStandIn(KIT_FAKE_DECODE_HELPER);
    const std::string copy = geteuid() == 0 ? copyOfStandIn.path() : "";
    for (const bool asNobody : {false, true}) {
        if (asNobody && copy.empty()) {
            continue;
        }
        SCOPED_TRACE(asNobody ? "as nobody" : "as user " + std::to_string(geteuid()));
        StandIns standIns(asNobody ? copy : KIT_FAKE_DECODE_HELPER, {"lingerer.pid"},
                          asNobody ? std::filesystem::path(copy).parent_path()
                                   : std::filesystem::temp_directory_path());
        const pid_t caller =
            startCaller(standIns.fake("lingerer"), standIns.picture, asNobody);
        const pid_t helper = numberFrom(standIns.fake.file("lingerer.pid"));
        killAndReap(caller);
        ASSERT_GT(helper, 0);
        EXPECT_TRUE(endedOrEnding(helper));
        killAndReap(helper);
    }
}

// A helper whose caller was killed before the helper set its parent-death signal (the signal
// then never comes) does not decode: its confinement finds no one reading its status and ends it
// (the serve code's exit status 4), although it ignores SIGPIPE.
TEST(DecodeOutlive, AHelperWhoseCallerEndedFirstDoesNotGoOn) {
    const TakingInOrphans orphans;
    StandIns standIns(KIT_FAKE_DECODE_HELPER, {"late.pid", "late.go"});
    const pid_t caller = startCaller(standIns.fake("late"), standIns.picture, false);
    const pid_t helper = numberFrom(standIns.fake.file("late.pid"));
    killAndReap(caller);
    ASSERT_GT(helper, 0);
    const int go = open(standIns.fake.file("late.go").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(write(go, "g", 1), 1);
    close(go);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << "wait status " << status;
}

int forksOfTheCaller = 0;

// What a decode wrote on standard error: two decodes in a child process on a kernel made to lack
// `lacking`, through kit-decode. The caller, which may have many threads, never forks to find out
// what the kernel offers (only what is safe between fork and exec could run in such a child): a
// fork is said.
std::string standardErrorOfTwoDecodes(Lacking lacking, const std::string& picture) {
    return inChild([&]() -> std::string {
        int words[2];
        if (pthread_atfork([] { ++forksOfTheCaller; }, nullptr, nullptr) != 0 ||
            !makeTheKernelLack(lacking) || pipe(words) != 0 ||
            dup2(words[1], STDERR_FILENO) != STDERR_FILENO) {
            return "cannot start";
        }
        close(words[1]);
        fcntl(words[0], F_SETFL, O_NONBLOCK);
        kitSetDecodeHelper("");
        for (int i = 0; i < 2; ++i) {
            KitImage image;
            if (!kitDecodeOutside(image, picture, KIT_FORMAT_PNG)) {
                return std::string("not read: ") + image.GetLastError();
            }
        }
        std::string said;
        char buffer[4096];
        for (ssize_t got; (got = read(words[0], buffer, sizeof buffer)) > 0;) {
            said.append(buffer, std::size_t(got));
        }
        return said + (forksOfTheCaller > 0 ? "the caller forked\n" : "");
    });
}

// What the kernel does not offer, the first decode of a process says in one line: without user
// namespaces, threads are not bounded; without Landlock as well, reading is not confined. Where
// it offers user namespaces, nothing is said.
TEST(DecodeOutlive, WhatIsNotConfinedIsSaidOnce) {
    StandIns standIns(KIT_FAKE_DECODE_HELPER, {});
    EXPECT_EQ(standardErrorOfTwoDecodes(Lacking::Nothing, standIns.picture), "");
    EXPECT_EQ(standardErrorOfTwoDecodes(Lacking::Landlock, standIns.picture), "");
    // The line is the program's own, begun with its name: never "kit-decode: " (the relay's own
    // words) or "kit-decode[helper]: " (the helper's).
    const std::string program = std::string(program_invocation_short_name) + ": ";
    EXPECT_EQ(standardErrorOfTwoDecodes(Lacking::Namespaces, standIns.picture),
              program +
                  "this system makes no user namespace for kit-decode: a decoder's threads are "
                  "bounded only as the user's processes are until it is ended\n")
        << wordsFor(Lacking::Namespaces);
    EXPECT_EQ(standardErrorOfTwoDecodes(Lacking::LandlockAndNamespaces, standIns.picture),
              program +
                  "this system offers neither Landlock nor a user namespace for kit-decode: a "
                  "decoder taken over by its file can read whatever this user can read, and its "
                  "threads are bounded only as the user's processes are until it is ended\n")
        << wordsFor(Lacking::LandlockAndNamespaces);
}

}  // namespace
