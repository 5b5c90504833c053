// Reads of a JPEG-2000 file's own bytes through a window of the file, so that a walk over
// thousands of small boxes or tile-part headers costs a read per window, not per header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/kit/KitFile.h"

namespace jp2 {

class FileWindow {
  public:
    // The bytes from `start` (a file position) up to `end` bytes after it.
    FileWindow(KitFile& file, int64_t start, uint64_t end)
        : file_(file), start_(start), end_(end) {}

    // The `n` bytes at `at` (from `start`) into `out`; false when they do not all lie before
    // the end or cannot be read.
    bool bytes(uint64_t at, uint8_t* out, size_t n) {
        if (at > end_ || n > end_ - at)
            return false;
        if (at < windowAt_ || at + n > windowAt_ + window_.size()) {
            window_.resize(
                size_t(std::min<uint64_t>(std::max<uint64_t>(n, kWindowBytes), end_ - at)));
            windowAt_ = at;
            if (!file_.Seek(start_ + int64_t(at), SEEK_SET) ||
                !file_.ReadExact(window_.data(), window_.size())) {
                window_.clear();
                return false;
            }
        }
        std::copy_n(window_.begin() + ptrdiff_t(at - windowAt_), n, out);
        return true;
    }
    uint64_t end() const { return end_; }

  private:
    static constexpr uint64_t kWindowBytes = 16384;

    KitFile& file_;
    int64_t start_;
    uint64_t end_;
    std::vector<uint8_t> window_;
    uint64_t windowAt_ = 0;
};

}  // namespace jp2
