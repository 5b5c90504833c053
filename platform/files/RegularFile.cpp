/*
 * Opens a path only once stat shows a regular file, checks it again with fstat on the new
 * descriptor, and hands it out as a raw descriptor, a stdio stream or an istream. The istream's
 * Buffer reads through read() and stops after a byte limit. The constructor fills in the
 * descriptor and the byte count before installing the buffer with rdbuf. readRegularFilePrefix
 * drives that stream in 64 KiB chunks and reports any failure as an errno value.
 */
#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

int refusalFor(mode_t mode) {
    return S_ISDIR(mode) ? EISDIR : EINVAL;
}

}  // namespace

int openRegularFile(const char* path, int flags) {
    if (path == nullptr || *path == '\0') {
        errno = ENOENT;
        return -1;
    }
    // Looked at first, so that nothing but a regular file is ever opened; O_NONBLOCK keeps the
    // open from waiting should a FIFO take the name between the look and the open.
    struct stat info {};
    if (stat(path, &info) != 0) {
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = refusalFor(info.st_mode);
        return -1;
    }
    const int fd = ::open(path, (flags & O_ACCMODE) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    // The name may have changed between the stat and the open, so the opened descriptor itself is
    // checked again.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : refusalFor(info.st_mode);
        ::close(fd);
        errno = error;
        return -1;
    }
    // Puts the descriptor back in blocking mode once it is known to be a regular file.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* openRegularStream(const char* path, const char* mode) {
    // Any mode holding '+' opens read-write as "r+b"; every other mode, null included, opens
    // read-only as "rb".
    const bool update = mode != nullptr && std::strchr(mode, '+') != nullptr;
    const int fd = openRegularFile(path, update ? O_RDWR : O_RDONLY);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, update ? "r+b" : "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

std::string regularFileErrorText(int error) {
    // openRegularFile sets EINVAL for every file that is neither regular nor a folder, so EINVAL
    // always reads as this text.
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

int readRegularFilePrefix(const std::string& path, std::uint64_t limit,
                          std::vector<unsigned char>& bytes, bool* beyond) {
    bytes.clear();
    // Cleared so that a failed open which sets no errno is reported as EIO.
    errno = 0;
    RegularFileIn in(path, limit);
    if (!in) {
        return errno != 0 ? errno : EIO;
    }
    std::vector<char> chunk(64 * 1024);
    // Each pass keeps gcount() bytes, including a short final read. With a 100 KiB limit, the
    // first pass takes 64 KiB and the second 36 KiB before the stream ends.
    do {
        in.read(chunk.data(), std::streamsize(chunk.size()));
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
    } while (in);
    // Set when underflow throws on a failed read, as opposed to the plain end of the file.
    if (in.bad()) {
        bytes.clear();
        return EIO;
    }
    if (beyond != nullptr) {
        *beyond = in.beyondLimit();
    }
    return 0;
}

RegularFileIn::RegularFileIn(const std::string& path, std::uint64_t limit)
    : std::istream(nullptr) {
    buffer_.fd = openRegularFile(path.c_str(), O_RDONLY);
    buffer_.left = limit;
    rdbuf(&buffer_);
    if (buffer_.fd < 0) {
        setstate(std::ios::failbit);
    }
}

RegularFileIn::~RegularFileIn() {
    if (buffer_.fd >= 0) {
        ::close(buffer_.fd);
    }
}

RegularFileIn::Buffer::int_type RegularFileIn::Buffer::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // This runs once the limit is used up: the extra byte is read only to set beyond and is then
    // dropped. want is then 0, so the call returns EOF.
    if (fd >= 0 && left == 0 && !beyond) {
        // At the limit: one more byte tells whether the file goes on.
        char next = 0;
        ssize_t more = -1;
        do {
            more = ::read(fd, &next, 1);
        } while (more < 0 && errno == EINTR);
        beyond = more > 0;
    }
    const std::size_t want = left < bytes_.size() ? std::size_t(left) : bytes_.size();
    ssize_t got = -1;
    do {
        got = fd < 0 || want == 0 ? 0 : ::read(fd, bytes_.data(), want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        // The stream catches this and sets badbit, so a failed read is told from the end.
        throw std::system_error(errno, std::generic_category(), "read");
    }
    if (got == 0) {
        return traits_type::eof();
    }
    left -= std::uint64_t(got);
    setg(bytes_.data(), bytes_.data(), bytes_.data() + got);
    return traits_type::to_int_type(*gptr());
}
