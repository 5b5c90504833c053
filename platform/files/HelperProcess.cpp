#include "platform/files/HelperProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

std::string helperProgramPath(const char* built, const std::string& name) {
    if (built != nullptr && *built != '\0' && ::access(built, X_OK) == 0) {
        return built;
    }
    std::string self(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(length > 0 ? std::size_t(length) : 0);
    const std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

void HelperProgramChoice::set(const std::string& path) {
    std::lock_guard<ForkSafeMutex> guard(lock_);
    chosen_ = path;
}

std::string HelperProgramChoice::path() {
    {
        std::lock_guard<ForkSafeMutex> guard(lock_);
        if (!chosen_.empty()) {
            return chosen_;
        }
    }
    return helperProgramPath(built_, name_);
}

void describeHelperProcess(posix_spawnattr_t& attributes) {
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETSID);
}

namespace {

// How long the ends below wait for a process that does not go at once (one killed while it
// waits on a device, one the stop has not reached yet).
constexpr long kMostWaitMilliseconds = 1000;

// The milliseconds since `start` on the monotonic clock.
long millisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

void sleepFor(long nanoseconds) {
    const timespec span{0, nanoseconds};
    ::nanosleep(&span, nullptr);
}

// The parent of process `pid` and whether it still runs (not a zombie), from /proc/<pid>/stat:
// "pid (name) state ppid ...", the name may hold blanks and brackets. False when it is gone.
bool parentOf(pid_t pid, pid_t& parent, bool& running) {
    char digits[16];
    std::size_t count = 0;
    for (pid_t rest = pid; rest > 0 && count < sizeof digits; rest /= 10) {
        digits[count++] = char('0' + rest % 10);
    }
    char path[64] = "/proc/";
    std::size_t at = 6;
    while (count > 0) {
        path[at++] = digits[--count];
    }
    for (const char* c = "/stat"; *c != '\0'; ++c) {
        path[at++] = *c;
    }
    path[at] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[512];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0) {
        return false;
    }
    const char* close = nullptr;
    for (ssize_t i = 0; i < got; ++i) {
        if (text[i] == ')') {
            close = text + i;
        }
    }
    const char* end = text + got;
    if (close == nullptr || end - close < 5) {
        return false;
    }
    running = close[2] != 'Z' && close[2] != 'X';
    parent = 0;
    for (const char* c = close + 4; c < end && *c >= '0' && *c <= '9'; ++c) {
        parent = parent * 10 + (*c - '0');
    }
    return true;
}

bool runningChildOf(pid_t pid, pid_t root) {
    pid_t parent = 0;
    bool running = false;
    return parentOf(pid, parent, running) && parent == root && running;
}

// Kills process `pid` when it is a running child of `root`; true when it was one. It is
// signalled through a descriptor of the process opened before it is looked at again, so that
// a number that passed to another process since the first look is not signalled (the child
// that took it is found by the next look).
bool killChild(pid_t pid, pid_t root) {
    if (!runningChildOf(pid, root)) {
        return false;
    }
    const int process = int(::syscall(SYS_pidfd_open, pid, 0));
    if (process < 0) {
        if (errno == ENOSYS) {
            ::kill(pid, SIGKILL);  // a kernel before process descriptors (Linux 5.3)
        }
        return true;
    }
    if (runningChildOf(pid, root)) {
        ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
    }
    ::close(process);
    return true;
}

// Kills the running children of `root`; true when there was one.
bool killChildren(pid_t root) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) {
        return false;
    }
    bool found = false;
    alignas(8) char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, proc, entries, sizeof entries);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t pid = 0;
            for (const char* c = entry->d_name; *c >= '0' && *c <= '9'; ++c) {
                pid = pid * 10 + (*c - '0');
            }
            if (pid > 0 && killChild(pid, root)) {
                found = true;
            }
        }
    }
    ::close(proc);
    return found;
}

// Waits until the helper `pid`, a child of this process, has stopped or ended, or the wait's
// limit has passed: a stop is sent, not taken at once, and until it is taken the helper could
// start a process after the last look for its children.
void awaitStopped(pid_t pid) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == pid || millisecondsSince(start) >= kMostWaitMilliseconds) {
            return;
        }
        sleepFor(50'000);
    }
}

}  // namespace

void killDescendants(pid_t root, bool reap) {
    // A killed child hands its own children to the root only once it has gone: the next look
    // finds them.
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        const bool found = killChildren(root);
        while (reap && ::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (!found || millisecondsSince(start) >= kMostWaitMilliseconds) {
            return;
        }
        sleepFor(1'000'000);
    }
}

int killAndReapHelper(pid_t pid, rusage& usage) {
    // Stopped, the helper starts nothing more while what it started is killed.
    ::kill(pid, SIGSTOP);
    awaitStopped(pid);
    killDescendants(pid, false);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return status;
}

bool reapEndedHelper(pid_t pid, int& status, rusage& usage) {
    siginfo_t exited{};
    if (::waitid(P_PID, id_t(pid), &exited, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != ECHILD) {
            return false;
        }
        status = -1;
        return true;
    }
    if (exited.si_pid != pid) {
        return false;  // still running
    }
    ::kill(-pid, SIGKILL);
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return true;
}
