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

// The next character of `available` bytes at `bytes`, made harmless (as
// HelperOutputRelay::harmless says) into `text`: the bytes it took, or 0 when its bytes are not
// all there yet and more may come (`atEnd` false).
std::size_t nextCharacter(const unsigned char* bytes, std::size_t available, bool atEnd,
                          std::string& text) {
    const unsigned char lead = bytes[0];
    text.clear();
    if (lead < 0x80) {
        const bool control = (lead < 0x20 && lead != '\n' && lead != '\t') || lead == 0x7F;
        text += control ? '?' : char(lead);
        return 1;
    }
    // Well-formed UTF-8: the lead byte says the length; the second byte's range shuts out
    // overlong forms, surrogates and values past U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0) {
        text += '?';
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == available) {
            if (!atEnd) {
                return 0;
            }
            text += '?';
            return i;
        }
        const unsigned char next = bytes[i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            // The bytes so far are no character: one '?' for them, and the next is looked at
            // afresh.
            text += '?';
            return i;
        }
    }
    // U+0080-U+009F, the C1 controls: C2 80 to C2 9F.
    if (lead == 0xC2 && bytes[1] < 0xA0) {
        text += '?';
    } else {
        text.assign(reinterpret_cast<const char*>(bytes), length);
    }
    return length;
}

}  // namespace

HelperOutputRelay::HelperOutputRelay(int fd, int out, const std::string& name)
    : fd_(fd), out_(out), name_(name), mark_(name + "[helper]: ") {}

HelperOutputRelay::~HelperOutputRelay() {
    // A character left without its last bytes is passed as '?'.
    take(nullptr, 0, true);
    endLine();
    if (dropped_ > 0) {
        const std::string line = std::string(outCut_ ? "\n" : "") + name_ + ": " +
                                 std::to_string(dropped_) + " more bytes dropped\n";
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
        take(buffer, std::size_t(got), false);
    }
}

std::string HelperOutputRelay::harmless(const char* bytes, std::size_t size) {
    std::string text, character;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t used = 0; used < size;) {
        used += nextCharacter(at + used, size - used, true, character);
        text += character;
    }
    return text;
}

void HelperOutputRelay::take(const char* bytes, std::size_t size, bool atEnd) {
    // Once not even an empty marked line fits, the rest is only counted.
    if (passed_ + mark_.size() + 1 > kMostBytes) {
        dropped_ += partial_.size() + lineRawBytes_ + size;
        partial_.clear();
        line_.clear();
        lineRawBytes_ = 0;
        return;
    }
    std::string held = std::move(partial_);
    held.append(bytes, size);
    partial_.clear();
    const auto* at = reinterpret_cast<const unsigned char*>(held.data());
    std::string character;
    for (std::size_t used = 0; used < held.size();) {
        const std::size_t took = nextCharacter(at + used, held.size() - used, atEnd, character);
        if (took == 0) {
            partial_.assign(held, used);
            return;
        }
        used += took;
        if (character == "\n") {
            lineRawBytes_ += took;
            passLine(line_, lineRawBytes_);
            line_.clear();
            lineRawBytes_ = 0;
            continue;
        }
        if (line_.size() + character.size() > kLongestLine) {
            endLine();
        }
        line_ += character;
        lineRawBytes_ += took;
    }
}

void HelperOutputRelay::endLine() {
    if (lineRawBytes_ > 0) {
        passLine(line_, lineRawBytes_);
    }
    line_.clear();
    lineRawBytes_ = 0;
}

void HelperOutputRelay::passLine(const std::string& text, std::size_t rawBytes) {
    std::string line = outCut_ ? "\n" : "";
    line += mark_;
    line += text;
    line += '\n';
    if (passed_ + line.size() > kMostBytes) {
        dropped_ += rawBytes;
        return;
    }
    const std::size_t written = writeWithoutWaiting(line.data(), line.size());
    passed_ += written;
    if (written < line.size()) {
        dropped_ += rawBytes;
    }
    if (written > 0) {
        outCut_ = written < line.size();
    }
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
