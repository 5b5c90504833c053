/*
 * Narrows the calling thread's CPU affinity for a scope and runs many decodes through
 * kitDecodeOutside at once, gathering one line per failure.
 */
#include "platform/kit/tests/support/KitDecodeRuns.h"

#include <mutex>
#include <thread>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"

namespace kittest {

PinnedToCores::PinnedToCores(int cores) {
    CPU_ZERO(&before_);
    // The set saved here, not every core, is what the destructor restores.
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    // Keeps the lowest-numbered allowed CPUs: allowed {2, 3, 5, 7} with cores 2 gives {2, 3}.
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < cores; ++cpu) {
        if (CPU_ISSET(cpu, &before_)) {
            CPU_SET(cpu, &pinned);
            ++kept;
        }
    }
    sched_setaffinity(0, sizeof pinned, &pinned);
}

PinnedToCores::~PinnedToCores() {
    sched_setaffinity(0, sizeof before_, &before_);
}

std::vector<std::string> decodeAllAtOnce(const std::vector<FileToDecode>& files, int copies) {
    std::mutex lock;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int i = 0; i < copies; ++i) {
        // Every thread starts before any is joined, so the decodes overlap; failures go in under
        // the lock in the order they finish, not by i.
        threads.emplace_back([&, i] {
            const FileToDecode& file = files[size_t(i) % files.size()];
            KitImage image;
            if (!kitDecodeOutside(image, file.path, file.format)) {
                std::lock_guard<std::mutex> guard(lock);
                failures.push_back(file.path + ": " + image.GetLastError());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return failures;
}

}  // namespace kittest
