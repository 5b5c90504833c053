#include "platform/files/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/ReplacingFileTarget.h"

namespace {

constexpr int kNameAttempts = 16;

int errnoOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

// The folder entry of a rename reaches the disk too; a folder that cannot be synced (some
// file systems refuse) does not fail a write whose file already is.
void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The new file gets the replaced file's mode, and its owner and group where this process may
// give them; a new target keeps what open() gave (0666 less the umask).
void takeOverAttributes(int fd, const std::string& target, ReplacingFile::Names names) {
    // An owned name takes over nothing from what a link there would name.
    struct stat info {};
    const int found = names == ReplacingFile::Names::Own ? lstat(target.c_str(), &info)
                                                          : stat(target.c_str(), &info);
    if (found != 0 || !S_ISREG(info.st_mode)) {
        return;
    }
    struct stat ours {};
    if (fstat(fd, &ours) == 0 && (ours.st_uid != info.st_uid || ours.st_gid != info.st_gid)) {
        if (fchown(fd, info.st_uid, info.st_gid) != 0) {
            // Not ours to give: the file keeps this process's owner, the mode still carries over.
        }
    }
    fchmod(fd, info.st_mode & 07777);
}

}  // namespace

ReplacingFile::ReplacingFile(const char* target, Names names) : names_(names) {
    if (target == nullptr || *target == '\0') {
        reason_ = "no file name";
        error_ = EINVAL;
        return;
    }
    given_ = target;
    if (names_ == Names::Own) {
        target_ = given_;
    } else {
        error_ = followTargetLinks(given_, target_);
    }
    if (error_ == 0) {
        refuseUnsafeTarget();
    }
    if (error_ == 0) {
        createTemporary();
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::refuseUnsafeTarget() {
    if (error_ == 0) {
        error_ = names_ == Names::Own ? ownEntryRefusal(target_, reason_)
                                      : targetRefusal(target_, reason_);
    }
}

void ReplacingFile::createTemporary() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = temporaryNameFor(target_, attempt);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
            takeOverAttributes(fd_, target_, names_);
            return;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    error_ = errnoOr(EEXIST);
}

std::string ReplacingFile::reason() const {
    if (!reason_.empty()) {
        return reason_;
    }
    return std::strerror(error_ != 0 ? error_ : EIO);
}

std::string ReplacingFile::message() const {
    return "cannot write " + (given_.empty() ? std::string("(no name)") : given_) + ": " + reason();
}

void ReplacingFile::fail(int error) {
    if (error_ == 0) {
        error_ = error != 0 ? error : EIO;
    }
}

bool ReplacingFile::writeAll(const void* bytes, std::size_t n) {
    if (stream_ != nullptr) {
        fail(EINVAL);  // the stream's buffer would be overtaken
    }
    if (!ok()) {
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (n > 0) {
        const ssize_t done = ::write(fd_, p, n);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            fail(done < 0 ? errno : ENOSPC);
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
            fail(errnoOr(ENOMEM));
        }
    }
    return ok() ? stream_ : nullptr;
}

// Everything buffered reaches the file (and, when durable, the disk) before the descriptor
// closes; the first error counts.
bool ReplacingFile::close(Flush flush) {
    if (stream_ != nullptr) {
        errno = 0;
        if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
            fail(errnoOr(EIO));
        }
    }
    if (ok() && flush == Flush::Durable && ::fsync(fd_) != 0) {
        fail(errnoOr(EIO));
    }
    const int closed = stream_ != nullptr ? std::fclose(stream_) : ::close(fd_);
    if (closed != 0) {
        fail(errnoOr(EIO));
    }
    stream_ = nullptr;
    fd_ = -1;
    return error_ == 0;
}

bool ReplacingFile::commit(Flush flush) {
    if (!ok()) {
        discard();
        return false;
    }
    close(flush);
    // The target may have been made read-only while it was being written.
    refuseUnsafeTarget();
    if (error_ == 0 && std::rename(temp_.c_str(), target_.c_str()) != 0) {
        fail(errnoOr(EIO));
    }
    if (error_ != 0) {
        discard();
        return false;
    }
    temp_.clear();
    if (flush == Flush::Durable) {
        syncFolderOf(target_);
    }
    return true;
}

void ReplacingFile::discard() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    stream_ = nullptr;
    fd_ = -1;
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}
