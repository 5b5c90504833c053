// sane-acquire: SANE's calls in a process of their own. A backend that hangs (in sane_cancel,
// say, waiting for a reader thread stuck on a lock that will never be let go) or corrupts its
// allocator then stops only this process, which the caller ends; the program that asked goes
// on. One run lists the devices or makes one acquisition (see SaneHelperWire.h), then ends.
// Before any backend is loaded the process is contained (SaneHelperConfine.h): no terminal,
// no capability, a memory limit, and nothing its backends start outlives it.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "platform/acquire/SaneHelperConfine.h"
#include "platform/acquire/SaneHelperSession.h"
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
            saneHelperEnd(3);  // the caller is gone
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

int acquire(std::size_t frameBytes) {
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
    session.limitFrameBytes(frameBytes);
    SaneProgressSteps steps;
    int pictures = 0;
    bool said = false;  // the outcome was sent
    session.watch({[&steps](uint64_t read, uint64_t total) {
                       if (steps.worthReporting(read, total, std::chrono::steady_clock::now()))
                           send(saneHelperProgressLine(read, total));
                   },
                   [&said](const AcquireOutcome& outcome) {
                       said = true;
                       send(saneHelperEndLine(outcome));
                   }});
    try {
        session.acquire(
            device, options,
            [&pictures](AcquiredFrame&& picture) {
                send(saneHelperPictureHeader(picture));
                send(picture.pixels.data(), picture.pixels.size());
                ++pictures;
            },
            stop);
    } catch (const std::bad_alloc&) {
        // The memory limit, reached before a page's own limit (by a picture being made, say).
        if (!said)
            send(saneHelperEndLine({pictures, saneFrameTooLargeWords(frameBytes)}));
        return 2;
    }
    return 0;  // sane_exit as the session goes
}

}  // namespace

// The caller's socket comes as standard input, standard output and error as the pipe whose
// text the caller passes on; arguments: the mode, the caller's pid, and the most bytes one page
// may take.
int main(int argc, char** argv) {
    saneHelperEndWithCaller(argc >= 3 ? argv[2] : nullptr);
    // The socket goes where no backend takes it for its standard input, and no program a
    // backend starts inherits it.
    caller = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (caller < 0 || nothing < 0 || ::dup2(nothing, 0) < 0 || ::dup2(2, 1) < 0) {
        std::perror("sane-acquire");
        saneHelperEnd(1);
    }
    ::close(nothing);
    if (!saneHelperDropPrivileges()) {
        std::perror("sane-acquire: cannot drop its privileges");
        saneHelperEnd(1);
    }
    const std::size_t frameBytes =
        argc == 4 ? std::size_t(std::strtoull(argv[3], nullptr, 10)) : saneHelperFrameBytes();
    saneHelperLimitMemory(frameBytes);
    const std::string mode = argc >= 2 && argc <= 4 ? argv[1] : "";
    int status = 2;
    if (mode == "devices") {
        status = listDevices();
    } else if (mode == "acquire") {
        status = acquire(frameBytes);
    } else {
        std::fprintf(stderr, "usage: sane-acquire devices | acquire (a request on standard input) "
                     "[the caller's pid [the most bytes of a page]]\n");
    }
    saneHelperEnd(status);
}
