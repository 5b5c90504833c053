// The FIFO through which a test paces the tests' backend "hang" (SANE_HANG_PACE, see
// tests/programs/sane_hang_backend.c): each byte written lets one line of a page be read, so
// that the test, not the machine's speed, decides how far a scan has got. The variable is set
// while this lives.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class SaneBackendPace {
  public:
    explicit SaneBackendPace(const std::filesystem::path& path) : path_(path) {
        std::filesystem::remove(path_);
        ::mkfifo(path_.c_str(), 0600);
        // Open for writing and reading, so that the backend's reads never see its end.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        ::setenv("SANE_HANG_PACE", path_.c_str(), 1);
    }
    ~SaneBackendPace() {
        ::unsetenv("SANE_HANG_PACE");
        ::close(fd_);
        std::filesystem::remove(path_);
    }
    SaneBackendPace(const SaneBackendPace&) = delete;
    SaneBackendPace& operator=(const SaneBackendPace&) = delete;

    bool ready() const { return fd_ >= 0; }
    // Lets `count` more lines be read; false when they could not be written.
    bool lines(int count = 1) {
        const std::string bytes(std::size_t(count), 'x');
        return ::write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};
