#include "platform/files/HelperOutputRelay.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace {

// A pipe takes this much at once, whole (atomically), once poll says it takes any.
constexpr std::size_t kMostWrite = 4096;

}  // namespace

HelperOutputRelay::~HelperOutputRelay() {
    if (dropped_ > 0) {
        const std::string line =
            "\n" + words_ + ": " + std::to_string(dropped_) + " more bytes dropped\n";
        writeWithoutWaiting(line.data(), line.size());
    }
}

void HelperOutputRelay::pass(int mostReads) {
    char buffer[4096];
    for (int reads = 0; open_ && reads < mostReads; ++reads) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            open_ = got < 0 && errno == EAGAIN;
            return;
        }
        passOn(buffer, std::size_t(got));
    }
}

std::string HelperOutputRelay::harmless(const char* bytes, std::size_t size) {
    std::string text(bytes, size);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
            c = '?';
        }
    }
    return text;
}

void HelperOutputRelay::passOn(const char* bytes, std::size_t size) {
    const std::size_t allowed = std::min(size, kMostBytes - passed_);
    std::size_t written = 0;
    if (allowed > 0) {
        const std::string text = harmless(bytes, allowed);
        written = writeWithoutWaiting(text.data(), text.size());
        passed_ += written;
    }
    dropped_ += size - written;
}

// A standard error whose reader has gone must not end this process with SIGPIPE (the helper
// writing to it directly would have ended alone): the signal is blocked in this thread for the
// write, and one the write raised is taken before it is unblocked. A standard error that takes
// nothing now (a full pipe no one reads, a stopped terminal) is not waited for: the caller's
// escape and the helper's limits are looked at in the same loop.
std::size_t HelperOutputRelay::writeWithoutWaiting(const char* bytes, std::size_t size) {
    sigset_t brokenPipe, before;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
    std::size_t written = 0;
    while (written < size) {
        pollfd out{out_, POLLOUT, 0};
        if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) {
            break;
        }
        const ssize_t done = ::write(out_, bytes + written, std::min(size - written, kMostWrite));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0 && errno == EPIPE && !sigismember(&before, SIGPIPE)) {
            const timespec now{0, 0};
            while (::sigtimedwait(&brokenPipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        if (done <= 0) {
            break;
        }
        written += std::size_t(done);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return written;
}
