// sane-acquire: SANE's calls in a process of their own. A backend that hangs (in sane_cancel,
// say, waiting for a reader thread stuck on a lock that will never be let go) or corrupts its
// allocator then stops only this process, which the caller ends; the program that asked goes
// on. One run lists the devices or makes one acquisition (see SaneHelperWire.h), then ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/acquire/SaneHelperWire.h"
#include "platform/acquire/SaneSession.h"

namespace {

// The caller's socket, moved off descriptors 0 and 1: what a backend writes to standard output
// goes to standard error instead, and cannot be taken for a reply.
int caller = -1;

void send(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(caller, bytes, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            ::_exit(3);  // the caller is gone
        bytes += wrote;
        size -= std::size_t(wrote);
    }
}

void send(const std::string& text) {
    send(text.data(), text.size());
}

// Reads one line of the caller's; false at the end of its input.
bool readLine(std::string& line) {
    line.clear();
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(caller, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}

int listDevices() {
    {
        SaneSession session;
        for (const SaneDevice& device : session.devices())
            send(saneHelperDeviceLine(device));
        send("end\n");
    }  // sane_exit
    return 0;
}

int acquire() {
    std::string device;
    std::vector<SaneOptionValue> options;
    std::string line, error;
    for (bool go = false; !go;) {
        if (!readLine(line))
            return 0;  // the caller left before the request was complete
        if (!saneHelperTakeRequestLine(line, device, options, go, error)) {
            send(saneHelperEndLine({0, error}));
            return 2;
        }
    }
    // The caller's "cancel", or its end, stops the acquisition between reads. This thread is
    // not joined: the process ends without waiting for it.
    static std::atomic<bool> stop{false};
    std::thread([] {
        std::string request;
        while (readLine(request) && request + "\n" != kSaneHelperCancel) {
        }
        stop = true;
    }).detach();

    SaneSession session;
    SaneProgressSteps steps;
    session.watch({[&steps](uint64_t read, uint64_t total) {
                       if (steps.worthReporting(read, total, std::chrono::steady_clock::now()))
                           send(saneHelperProgressLine(read, total));
                   },
                   [](const AcquireOutcome& outcome) { send(saneHelperEndLine(outcome)); }});
    session.acquire(
        device, options,
        [](AcquiredFrame&& picture) {
            send(saneHelperPictureHeader(picture));
            send(picture.pixels.data(), picture.pixels.size());
        },
        stop);
    return 0;  // sane_exit as the session goes
}

// Ends this process with the process that started it (`parent`, the pid it passed, else the
// present parent): a helper left behind in its own session would keep the scanner for ever
// while its backend hangs. A parent that went before this was set is seen by the parent pid,
// which is then another process's (the reaper's that took this one over). The kernel sends the
// signal when the thread that started this ends; the caller's runs end before their thread.
void endWithParent(const char* parent) {
    const pid_t started = parent != nullptr ? pid_t(std::atol(parent)) : ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != started)
        ::kill(::getpid(), SIGKILL);  // as the parent's death would have
}

}  // namespace

int main(int argc, char** argv) {
    endWithParent(argc == 3 ? argv[2] : nullptr);
    caller = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (caller < 0 || nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(2, 1) < 0) {
        std::perror("sane-acquire");
        return 1;
    }
    const std::string mode = argc == 2 || argc == 3 ? argv[1] : "";
    int status = 2;
    if (mode == "devices") {
        status = listDevices();
    } else if (mode == "acquire") {
        status = acquire();
    } else {
        std::fprintf(stderr, "usage: sane-acquire devices | acquire (a request on standard input) "
                     "[the caller's pid]\n");
    }
    // Ends without the exit handlers: a backend's threads may still hold what they would run.
    std::fflush(stderr);
    ::_exit(status);
}
