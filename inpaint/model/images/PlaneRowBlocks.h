// Whole-plane visits on the worker threads. A plane is stored by columns, a byte image by
// rows; walking blocks of 64 rows with x outer and y inner writes a plane's column in runs
// while the rows of the block stay in the cache.
#pragma once

#include <algorithm>
#include <cstddef>

#include "platform/parallel/RowBands.h"

constexpr int kPlaneBlockRows = 64;

// Calls f(x, y) once for every pixel of a w x h plane, the blocks of rows on the worker
// threads. For work whose every pixel reads shared data and writes only its own samples.
template <class F>
void forEachInRowBlocks(int w, int h, const F& f) {
    const std::size_t blocks =
        h > 0 ? static_cast<std::size_t>((h + kPlaneBlockRows - 1) / kPlaneBlockRows) : 0;
    // A band may hold many blocks (all of them on one thread); each block is walked on its own.
    forEachBand(blocks, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t block = begin; block < end; ++block) {
            const int y0 = static_cast<int>(block) * kPlaneBlockRows;
            const int y1 = std::min(h, y0 + kPlaneBlockRows);
            for (int x = 0; x < w; ++x) {
                for (int y = y0; y < y1; ++y) {
                    f(x, y);
                }
            }
        }
    });
}

// Samples per stretch when a whole plane is filled or copied: 64 Ki, so that every stretch
// starts at a multiple of 64 Ki samples and keeps the alignment of the first.
constexpr long kPlaneStretch = 1L << 16;

// Calls work(begin, end) over the samples [0, count) in stretches of kPlaneStretch, shared
// among the worker threads at 16 stretches (1 Mi samples) or more per band: a band then
// carries about a millisecond of copying, well above the cost of handing it to a thread.
template <class Work>
void forEachPlaneStretch(long count, const Work& work) {
    const long stretches = count > 0 ? (count + kPlaneStretch - 1) / kPlaneStretch : 0;
    forEachBand(static_cast<std::size_t>(stretches), 16, [&](std::size_t first, std::size_t last) {
        const long begin = static_cast<long>(first) * kPlaneStretch;
        work(begin, std::min(count, static_cast<long>(last) * kPlaneStretch));
    });
}
