// Runs of the decode helper as a busy program makes them: many at once from threads of their
// own, on as few cores as a busy machine leaves.
#pragma once

#include <sched.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

// Holds the calling thread (and the threads and helpers it starts from then on) to the first
// `cores` cores it may run on; gives it back all of them when it goes.
class PinnedToCores {
  public:
    explicit PinnedToCores(int cores);
    ~PinnedToCores();
    PinnedToCores(const PinnedToCores&) = delete;
    PinnedToCores& operator=(const PinnedToCores&) = delete;

  private:
    cpu_set_t before_;
};

struct FileToDecode {
    std::string path;
    uint32_t format;
};

// Decodes `copies` files at once through the helper, each from a thread of its own, the i-th
// being files[i % files.size()]. One line for each that was not read: its path and the reason.
std::vector<std::string> decodeAllAtOnce(const std::vector<FileToDecode>& files, int copies);

}  // namespace kittest
