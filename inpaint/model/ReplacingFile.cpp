/*
 * Writes a file through a uniquely named temporary beside the target and renames it over the
 * target on commit. The constructor creates the temporary, writeAll or stream() fills it, and
 * commit() closes and renames it. Any failure sets failed_, and discard(), which the destructor
 * also calls, closes the descriptor and removes the temporary. Use writeAll or stream but not
 * both, because writeAll fails once a stream exists.
 */
#include "ReplacingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<unsigned> tempCounter{0};

std::string tempNameFor(const std::string& target) {
    // The name is the target plus ".part-", the process id and a per-process counter, such as
    // "out.bmp.part-4321-0", so writers in one process get distinct names.
    return target + ".part-" + std::to_string(::getpid()) + "-" +
           std::to_string(tempCounter.fetch_add(1));
}

}  // namespace

ReplacingFile::ReplacingFile(const char* target) {
    if (target == nullptr || *target == '\0') {
        return;
    }
    target_ = target;
    for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
        temp_ = tempNameFor(target_);
        // O_EXCL makes creation fail when the name exists. Only that case retries with the next
        // counter value, up to eight times; any other error stops the loop.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        // Without a descriptor there is no temporary to remove later.
        temp_.clear();
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

bool ReplacingFile::writeAll(const void* bytes, std::size_t n) {
    if (!ok() || stream_ != nullptr) {
        failed_ = true;
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t done = ::write(fd_, p, n);
        // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
        // cannot spin without progress.
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            failed_ = true;
            return false;
        }
        p += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

std::FILE* ReplacingFile::stream() {
    if (stream_ == nullptr && ok()) {
        stream_ = ::fdopen(fd_, "wb");
        if (stream_ == nullptr) {
            failed_ = true;
        }
    }
    return stream_;
}

bool ReplacingFile::commit() {
    if (!ok()) {
        discard();
        return false;
    }
    bool closed = true;
    if (stream_ != nullptr) {
        closed = std::fflush(stream_) == 0 && !std::ferror(stream_);
        // fclose runs even when the flush failed, so the stream is always released; both steps
        // must succeed.
        closed = (std::fclose(stream_) == 0) && closed;
        stream_ = nullptr;
    } else {
        closed = ::close(fd_) == 0;
    }
    // The descriptor is closed on both branches, so discard() must not close it again.
    fd_ = -1;
    if (!closed || std::rename(temp_.c_str(), target_.c_str()) != 0) {
        failed_ = true;
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void ReplacingFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
        // fclose has already closed the descriptor behind the stream.
        fd_ = -1;
    } else if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}
