/*
 * Keeps the largest refused allocation size in one atomic, which the noting side raises without a
 * lock and the query reads.
 */
#include "platform/kit/decode/KitDecodeAllocations.h"

#include <atomic>

namespace {

std::atomic<size_t> largestRefused{0};

}  // namespace

extern "C" void kitNoteRefusedAllocation(size_t bytes) {
    size_t seen = largestRefused.load(std::memory_order_relaxed);
    // A failed compare_exchange_weak reloads `seen`, so the loop stops once any thread has stored
    // a size at least `bytes`.
    while (bytes > seen && !largestRefused.compare_exchange_weak(seen, bytes)) {
    }
}

size_t kitLargestRefusedAllocation() noexcept {
    return largestRefused.load();
}
