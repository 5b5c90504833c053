// A file descriptor closed when its owner goes.
#pragma once

#include <unistd.h>

class KitOwnedFd {
  public:
    explicit KitOwnedFd(int fd = -1) : fd_(fd) {}
    ~KitOwnedFd() { reset(); }
    KitOwnedFd(const KitOwnedFd&) = delete;
    KitOwnedFd& operator=(const KitOwnedFd&) = delete;
    int get() const { return fd_; }
    // Closes the descriptor held and holds `fd` instead.
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};
