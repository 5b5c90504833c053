// Work split by rows (or lines) over the process's worker threads. The threads start at the
// first split and live as long as the process; their number is the count of CPUs in the
// process's affinity mask (so `taskset` limits it), or SUITE_THREADS when that is set to a
// positive number. Threads the system refuses to start are done without, and after a refusal
// (no memory for another thread's stack, say) none is tried again, in this process or a child
// forked from it. A forked child otherwise starts workers of its own at its first split. Every
// band is an independent stretch of rows, so results do not depend on how many threads ran
// them.
#pragma once

#include <cstddef>
#include <functional>

// How many threads a split may use (at least 1).
unsigned workerCount() noexcept;
// How many a process started now from the calling thread would use (it takes the thread's
// cores and SUITE_THREADS as they are now, where workerCount keeps those of the first split).
unsigned workerCountOfANewProcess() noexcept;

// Calls work(begin, end) for contiguous bands that cover [0, count) exactly once, on the
// worker threads and the calling thread, and returns when every band is done. Bands hold at
// least minBand rows (the last may hold fewer). A call made from inside a band runs its work
// on the calling thread alone. The first exception a band throws is rethrown here, after the
// other bands have finished.
void forEachBand(std::size_t count, std::size_t minBand,
                 const std::function<void(std::size_t begin, std::size_t end)>& work);

// While one lives, splits on any thread are cut into no more bands than `threads` threads
// would take, and with 1 every band runs on the calling thread. For comparing a split run
// with a one-thread run in one process.
class WorkerLimit {
  public:
    explicit WorkerLimit(unsigned threads) noexcept;
    ~WorkerLimit();
    WorkerLimit(const WorkerLimit&) = delete;
    WorkerLimit& operator=(const WorkerLimit&) = delete;

  private:
    unsigned previous_;
};
