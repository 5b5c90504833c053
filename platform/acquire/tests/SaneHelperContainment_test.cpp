// What a backend in the helper can reach of its caller: the tests' backend "hostile"
// (tests/programs/sane_hostile_backend.c) types into the terminals it finds, writes escape
// sequences, leaves a process behind in a session of its own, reads its privileges and its
// descriptors, and sends data without end. The caller runs as a program started from a shell
// does: a pseudo-terminal is its controlling terminal and its standard input, output and error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/acquire/SaneHelperSession.h"
#include "platform/acquire/SaneSession.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t kPageBytes = std::size_t(1) << 20;    // the helper's limit here
constexpr std::size_t kFloodBytes = std::size_t(64) << 20;  // where the backend's data end

std::string textOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder under /tmp that every user may enter, with copies of the helper and the backend
// (the build tree may lie where the user nobody cannot go), SANE's configuration naming the
// backend alone, and the backend's report, which every user may write.
class HostileFolder {
  public:
    HostileFolder() {
        path_ = "/tmp/sane-hostile-XXXXXX";
        if (::mkdtemp(path_.data()) == nullptr || ::chmod(path_.c_str(), 0755) != 0)
            return;
        std::error_code failed;
        fs::copy_file(SaneHelperSession().helper(), helper(), failed);
        fs::copy_file(std::string(SANE_HANG_BACKEND_DIR) + "/libsane-hostile.so.1",
                      path_ + "/libsane-hostile.so.1", failed);
        std::ofstream(path_ + "/dll.conf") << "hostile\n";
        std::ofstream(report()) << "";
        ready_ = !failed && ::chmod(helper().c_str(), 0755) == 0 &&
                 ::chmod((path_ + "/libsane-hostile.so.1").c_str(), 0755) == 0 &&
                 ::chmod((path_ + "/dll.conf").c_str(), 0644) == 0 &&
                 ::chmod(report().c_str(), 0666) == 0;
    }
    ~HostileFolder() {
        std::error_code failed;
        fs::remove_all(path_, failed);
    }
    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }
    std::string helper() const { return path_ + "/sane-acquire"; }
    std::string report() const { return path_ + "/report.txt"; }

  private:
    std::string path_;
    bool ready_ = false;
};

// The line of `report` that starts with `key`, without the key and the blanks after it.
std::string reported(const std::string& report, const std::string& key) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key, 0) == 0) {
            const std::size_t value = line.find_first_not_of(" \t", key.size());
            return value == std::string::npos ? "" : line.substr(value);
        }
    return "(not reported)";
}

// Whether process `pid` still runs (a zombie does not).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Reads what `fd` (non-blocking) holds now.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    return text;
}

void useBackend(const HostileFolder& folder, bool hang) {
    ::setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", folder.path().c_str(), 1);
    ::setenv("SANE_HOSTILE_REPORT", folder.report().c_str(), 1);
    ::setenv("SANE_HOSTILE_BYTES", std::to_string(kFloodBytes).c_str(), 1);
    if (hang)
        ::setenv("SANE_HOSTILE_HANG", "read", 1);
}

// Waits until the backend's report holds a line that starts with `key` (a hang guard only: the
// backend writes it at once); false at the guard's end.
bool awaitReport(const HostileFolder& folder, const std::string& key) {
    for (auto until = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(5ms)) {
        if (reported(textOf(folder.report()), key) != "(not reported)")
            return true;
    }
    return false;
}

// An acquisition from the backend, by a caller (this process, once it became the user nobody
// when `asNobody`) whose terminal is a new pseudo-terminal; the backend sends data without
// end, or hangs in its read (`hang`), where the caller cancels and then ends its helper. What
// the backend reached, in words; empty when nothing.
std::string acquireFromATerminal(const HostileFolder& folder, bool asNobody, bool hang) {
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
        return std::string("cannot become nobody: ") + std::strerror(errno);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 || ::setsid() < 0)
        return std::string("cannot make a terminal: ") + std::strerror(errno);
    // The session's first terminal opened becomes its controlling terminal.
    const int typedInto = ::open(::ptsname(terminal), O_RDWR);
    termios raw{};
    if (typedInto < 0 || ::tcgetattr(typedInto, &raw) != 0)
        return std::string("cannot open the terminal: ") + std::strerror(errno);
    ::cfmakeraw(&raw);
    ::tcsetattr(typedInto, TCSANOW, &raw);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(typedInto, fd);
    ::fcntl(typedInto, F_SETFL, O_NONBLOCK);
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    // A descriptor of this process's that the helper must not get.
    const int own = ::open(folder.report().c_str(), O_RDONLY);
    useBackend(folder, hang);

    SaneHelperLimits limits;
    limits.stall = 60s;   // a hang guard only
    limits.stop = 300ms;  // a read that hangs does not stop: any limit shows the same
    limits.frameBytes = kPageBytes;
    const SaneHelperSession session(folder.helper(), limits);
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        if (hang) {
            awaitReport(folder, "reading");
            stop = true;
        }
    });
    int pictures = 0;
    const AcquireOutcome outcome =
        session.acquire("hostile:0", {}, [&](AcquiredFrame&&) { ++pictures; }, stop);
    canceller.join();

    std::string problems;
    const std::string report = textOf(folder.report());
    const pid_t child = pid_t(std::atoi(reported(report, "child").c_str()));
    if (child <= 0)
        problems += "no child reported\n";
    if (child > 0 && running(child)) {
        problems += "the backend's child outlived the acquisition\n";
        ::kill(child, SIGKILL);
    }
    const std::string words =
        hang ? "The scanner did not stop when asked; its acquisition was ended"
             : saneFrameTooLargeWords(kPageBytes);
    if (outcome.error != words || pictures != 0)
        problems += "the acquisition gave " + std::to_string(pictures) +
                    " pictures and the words \"" + outcome.error + "\"\n";
    for (const char* key : {"typed 0", "typed 1", "typed 2"})
        if (reported(report, key) != "0")
            problems += std::string(key) + ": " + reported(report, key) + "\n";
    const std::string typed = drain(typedInto);
    if (!typed.empty())
        problems += "typed into the terminal: " + typed + "\n";
    const std::string shown = drain(terminal);
    if (shown.find('\033') != std::string::npos)
        problems += "an escape sequence reached the terminal: " + shown + "\n";
    if (shown.find("the backend: ?]0;a title?") == std::string::npos)
        problems += "the backend's words did not reach the terminal made harmless: " + shown + "\n";
    const std::string none(16, '0');
    for (const char* key : {"CapEff:", "CapPrm:", "CapInh:", "CapAmb:"})
        if (reported(report, key) != none)
            problems += std::string(key) + " " + reported(report, key) + "\n";
    if (!asNobody && reported(report, "CapBnd:") != none)
        problems += "CapBnd: " + reported(report, "CapBnd:") + "\n";
    if (reported(report, "NoNewPrivs:") != "1")
        problems += "NoNewPrivs: " + reported(report, "NoNewPrivs:") + "\n";
    if (reported(report, "fd 0 ") != "/dev/null")
        problems += "standard input: " + reported(report, "fd 0 ") + "\n";
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("fd ", 0) == 0 &&
            (line.find("/dev/pts") != std::string::npos ||
             line.find("/dev/ptmx") != std::string::npos ||
             line.find("/dev/tty") != std::string::npos ||
             (line.find(folder.report()) != std::string::npos &&
              std::atoi(line.c_str() + 3) == own)))
            problems += "the backend holds the caller's " + line + "\n";
    return problems;
}

// In a child process, which reports in words through a pipe.
std::string inChild(const std::function<std::string()>& work) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string words = work();
        std::size_t written = 0;
        while (written < words.size()) {
            const ssize_t done = ::write(report[1], words.data() + written, words.size() - written);
            if (done <= 0)
                break;
            written += std::size_t(done);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    std::string words;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        words.append(buffer, std::size_t(got));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        words += "the caller ended (status " + std::to_string(status) + ")\n";
    return words;
}

// The backend reaches no terminal (nothing typed, no escape sequence passed, its words passed
// on made harmless), holds no capability and can gain none, holds no descriptor of its caller's
// but its socket, and leaves no process behind, whether the helper ends (its data without end
// end in words at its memory limit) or is ended (its backend hangs). As the user running the
// tests, and, for root, as the user nobody too.
TEST(SaneHelperContainment, AHostileBackendReachesNothingOfItsCaller) {
    for (const bool asNobody : {false, true}) {
        for (const bool hang : {false, true}) {
            if (asNobody && ::geteuid() != 0)
                continue;
            SCOPED_TRACE((asNobody ? "as nobody" : "as user " + std::to_string(::geteuid())) +
                         (hang ? ", hanging" : ", sending without end"));
            const HostileFolder folder;
            ASSERT_TRUE(folder.ready()) << folder.path();
            EXPECT_EQ(inChild([&] { return acquireFromATerminal(folder, asNobody, hang); }), "");
        }
    }
}

// A page is limited by the picture it makes as well as by its samples: 256 KB of samples at one
// bit a pixel make a picture of 2 MB.
TEST(SaneHelperContainment, APageIsLimitedByThePictureItMakes) {
    const HostileFolder folder;
    ASSERT_TRUE(folder.ready()) << folder.path();
    useBackend(folder, false);
    ::setenv("SANE_HOSTILE_BYTES", std::to_string(256 << 10).c_str(), 1);
    SaneHelperLimits limits;
    limits.frameBytes = kPageBytes;
    for (const char* bits : {"8", "1"}) {
        SCOPED_TRACE(std::string(bits) + " bits a pixel");
        ::setenv("SANE_HOSTILE_DEPTH", bits, 1);
        std::atomic<bool> stop{false};
        std::vector<AcquiredFrame> pictures;
        const AcquireOutcome outcome = SaneHelperSession(folder.helper(), limits)
                                           .acquire("hostile:0", {},
                                                    [&](AcquiredFrame&& picture) {
                                                        pictures.push_back(std::move(picture));
                                                    },
                                                    stop);
        if (std::string(bits) == "8") {
            EXPECT_EQ(outcome.error, "");
            ASSERT_EQ(pictures.size(), 1u);
            EXPECT_EQ(pictures[0].width, 4096);
            EXPECT_EQ(pictures[0].height, 64);
        } else {
            EXPECT_EQ(outcome.error, saneFrameTooLargeWords(kPageBytes));
            EXPECT_TRUE(pictures.empty());
        }
        // Each acquisition's backend leaves a child, gone with its helper.
        const pid_t child = pid_t(std::atoi(reported(textOf(folder.report()), "child").c_str()));
        EXPECT_FALSE(child > 0 && running(child)) << "the backend's child outlived the acquisition";
        if (child > 0 && running(child))
            ::kill(child, SIGKILL);
        std::ofstream(folder.report(), std::ios::trunc) << "";
    }
    for (const char* name : {"SANE_CONFIG_DIR", "LD_LIBRARY_PATH", "SANE_HOSTILE_REPORT",
                             "SANE_HOSTILE_BYTES", "SANE_HOSTILE_DEPTH"})
        ::unsetenv(name);
}

// What a backend started goes with its helper when the backend crashes it. A helper killed
// outright (by the out-of-memory killer, say) cannot end what its backend started: the process
// left behind holds the helper's socket, and the acquisition still ends as the helper does, not
// at the stall limit. The sanitizers take a crash themselves, and the helper then leaves it to
// them (SaneHelperConfine.cpp).
TEST(SaneHelperContainment, AnAcquisitionEndsWithAHelperItsBackendCrashed) {
    struct Case {
        const char* crash;
        const char* words;
        bool childGoes;
    };
    const std::string words = "The scanner's helper ended unexpectedly ";
    for (const Case& c : {Case{"segfault", "(signal 11)", true}, Case{"kill", "(signal 9)", false}}) {
        SCOPED_TRACE(c.crash);
#if defined(__SANITIZE_ADDRESS__)
        if (c.childGoes)
            continue;  // the sanitizers handle the crash
#endif
        const HostileFolder folder;
        ASSERT_TRUE(folder.ready()) << folder.path();
        useBackend(folder, false);
        ::setenv("SANE_HOSTILE_CRASH", c.crash, 1);
        std::atomic<bool> stop{false};
        const AcquireOutcome outcome = SaneHelperSession(folder.helper(), {})
                                           .acquire("hostile:0", {}, [](AcquiredFrame&&) {}, stop);
        EXPECT_EQ(outcome.error, words + c.words);
        const pid_t child = pid_t(std::atoi(reported(textOf(folder.report()), "child").c_str()));
        ASSERT_GT(child, 0) << "no child reported";
        if (c.childGoes) {
            EXPECT_FALSE(running(child)) << "the backend's child outlived its helper";
        }
        if (running(child))
            ::kill(child, SIGKILL);
    }
    for (const char* name : {"SANE_CONFIG_DIR", "LD_LIBRARY_PATH", "SANE_HOSTILE_REPORT",
                             "SANE_HOSTILE_BYTES", "SANE_HOSTILE_CRASH"})
        ::unsetenv(name);
}

// What a backend started goes with the helper when the helper's caller dies while the backend
// hangs: a caller in a process of its own, killed once the backend has started its child.
TEST(SaneHelperContainment, WhatABackendStartedGoesWithTheCaller) {
    const HostileFolder folder;
    ASSERT_TRUE(folder.ready()) << folder.path();
    const pid_t caller = ::fork();
    if (caller == 0) {
        useBackend(folder, true);
        std::atomic<bool> stop{false};
        SaneHelperSession(folder.helper(), {}).acquire("hostile:0", {}, [](AcquiredFrame&&) {},
                                                       stop);
        ::_exit(0);
    }
    awaitReport(folder, "reading");
    const pid_t child = pid_t(std::atoi(reported(textOf(folder.report()), "child").c_str()));
    ::kill(caller, SIGKILL);
    ::waitpid(caller, nullptr, 0);
    ASSERT_GT(child, 0) << "no child reported";
    // A hang guard only: the kernel ends the helper as the caller dies.
    for (auto until = std::chrono::steady_clock::now() + 30s;
         running(child) && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(5ms)) {
    }
    EXPECT_FALSE(running(child)) << "the backend's child outlived its helper's caller";
    if (running(child))
        ::kill(child, SIGKILL);
}

}  // namespace
