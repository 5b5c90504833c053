// Lines of a pass shared among the process's worker threads: `count` lines are cut into
// `slots` contiguous stretches, and work(slot, begin, end) runs once for each non-empty one,
// on the worker threads (forEachBand). Each slot has its own workspace (solver and buffers),
// made once by the caller; a line's result never depends on which slot solved it, so the
// output is the same for any number of threads.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/parallel/RowBands.h"

// How many slots a pass over `count` lines gets: one per worker, at most one per line.
inline int lineSlots(int count) {
    return std::max(1, std::min(static_cast<int>(workerCount()), count));
}

// Stretch `slot` of `slots` over [0, count), its bounds rounded down to multiples of `step`
// (the last stretch ends at count).
inline void slotBounds(int slot, int slots, int count, int step, int* begin, int* end) {
    const long long groups = (count + step - 1) / step;
    *begin = static_cast<int>(groups * slot / slots) * step;
    *end = slot + 1 == slots ? count : static_cast<int>(groups * (slot + 1) / slots) * step;
    *end = std::min(*end, count);
}

template <class Work>
void forEachLineSlot(int slots, int count, int step, Work work) {
    forEachBand(static_cast<std::size_t>(slots), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t s = first; s < last; ++s) {
            int begin = 0, end = 0;
            slotBounds(static_cast<int>(s), slots, count, step, &begin, &end);
            if (begin < end) {
                work(static_cast<int>(s), begin, end);
            }
        }
    });
}
