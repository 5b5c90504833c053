// Holds a raw-scan open's worker where it writes the visible half's reload copy (the infrared
// half decoded and its copy written) until the test lets it go on, and notes the threads that
// write the halves' copies, each a step of that half's decode. A copy written on the thread that
// made the gate (the window's) is noted and not held: the test then fails rather than waits.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/ReplacingFile.h"

class ReloadCopyGate {
  public:
    ReloadCopyGate() : window_(std::this_thread::get_id()) {
        setReplacingFileNames([this](const std::string& target, int attempt) {
            const bool visible = endsWith(target, "/vs.tmp");
            if (visible || endsWith(target, "/ir.tmp")) {
                {
                    std::lock_guard lock(mutex_);
                    writers_.push_back(std::this_thread::get_id());
                }
                if (visible && std::this_thread::get_id() != window_) {
                    reached_ = true;
                    for (int i = 0; i < 60000 && !released_; ++i)  // a hang guard: ten minutes
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
            return target + ".part-gate" + std::to_string(attempt);
        });
    }
    ~ReloadCopyGate() {
        release();
        setReplacingFileNames({});
    }
    ReloadCopyGate(const ReloadCopyGate&) = delete;
    ReloadCopyGate& operator=(const ReloadCopyGate&) = delete;

    // The worker is held, or was.
    bool reached() const { return reached_; }
    void release() { released_ = true; }
    // How many copies were written, and how many of them on the window's thread.
    std::pair<size_t, size_t> copies() const {
        std::lock_guard lock(mutex_);
        size_t onWindow = 0;
        for (std::thread::id id : writers_)
            onWindow += id == window_ ? 1 : 0;
        return {writers_.size(), onWindow};
    }

  private:
    static bool endsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    const std::thread::id window_;
    mutable std::mutex mutex_;
    std::vector<std::thread::id> writers_;
    std::atomic<bool> reached_{false};
    std::atomic<bool> released_{false};
};
