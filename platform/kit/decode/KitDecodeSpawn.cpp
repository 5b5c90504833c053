#include "platform/kit/decode/KitDecodeSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kit/decode/KitDecodeWire.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCheckMilliseconds = 50;  // how often escape and the clock are looked at

// A descriptor closed when it goes out of scope.
class OwnedFd {
  public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// The environment the helper gets: this process's. The sanitizers' allocator aborts on a
// request it cannot meet; in the helper it returns null, as glibc's does under the memory
// limit, so that a decoder refuses as it would in a release build.
std::vector<std::string> helperEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
#if defined(__SANITIZE_ADDRESS__)
    const std::string key = "ASAN_OPTIONS=";
    auto asan = std::find_if(entries.begin(), entries.end(),
                             [&](const std::string& e) { return e.rfind(key, 0) == 0; });
    if (asan == entries.end()) {
        asan = entries.insert(entries.end(), key);
    } else {
        *asan += ":";
    }
    *asan += "allocator_may_return_null=1";
#endif
    return entries;
}

// Starts the helper in a process group of its own, its descriptors 0-5 as KitDecodeWire.h
// says and no other. The sources are first moved above the helper's numbers, so that no
// dup2 overwrites another source. 0, or the error.
int startHelper(const std::string& helper, int fileFd, int memoryFd, int statusFd, pid_t& pid) {
    OwnedFd file(::fcntl(fileFd, F_DUPFD_CLOEXEC, 10));
    OwnedFd memory(::fcntl(memoryFd, F_DUPFD_CLOEXEC, 10));
    OwnedFd status(::fcntl(statusFd, F_DUPFD_CLOEXEC, 10));
    if (file.get() < 0 || memory.get() < 0 || status.get() < 0) {
        return errno;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, file.get(), kKitDecodeFileFd);
    posix_spawn_file_actions_adddup2(&actions, memory.get(), kKitDecodeMemoryFd);
    posix_spawn_file_actions_adddup2(&actions, status.get(), kKitDecodeStatusFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kKitDecodeStatusFd + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> environment = helperEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string serve = "--serve";
    std::string program = helper;
    char* argv[] = {program.data(), serve.data(), nullptr};
    const int error = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Resident bytes of a process, 0 when unknown.
[[maybe_unused]] uint64_t residentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    std::FILE* statm = std::fopen(path, "re");
    unsigned long long pages = 0, resident = 0;
    const bool read = statm != nullptr && std::fscanf(statm, "%llu %llu", &pages, &resident) == 2;
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return read ? resident * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

// The status lines read so far, applied as they complete.
class StatusLines {
  public:
    StatusLines(KitHelperRun& run, KitImage& image) : run_(run), image_(image) {}

    // Reads what is there; false at the end of the pipe.
    bool readFrom(int fd) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return errno == EAGAIN;
            }
            if (got == 0) {
                return false;
            }
            take(buffer, std::size_t(got));
        }
    }

  private:
    void take(const char* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (bytes[i] != '\n') {
                if (pending_.size() < kLongestLine) {
                    pending_ += bytes[i];
                }
                continue;
            }
            apply(pending_);
            pending_.clear();
        }
    }

    void apply(const std::string& line) {
        unsigned long long width = 0, height = 0;
        unsigned bits = 0;
        int percent = 0;
        if (std::sscanf(line.c_str(), "progress %d", &percent) == 1) {
            image_.SetProgress(std::clamp(percent, 0, 100));
        } else if (std::sscanf(line.c_str(), "picture %llu %llu %u", &width, &height, &bits) == 3) {
            run_.limits.notePicture(width, height, bits);
        } else if (line == kKitStatusDone) {
            run_.done = true;
        }
    }

    static constexpr std::size_t kLongestLine = 128;
    KitHelperRun& run_;
    KitImage& image_;
    std::string pending_;
};

double cpuSecondsOf(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Kills the helper's process group and waits for the helper.
void killAndReap(pid_t pid, KitHelperRun& run, KitHelperRun::End why) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.end = why;
    run.cpuSeconds = cpuSecondsOf(usage);
}

// Follows the helper until it ends or is killed.
void follow(pid_t pid, int statusFd, KitHelperRun& run, KitImage& image) {
    const Clock::time_point start = Clock::now();
    StatusLines lines(run, image);
    // Readable once the helper has ended; without it, the end is looked for every millisecond
    // once the pipe has closed.
    OwnedFd exited(int(::syscall(SYS_pidfd_open, pid, 0)));
    bool pipeOpen = true;
    for (;;) {
        pollfd watched[2] = {{pipeOpen ? statusFd : -1, POLLIN, 0}, {exited.get(), POLLIN, 0}};
        const int timeout = pipeOpen || exited.get() >= 0 ? kCheckMilliseconds : 1;
        ::poll(watched, 2, timeout);
        if (pipeOpen) {
            pipeOpen = lines.readFrom(statusFd);
        }
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            lines.readFrom(statusFd);
            run.end = WIFSIGNALED(status) ? KitHelperRun::End::Signalled : KitHelperRun::End::Exited;
            run.status = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
            run.cpuSeconds = cpuSecondsOf(usage);
            // Anything the helper started goes with it.
            ::kill(-pid, SIGKILL);
            return;
        }
        if (image.GetEscape() > 0) {
            return killAndReap(pid, run, KitHelperRun::End::Cancelled);
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        if (elapsed.count() > run.limits.wallSeconds()) {
            return killAndReap(pid, run, KitHelperRun::End::TimedOut);
        }
#if defined(__SANITIZE_ADDRESS__)
        if (residentBytes(pid) > run.limits.memoryBytes()) {
            return killAndReap(pid, run, KitHelperRun::End::OverMemory);
        }
#endif
    }
}

}  // namespace

KitHelperRun kitRunDecodeHelper(const std::string& helper, int fileFd, int memoryFd,
                                const KitDecodeLimits& limits, KitImage& image) {
    KitHelperRun run(limits, kitDescriptorBytes(fileFd));
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        run.startError = std::strerror(errno);
        return run;
    }
    OwnedFd readEnd(pipeFds[0]);
    OwnedFd writeEnd(pipeFds[1]);
    // The helper's end blocks: a helper that writes faster than this side reads waits.
    ::fcntl(writeEnd.get(), F_SETFL, 0);
    pid_t pid = 0;
    if (const int error = startHelper(helper, fileFd, memoryFd, writeEnd.get(), pid); error != 0) {
        run.startError = std::strerror(error);
        return run;
    }
    writeEnd.reset();
    follow(pid, readEnd.get(), run, image);
    return run;
}
