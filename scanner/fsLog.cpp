/*
 * Writes the command log. A global enabled flag, a mutex-guarded file path and a per-thread mute
 * count decide whether a line reaches the file. Each append opens the file for appending, writes
 * and closes it under the mutex, so lines from different threads do not interleave. logOpen sets
 * the path and truncates the file. logPrintf and fsLogResult check logWanted before formatting, so
 * a disabled log skips that work. logView starts a viewer on the path and reaps it from a detached
 * thread.
 */
#include "scanner/fsLog.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Atomic so it can be read without the mutex. gPath stays empty until logOpen, so nothing is
// written before then even though the flag starts true.
std::atomic<bool> gEnabled{true};
std::mutex gPathMutex;  // guards gPath and serialises appends from the UI and worker threads
std::string gPath;
// Per thread, so a LogMute on one thread leaves the other threads writing.
thread_local int gMuted = 0;  // LogMute scopes open on this thread

// Appends bytes to the log file; a file that cannot be opened drops the line.
void appendToLog(const char* data, size_t size) {
    // Checked before the lock, so a disabled or muted write returns without taking the mutex.
    if (!gEnabled.load() || gMuted > 0)
        return;
    std::lock_guard lock(gPathMutex);
    if (gPath.empty())
        return;
    FILE* f = std::fopen(gPath.c_str(), "ab");
    if (!f)
        return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Two passes, because a va_list can be consumed only once: the copy measures the length, then args
// fills a buffer of n + 1 bytes for the terminator. n <= 0 covers both empty output and an
// encoding error.
std::string formatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string formatS(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatS(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    return text;
}

}  // namespace

// Enables first. If making the path absolute fails, ec is set and the path is kept as given. An
// empty path leaves gPath empty: no file is created and later appends are dropped.
void logOpen(const std::string& path) {
    gEnabled.store(true);
    std::error_code ec;
    std::filesystem::path absolute =
        path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, ec);
    std::lock_guard lock(gPathMutex);
    gPath = ec ? path : absolute.string();
    // "wb" truncates a log left from an earlier run.
    if (FILE* f = gPath.empty() ? nullptr : std::fopen(gPath.c_str(), "wb"))
        std::fclose(f);
}

LogMute::LogMute() {
    ++gMuted;
}

LogMute::~LogMute() {
    --gMuted;
}

void logDisable() {
    gEnabled.store(false);
}

bool logEnabled() {
    return gEnabled.load();
}

bool logWanted() {
    return gEnabled.load() && gMuted == 0;
}

std::string logPath() {
    std::lock_guard lock(gPathMutex);
    return gPath;
}

void logWrite(const std::string& text) {
    appendToLog(text.data(), text.size());
}

void logWriteBuffer(const std::string& buffer) {
    appendToLog(buffer.data(), buffer.size());
}

void logPrintf(const char* format, ...) {
    if (!logWanted())
        return;
    va_list args;
    va_start(args, format);
    std::string text = formatV(format, args);
    va_end(args);
    appendToLog(text.data(), text.size());
}

int logView(const std::string& viewer) {
    // An empty viewer returns ENOENT without spawning anything. posix_spawnp searches PATH for the
    // viewer.
    if (viewer.empty())
        return ENOENT;
    std::string path = logPath();
    std::vector<char*> argv{const_cast<char*>(viewer.c_str()), const_cast<char*>(path.c_str()),
                            nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own, so the viewer survives a terminal's hang-up of this program.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, viewer.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return rc;
    // Not waited for: a detached thread reaps the viewer when it ends, leaving no zombie.
    std::thread([pid] {
        int status = 0;
        // Retries while waitpid is interrupted by a signal.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

// Three layouts. 0 to 9 print plain. A negative result prints its hex magnitude and decimal value,
// so -5 gives "returned  -x0005 = -5 ". Above 9 adds hex with a three-space indent, so 255 gives
// "returned 255 = xFF ".
std::string fsResultLine(const std::string& name, long result) {
    const char* n = name.c_str();
    if (result >= 0 && result <= 9)
        return formatS("  \"%s\" returned %ld\n\n\n", n, result);
    if (result < 0) {
        // Negated in 64 bits, so the most negative int shows its true magnitude.
        long long magnitude = -static_cast<long long>(result);
        return formatS("  \"%s\" returned  -x%04llX = %ld \n\n\n", n, magnitude, result);
    }
    return formatS("   \"%s\" returned %ld = x%lX \n\n\n", n, result,
                   static_cast<unsigned long>(result));
}

void fsLogResult(const std::string& name, int result) {
    if (!logWanted())
        return;
    logWrite(fsResultLine(name, result));
}
