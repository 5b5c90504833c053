#include "platform/acquire/SaneHelperSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/acquire/SaneHelperWire.h"
#include "platform/acquire/SaneSession.h"
#include "platform/files/ForkSafeMutex.h"
#include "platform/files/HelperOutputRelay.h"
#include "platform/files/HelperProcess.h"
#include "platform/files/OwnedFd.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

ForkSafeMutex limitsLock;
SaneHelperLimits limitsSet;  // guarded by limitsLock

// The helper set by saneSetAcquireHelper, else the one this build made, else sane-acquire
// beside this program.
#ifdef SANE_ACQUIRE_BUILT_HELPER
HelperProgramChoice helperChoice(SANE_ACQUIRE_BUILT_HELPER, "sane-acquire");
#else
HelperProgramChoice helperChoice(nullptr, "sane-acquire");
#endif

// "2 s", "1.5 s".
std::string secondsText(milliseconds span) {
    const double seconds = double(span.count()) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, seconds == std::floor(seconds) ? "%.0f s" : "%.1f s", seconds);
    return text;
}

// One run of the helper: started on one end of a socket, which becomes its standard input (the
// helper moves it off there before any backend runs, and puts /dev/null in its place), with its
// standard output and error a pipe whose text this side passes on to its own standard error,
// made harmless; no other descriptor of this process's reaches it. Ended and reaped, with
// anything it started, at the latest when this goes.
class HelperRun {
  public:
    HelperRun() = default;
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;
    ~HelperRun() { kill(); }

    // "" once started, else why it could not be. A page in the helper may take `frameBytes`.
    std::string start(const std::string& helper, const char* mode, std::size_t frameBytes) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return std::strerror(errno);
        socket_.reset(ends[0]);
        const OwnedFd theirs(ends[1]);
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return std::strerror(errno);
        output_.reset(pipe[0]);
        const OwnedFd outputTheirs(pipe[1]);
        // The helper's end blocks: a helper that writes faster than this side passes it on waits.
        ::fcntl(outputTheirs.get(), F_SETFL, 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
        posix_spawn_file_actions_adddup2(&actions, outputTheirs.get(), 1);
        posix_spawn_file_actions_adddup2(&actions, outputTheirs.get(), 2);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        describeHelperProcess(attributes);
        // The helper ends with this process: it is told which one that is, so that it can tell
        // whether this process went before it was started.
        std::string program = helper;
        std::string how = mode;
        std::string parent = std::to_string(::getpid());
        std::string page = std::to_string(frameBytes);
        char* argv[] = {program.data(), how.data(), parent.data(), page.data(), nullptr};
        const int error =
            ::posix_spawn(&pid_, helper.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = 0;
            return std::strerror(error);
        }
        ::fcntl(socket_.get(), F_SETFL, O_NONBLOCK);
        relay_.emplace(output_.get(), STDERR_FILENO, "sane-acquire");
        return "";
    }

    // Writes `text` whole (it is small); false when the helper no longer reads.
    bool send(const std::string& text) {
        std::size_t at = 0;
        while (at < text.size()) {
            const ssize_t wrote =
                ::send(socket_.get(), text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0 && errno == EAGAIN) {
                pollfd writable{socket_.get(), POLLOUT, 0};
                ::poll(&writable, 1, 10);
                continue;
            }
            if (wrote <= 0)
                return false;
            at += std::size_t(wrote);
        }
        return true;
    }

    // Waits up to `wait` for output and reads what is there (up to 4 MB, so that the caller's
    // checks come round); false at the end of the helper's output, and once the helper has
    // ended and all it wrote is read: a process left behind (the helper was killed before it
    // could end what its backend started) may hold the socket open.
    bool read(milliseconds wait, SaneHelperReplies& replies, std::vector<SaneHelperEvent>& events,
              bool& got) {
        got = false;
        pollfd readable[2] = {{socket_.get(), POLLIN, 0}, {relay_ ? relay_->fd() : -1, POLLIN, 0}};
        ::poll(readable, 2, int(wait.count()));
        if (relay_)
            relay_->pass();
        // Looked at before the reads: what the helper wrote before it ended is then all there.
        const bool gone = ended();
        for (int reads = 0; reads < 16; ++reads) {
            const ssize_t n = ::read(socket_.get(), buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno == EAGAIN && !gone;
            if (n == 0)
                return false;
            got = true;
            replies.feed(buffer_.data(), std::size_t(n), events);
        }
        return true;
    }

    // True once the helper has ended; its process group is killed, and it is reaped, with its
    // status in status().
    bool ended() {
        if (pid_ <= 0)
            return true;
        int status = 0;
        rusage usage{};
        if (!reapEndedHelper(pid_, status, usage))
            return false;
        status_ = status == -1 ? 0 : status;
        pid_ = 0;
        passTheRest();
        return true;
    }

    // Gives the helper up to `wait` to end on its own, then kills it. True when it ended.
    bool finish(milliseconds wait) {
        const Clock::time_point until = Clock::now() + wait;
        while (!ended()) {
            if (relay_)
                relay_->pass();  // a helper blocked on a full pipe could not end
            if (Clock::now() >= until) {
                kill();
                return false;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return true;
    }

    void kill() {
        if (pid_ <= 0)
            return;
        rusage usage{};
        status_ = killAndReapHelper(pid_, usage);
        pid_ = 0;
        passTheRest();
    }

    // How the helper ended, in words, for one that ended without saying so.
    std::string endWords() const {
        if (WIFSIGNALED(status_))
            return "The scanner's helper ended unexpectedly (signal " +
                   std::to_string(WTERMSIG(status_)) + ")";
        return "The scanner's helper ended unexpectedly (exit status " +
               std::to_string(WEXITSTATUS(status_)) + ")";
    }

  private:
    // What the ended helper left in its output.
    void passTheRest() {
        if (relay_)
            relay_->passTheRest();
    }

    pid_t pid_ = 0;
    int status_ = 0;
    OwnedFd socket_;
    OwnedFd output_;
    std::optional<HelperOutputRelay> relay_;  // declared after output_: goes before it
    std::vector<char> buffer_ = std::vector<char>(size_t(1) << 18);
};

}  // namespace

void saneSetAcquireHelper(const std::string& path) {
    helperChoice.set(path);
}

void saneSetHelperLimits(const SaneHelperLimits& limits) {
    std::lock_guard<ForkSafeMutex> guard(limitsLock);
    limitsSet = limits;
}

SaneHelperLimits saneHelperLimits() {
    std::lock_guard<ForkSafeMutex> guard(limitsLock);
    return limitsSet;
}

uint64_t saneMemoryBound() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return uint64_t(1) << 30;
    return uint64_t(pages) * uint64_t(size) / 4;
}

std::size_t saneHelperFrameBytes() {
    return std::size_t(std::min<uint64_t>(kSaneLargestFrameBytes, saneMemoryBound()));
}

const char* const kSaneMemoryBoundWords = "More pages would not fit in this machine's memory";

std::string saneStallWords(milliseconds limit) {
    return "The scanner did not respond for " + secondsText(limit) + "; its acquisition was ended";
}

SaneHelperSession::SaneHelperSession() : helper_(helperChoice.path()) {}

SaneHelperSession::SaneHelperSession(std::string helper, SaneHelperLimits limits)
    : helper_(std::move(helper)), fixedLimits_(limits) {}

SaneHelperLimits SaneHelperSession::limits() const {
    return fixedLimits_ ? *fixedLimits_ : saneHelperLimits();
}

bool SaneHelperSession::available() const {
    return ::access(helper_.c_str(), X_OK) == 0;
}

std::vector<SaneDevice> SaneHelperSession::devices() const {
    return listing().devices;
}

DeviceListing SaneHelperSession::listing(const std::atomic<bool>& stop) const {
    const SaneHelperLimits limits = this->limits();
    DeviceListing listing;
    HelperRun run;
    if (const std::string error = run.start(helper_, "devices", limits.frameBytes);
        !error.empty()) {
        listing.error = "Cannot start the scanner's helper " + helper_ + ": " + error;
        return listing;
    }
    SaneHelperReplies replies;
    std::vector<SaneHelperEvent> events;
    const Clock::time_point until = Clock::now() + limits.listing;
    bool complete = false, open = true, got = false;
    while (!complete && open && Clock::now() < until && !stop.load()) {
        open = run.read(milliseconds(50), replies, events, got);
        for (SaneHelperEvent& event : events) {
            if (event.kind == SaneHelperEvent::Kind::Device)
                listing.devices.push_back(std::move(event.device));
            complete = complete || event.kind == SaneHelperEvent::Kind::End;
            if (event.kind == SaneHelperEvent::Kind::Garbled && listing.error.empty()) {
                listing.error = "The scanner's helper wrote " + event.text;
                open = false;
            }
        }
        events.clear();
    }
    if (complete) {
        run.finish(limits.stop);
        return listing;
    }
    listing.devices.clear();
    if (stop.load()) {
        run.kill();
    } else if (!listing.error.empty()) {
        run.kill();
    } else if (open) {
        run.kill();
        listing.error = "The scanner's helper did not list the devices within " +
                        secondsText(limits.listing) + "; it was ended";
    } else {
        // Its output ended without the end of the list: it died, or ended its output and hangs.
        run.finish(limits.stop);
        listing.error = run.endWords();
    }
    return listing;
}

AcquireOutcome SaneHelperSession::acquire(const std::string& device,
                                          const std::vector<SaneOptionValue>& options,
                                          const std::function<void(AcquiredFrame&&)>& onPicture,
                                          const std::atomic<bool>& stop) const {
    return acquireWatched(device, options, onPicture, nullptr, stop);
}

AcquireOutcome SaneHelperSession::acquireWatched(
    const std::string& device, const std::vector<SaneOptionValue>& options,
    const std::function<void(AcquiredFrame&&)>& onPicture,
    const std::function<void(const AcquireProgress&)>& onProgress,
    const std::atomic<bool>& stop) const {
    const SaneHelperLimits limits = this->limits();
    AcquireOutcome outcome;
    uint64_t bytesTaken = 0;  // bytes of the pictures handed over
    bool bounded = false;     // a picture would have passed the bound on bytes
    const std::optional<std::string> request = saneHelperRequest(device, options, outcome.error);
    if (!request)
        return outcome;
    HelperRun run;
    if (const std::string error = run.start(helper_, "acquire", limits.frameBytes);
        !error.empty()) {
        outcome.error = "Cannot start the scanner's helper " + helper_ + ": " + error;
        return outcome;
    }
    run.send(*request);
    SaneHelperReplies replies;
    std::vector<SaneHelperEvent> events;
    Clock::time_point lastProgress = Clock::now();
    std::optional<Clock::time_point> cancelled;
    bool said = false;  // the helper gave its outcome
    bool open = true;
    while (open && !said) {
        bool got = false;
        open = run.read(milliseconds(50), replies, events, got);
        if (got)
            lastProgress = Clock::now();
        for (SaneHelperEvent& event : events) {
            switch (event.kind) {
                case SaneHelperEvent::Kind::Picture:
                    if (!said && !stop.load() && !bounded) {
                        const uint64_t bytes = event.picture.pixels.size();
                        if (bytes > limits.bytes || bytesTaken > limits.bytes - bytes) {
                            // The helper is asked to stop as by a cancel; what it sends until
                            // it ends is read and dropped.
                            bounded = true;
                            run.send(kSaneHelperCancel);
                            cancelled = Clock::now();
                            break;
                        }
                        bytesTaken += bytes;
                        onPicture(std::move(event.picture));
                        ++outcome.pictures;
                    }
                    break;
                case SaneHelperEvent::Kind::Progress:
                    if (onProgress && !said && !stop.load() && !bounded)
                        onProgress({outcome.pictures + 1, event.read, event.total});
                    break;
                case SaneHelperEvent::Kind::Error:
                    if (!said)
                        outcome.error = event.text;
                    said = true;
                    break;
                case SaneHelperEvent::Kind::End:
                    outcome.feederEmpty = !said && event.feederEmpty;
                    said = true;
                    break;
                case SaneHelperEvent::Kind::Garbled:
                    if (!said)
                        outcome.error = "The scanner's helper wrote " + event.text;
                    said = true;
                    run.kill();
                    break;
                default:
                    break;
            }
        }
        events.clear();
        if (said || !open)
            break;
        const Clock::time_point now = Clock::now();
        if (stop.load() && !cancelled) {
            run.send(kSaneHelperCancel);
            cancelled = now;
        }
        if (cancelled && now - *cancelled > limits.stop) {
            run.kill();
            outcome.error = bounded ? kSaneMemoryBoundWords
                                    : "The scanner did not stop when asked; its acquisition "
                                      "was ended";
            return outcome;
        }
        if (now - lastProgress > limits.stall) {
            run.kill();
            outcome.error = saneStallWords(limits.stall);
            return outcome;
        }
    }
    // The outcome is known; the helper closes the device and ends, or is ended (a backend
    // can hang in its cancel or close).
    if (said) {
        run.finish(limits.stop);
        if (bounded) {
            outcome.error = kSaneMemoryBoundWords;
            outcome.feederEmpty = false;
        }
        return outcome;
    }
    // Its output ended without an outcome: it died, or ended its output and hangs.
    run.finish(limits.stop);
    outcome.error = bounded       ? kSaneMemoryBoundWords
                    : stop.load() ? "Operation was cancelled"
                                  : run.endWords();
    return outcome;
}
