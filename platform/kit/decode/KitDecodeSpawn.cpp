#include "platform/kit/decode/KitDecodeSpawn.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files/HelperOutputRelay.h"
#include "platform/files/HelperProcess.h"
#include "platform/files/OwnedFd.h"
#include "platform/kit/decode/KitDecodeWire.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCheckMilliseconds = 50;  // how often escape and the clock are looked at

// The variables of this process's environment that the helper gets, and no other (never
// LD_PRELOAD or the like, nor anything else of the caller's: a decoder taken over could put it
// into the picture): what the helper's code reads and decodes alike by in this process. The
// locale, which the metafile reader's text conversion looks at; FreeType's properties, which
// change how the metafiles' text is drawn; the number of the kit's worker threads. Not the
// decoders' own settings that would lift their limits or start threads (JPEGMEM, libtiff's
// LIBTIFF_*, OPJ_NUM_THREADS), nor HOME and the XDG folders: the helper reads no user's
// configuration or fonts.
constexpr const char* kPassedVariables[] = {
    "LANG",         "LC_ALL",        "LC_CTYPE", "FREETYPE_PROPERTIES", "SUITE_THREADS",
#if defined(__SANITIZE_ADDRESS__)
    "ASAN_OPTIONS", "UBSAN_OPTIONS",
#endif
};

}  // namespace

// The environment the helper gets (kPassedVariables). The sanitizers' allocator aborts on a
// request it cannot meet; in the helper it returns null, as glibc's does under the memory
// limit, so that a decoder refuses as it would in a release build. Its quarantine of freed
// blocks (256 MB by default) would count against the memory watch: a letter whose text
// rendering frees block after block reached 276 MB resident; with 16 MB it stays at 65 MB.
// The leak check is off in the helper: it ends with _exit, before which the check never runs,
// and should a decoder call exit, the check could not run under the helper's system-call filter
// (it stops the process's threads from a process of its own, started with clone and attached
// with ptrace) and would print a fatal error of its own instead. The sanitizers' reports of
// faults still come, with their stacks named in process.
KitHelperEnvironment::KitHelperEnvironment() {
    std::vector<std::string>& entries = entries_;
    for (const char* name : kPassedVariables) {
        if (const char* value = std::getenv(name)) {
            entries.push_back(std::string(name) + "=" + value);
        }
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
    *asan += "allocator_may_return_null=1:quarantine_size_mb=16:detect_leaks=0";
#endif
    for (std::string& entry : entries_) {
        pointers_.push_back(entry.data());
    }
    pointers_.push_back(nullptr);
}

namespace {

// The helper's descriptors 0-5 as KitDecodeWire.h says, and no other: standard input is
// /dev/null, standard output and error the pipe `output` that this side reads, so that no
// terminal is within the helper's reach (a descriptor of one, once open, lets it type into the
// terminal whatever the helper's confinement).
void describeDescriptors(posix_spawn_file_actions_t& actions, int file, int memory, int status,
                         int output) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawn_file_actions_adddup2(&actions, file, kKitDecodeFileFd);
    posix_spawn_file_actions_adddup2(&actions, memory, kKitDecodeMemoryFd);
    posix_spawn_file_actions_adddup2(&actions, status, kKitDecodeStatusFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kKitDecodeStatusFd + 1);
}

// Starts `helper --serve`: no shell, a fixed command line. The descriptors are first copied
// above the helper's numbers, so that no dup2 overwrites another's source. 0, or the error.
int startHelper(const std::string& helper, int fileFd, int memoryFd, int statusFd, int outputFd,
                pid_t& pid) {
    const OwnedFd file(::fcntl(fileFd, F_DUPFD_CLOEXEC, 10));
    const OwnedFd memory(::fcntl(memoryFd, F_DUPFD_CLOEXEC, 10));
    const OwnedFd status(::fcntl(statusFd, F_DUPFD_CLOEXEC, 10));
    const OwnedFd output(::fcntl(outputFd, F_DUPFD_CLOEXEC, 10));
    if (file.get() < 0 || memory.get() < 0 || status.get() < 0 || output.get() < 0) {
        return errno;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    describeDescriptors(actions, file.get(), memory.get(), status.get(), output.get());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    describeHelperProcess(attributes);
    KitHelperEnvironment environment;
    std::string program = helper;
    std::string serve = "--serve";
    char* argv[] = {program.data(), serve.data(), nullptr};
    const int error = ::posix_spawn(&pid, helper.c_str(), &actions, &attributes, argv, environment.envp());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Bytes of the shared memory that hold pages, wherever they are mapped, or not at all.
uint64_t sharedMemoryBytes(int memoryFd) {
    struct stat info {};
    return ::fstat(memoryFd, &info) == 0 && info.st_blocks > 0 ? uint64_t(info.st_blocks) * 512 : 0;
}

// The memory the helper holds: its own pages (those it maps from files or the shared memory
// aside) and every page of the shared memory. The address-space limit the helper sets on itself
// counts only what it maps: a helper that fills the shared memory with pwrite, without mapping
// it, would hold gigabytes beyond it. In sanitizer builds the helper cannot limit its address
// space (the shadow memory alone reserves terabytes of it): there this is its only memory
// limit, and the helper's allocator returns null instead of aborting (KitHelperEnvironment), and
// keeps a small quarantine of freed blocks. The sanitizers cost time as well: their build's CPU
// limits are the release build's times kSanitizerCost (KitDecodeLimits.cpp), 4. Measured on
// kit-decode, best of three runs of each build, CPU time: the A4 letter 0.70 s against 1.79 s
// (2.6 x), the four rectangle gradients 0.67 against 1.18 (1.8 x), the two radial gradients
// 0.77 against 1.23 (1.6 x), the small GIF on a 10000 x 10000 screen 0.21 against 0.57
// (2.7 x), the flat 13000 x 13000 JPEG-2000 1.13 against 3.82 (3.4 x), the flat colour
// 8000 x 8000 one 6.5 against 10.6 (1.6 x).
uint64_t heldBytes(pid_t pid, int memoryFd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
    std::FILE* statm = std::fopen(path, "re");
    unsigned long long pages = 0, resident = 0, shared = 0;
    const bool read =
        statm != nullptr && std::fscanf(statm, "%llu %llu %llu", &pages, &resident, &shared) == 3;
    if (statm != nullptr) {
        std::fclose(statm);
    }
    const uint64_t own =
        read && resident > shared ? (resident - shared) * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
    return own + sharedMemoryBytes(memoryFd);
}

// The status lines read so far, applied as they complete.
class StatusLines {
  public:
    StatusLines(KitHelperRun& run, KitImage& image) : run_(run), image_(image) {}

    // Reads what is there, up to 64 KB (a helper that floods the pipe must not keep this side
    // from its other checks); false at the end of the pipe.
    bool readFrom(int fd) {
        char buffer[4096];
        for (int reads = 0; reads < 16; ++reads) {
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
        return true;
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
        // The helper's reporting thread may write a progress it read before the decode ended
        // after the end's own last progress and "done": nothing after "done" counts.
        if (run_.done) {
            return;
        }
        if (std::sscanf(line.c_str(), "progress %d", &percent) == 1) {
            image_.SetProgress(std::clamp(percent, KitImage::kProgressUnknown, 100));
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

// Kills the helper and anything it started, and reaps it.
void killAndReap(pid_t pid, KitHelperRun& run, KitHelperRun::End why) {
    rusage usage{};
    killAndReapHelper(pid, usage);
    run.end = why;
    run.cpuSeconds = cpuSecondsOf(usage);
}

// True once the helper has ended, with how in `run` (see reapEndedHelper). A helper reaped
// elsewhere is gone without a status.
bool ended(pid_t pid, KitHelperRun& run) {
    int status = 0;
    rusage usage{};
    if (!reapEndedHelper(pid, status, usage)) {
        return false;
    }
    if (status == -1) {
        run.end = KitHelperRun::End::Exited;
        run.status = run.done ? 0 : -1;
        return true;
    }
    run.end = WIFSIGNALED(status) ? KitHelperRun::End::Signalled : KitHelperRun::End::Exited;
    run.status = WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
    run.cpuSeconds = cpuSecondsOf(usage);
    return true;
}

// What a "stat" file tells of a process (its threads together) or of one thread.
struct StatFields {
    char state = 0;
    long long ticks = -1;  // CPU time, user and system, in clock ticks
    long threads = 0;      // of a process: its threads
};

// The fields of the "stat" file at `path`; false when it cannot be read.
bool readStat(const char* path, StatFields& fields) {
    std::FILE* stat = std::fopen(path, "re");
    if (stat == nullptr) {
        return false;
    }
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // "pid (name) state ...": fields 14 and 15, user and system time, and 20, the threads,
    // follow the name, which may hold blanks and brackets.
    const char* rest = read ? std::strrchr(line, ')') : nullptr;
    unsigned long long user = 0, system = 0;
    if (rest == nullptr ||
        std::sscanf(rest + 1,
                    " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %*d %ld",
                    &fields.state, &user, &system, &fields.threads) != 4) {
        return false;
    }
    fields.ticks = (long long)(user + system);
    return true;
}

// Whether a thread of process `pid` other than `leftOut` is running, waiting for a core, or in
// an uninterruptible wait (see kitProcessHeldByMachine).
bool heldByMachine(pid_t pid, pid_t leftOut) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR* tasks = ::opendir(path);
    if (tasks == nullptr) {
        return false;
    }
    bool held = false;
    while (const dirent* task = held ? nullptr : ::readdir(tasks)) {
        if (task->d_name[0] == '.' || std::atoi(task->d_name) == leftOut) {
            continue;
        }
        char statPath[320];
        std::snprintf(statPath, sizeof statPath, "/proc/%d/task/%s/stat", int(pid), task->d_name);
        StatFields fields;
        held = readStat(statPath, fields) && (fields.state == 'R' || fields.state == 'D');
    }
    ::closedir(tasks);
    return held;
}

}  // namespace

bool kitProcessHeldByMachine(pid_t pid) {
    return heldByMachine(pid, -1);
}

namespace {

// What the caller watches of the helper in /proc, whatever the helper does with its own
// limits and signals: its CPU time across all its threads, its threads, and whether its
// decoder makes progress.
//
// The decoder makes progress while, within the stall limit, the CPU time of the helper's
// threads other than its main thread (looked at every quarter second) has grown, or one of
// them (or the main thread, while it is the only one) was seen waiting for a core or for a disk
// (a busy machine or a slow file system holds it up, not the file). The main thread only reports the decoder's progress (KitDecodeServe.cpp):
// its own time is not the decoder's. A decoder that waits on nothing but time (a sleep, a lock
// that no one will let go, a pipe that is never written) is killed by this, whatever its time
// limits.
class HelperWatch {
  public:
    HelperWatch(pid_t pid, Clock::time_point start)
        : pid_(pid), lastLook_(start), lastMove_(start) {
        std::snprintf(processStat_, sizeof processStat_, "/proc/%d/stat", int(pid));
        std::snprintf(mainStat_, sizeof mainStat_, "/proc/%d/task/%d/stat", int(pid), int(pid));
    }

    // The limit the helper is over, if it is.
    std::optional<KitHelperRun::End> overLimit(const KitHelperRun& run) {
        StatFields process;
        if (!readStat(processStat_, process)) {
            return std::nullopt;
        }
        if (process.threads > run.mostThreads) {
            return KitHelperRun::End::TooManyThreads;
        }
        if (double(process.ticks) >
            (run.limits.cpuSeconds() + kCpuGraceSeconds) * ticksPerSecond_) {
            return KitHelperRun::End::OverCpu;
        }
        return std::nullopt;
    }

    bool stalled(double stallSeconds) {
        const Clock::time_point now = Clock::now();
        if (now - lastLook_ < std::chrono::milliseconds(250)) {
            return false;
        }
        lastLook_ = now;
        StatFields process, main;
        const long long decoder = readStat(processStat_, process) && readStat(mainStat_, main)
                                      ? process.ticks - main.ticks
                                      : -1;
        // While the helper has one thread, that thread starts the decode and reports nothing:
        // its state counts as the decoder's would.
        const pid_t reporter = process.threads > 1 ? pid_ : -1;
        // Only time beyond the most seen counts: the two files are not read at one instant.
        if (decoder > decoderTicks_ || heldByMachine(pid_, reporter)) {
            decoderTicks_ = std::max(decoder, decoderTicks_);
            lastMove_ = now;
            return false;
        }
        return std::chrono::duration<double>(now - lastMove_).count() > stallSeconds;
    }

  private:
    // The helper's own CPU-time timer ends it at its limit; the caller's look, which may come
    // just before it reads the helper's word of a larger picture, allows this much more.
    static constexpr double kCpuGraceSeconds = 0.05;
    const double ticksPerSecond_ = double(::sysconf(_SC_CLK_TCK));
    pid_t pid_;
    char processStat_[64];
    char mainStat_[64];
    Clock::time_point lastLook_, lastMove_;
    long long decoderTicks_ = -1;
};

// Why the helper must be stopped now, if it must.
std::optional<KitHelperRun::End> stopFor(pid_t pid, int memoryFd, const KitHelperRun& run,
                                         const KitImage& image, Clock::time_point start,
                                         HelperWatch& watch) {
    if (image.GetEscape() > 0) {
        return KitHelperRun::End::Cancelled;
    }
    if (std::chrono::duration<double>(Clock::now() - start).count() > run.limits.wallSeconds()) {
        return KitHelperRun::End::TimedOut;
    }
    if (const auto over = watch.overLimit(run)) {
        return over;
    }
    if (watch.stalled(run.limits.stallSeconds())) {
        return KitHelperRun::End::Stalled;
    }
    if (heldBytes(pid, memoryFd) > run.limits.memoryBytes()) {
        return KitHelperRun::End::OverMemory;
    }
    return std::nullopt;
}

// Follows the helper until it ends or is stopped; anything it started goes with it.
void follow(pid_t pid, int statusFd, int outputFd, int memoryFd, KitHelperRun& run,
            KitImage& image) {
    const Clock::time_point start = Clock::now();
    HelperWatch watch(pid, start);
    StatusLines lines(run, image);
    HelperOutputRelay output(outputFd, STDERR_FILENO, "kit-decode");
    // Readable once the helper has ended; without it, the end is looked for every millisecond
    // once the pipe has closed.
    OwnedFd exited(int(::syscall(SYS_pidfd_open, pid, 0)));
    bool pipeOpen = true;
    for (;;) {
        pollfd watched[3] = {{pipeOpen ? statusFd : -1, POLLIN, 0},
                             {exited.get(), POLLIN, 0},
                             {output.fd(), POLLIN, 0}};
        ::poll(watched, 3, pipeOpen || exited.get() >= 0 ? kCheckMilliseconds : 1);
        pipeOpen = pipeOpen && lines.readFrom(statusFd);
        output.pass();
        if (ended(pid, run)) {
            lines.readFrom(statusFd);
            output.passTheRest();
            // What it left in the shared memory since the last look counts as well.
            if (sharedMemoryBytes(memoryFd) > run.limits.memoryBytes()) {
                run.end = KitHelperRun::End::OverMemory;
            }
            break;
        }
        if (const auto why = stopFor(pid, memoryFd, run, image, start, watch)) {
            killAndReap(pid, run, *why);
            output.passTheRest();
            break;
        }
    }
}

}  // namespace

KitHelperRun kitRunDecodeHelper(const std::string& helper, int fileFd, int memoryFd,
                                const KitDecodeLimits& limits, uint32_t imageType,
                                KitImage& image) {
    KitHelperRun run(limits, kitDescriptorBytes(fileFd), imageType);
    int statusFds[2];
    int outputFds[2];
    if (::pipe2(statusFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        run.startError = std::strerror(errno);
        return run;
    }
    OwnedFd readEnd(statusFds[0]);
    OwnedFd writeEnd(statusFds[1]);
    if (::pipe2(outputFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        run.startError = std::strerror(errno);
        return run;
    }
    OwnedFd outputReadEnd(outputFds[0]);
    OwnedFd outputWriteEnd(outputFds[1]);
    // The helper's ends block: a helper that writes faster than this side reads waits.
    ::fcntl(writeEnd.get(), F_SETFL, 0);
    ::fcntl(outputWriteEnd.get(), F_SETFL, 0);
    pid_t pid = 0;
    if (const int error =
            startHelper(helper, fileFd, memoryFd, writeEnd.get(), outputWriteEnd.get(), pid);
        error != 0) {
        run.startError = std::strerror(error);
        return run;
    }
    writeEnd.reset();
    outputWriteEnd.reset();
    follow(pid, readEnd.get(), outputReadEnd.get(), memoryFd, run, image);
    return run;
}
