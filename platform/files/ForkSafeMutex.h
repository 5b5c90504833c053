// A mutex of process-wide state that a forked child finds free. Another thread of the parent
// may hold a lock at the moment of fork; that thread does not exist in the child, so a plain
// mutex would stay locked there for ever. Every ForkSafeMutex is taken (in the order they were
// made) before fork, let go again in the parent and made anew in the child, so the child sees
// the state as it stood between two uses. Hold one only briefly and never while taking another
// ForkSafeMutex or waiting for another thread.
#pragma once

#include <mutex>

class ForkSafeMutex {
  public:
    ForkSafeMutex();
    ~ForkSafeMutex();
    ForkSafeMutex(const ForkSafeMutex&) = delete;
    ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    friend struct ForkSafeMutexes;
    std::mutex mutex_;
    ForkSafeMutex* next_ = nullptr;
};
