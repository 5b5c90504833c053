// Which lines of a plane a four-lane solve takes. Rows: with h4 = 4 * floor(height / 4), rows
// y < h4 are solved four at a time (row y in lane y mod 4); every row y >= h4 is solved alone.
// Columns likewise, four adjacent columns per solve. Rows are gathered kBlockGroups groups at
// a time: each column then gives one run of 4 * kBlockGroups floats (whole cache lines), and
// the page of each column is visited once per block rather than once per group. Buffers are
// made once and reused for every line: one block of the block pool (LargeBlock.h), so that a
// schedule made for every call does not fault in and clear fresh pages. Only what a line's
// gather wrote is read back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>

#include "inpaint/model/images/FImage.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/pde/aos/LaneBlocks.h"

class FourLaneSchedule {
  public:
    static constexpr int kBlockGroups = 16;

    // Up to `inputs` planes are gathered per solve; lines of at most `length` entries.
    FourLaneSchedule(int inputs, int length)
        : inputCount(inputs),
          // four lanes of `length` values, rounded up to 64 bytes, and 64 bytes to spare
          stride((4 * static_cast<std::size_t>(std::max(length, 1)) + 15) / 16 * 16 + 16),
          buffers(allocateLargeArray<float>(stride * static_cast<std::size_t>(
                                                         kBlockGroups * (inputs + 1)))) {
        if (!buffers) {
            throw std::bad_alloc();
        }
    }

    // solve(in, result): in[j] the four-lane values of input j (null where inputs[j] is
    // null), result the four-lane solution. Rows of out become the solutions (add: they are
    // added). out may be one of the inputs.
    template <class Solve>
    void rows(FImage* const* inputs, FImage& out, bool add, Solve solve) {
        rows(inputs, out, add, solve, 0, out.height);
    }
    // The same for rows begin .. end-1 only (begin a multiple of 4).
    template <class Solve>
    void rows(FImage* const* inputs, FImage& out, bool add, Solve solve, int begin, int end) {
        const int h = out.height;
        const int h4 = 4 * (h / 4);
        const int groupEnd = std::min(h4, 4 * (end / 4));
        int y0 = begin;
        while (y0 < groupEnd) {
            const int groups = std::min(kBlockGroups, (groupEnd - y0) / 4);
            float* bufs[kBlockGroups];
            for (int j = 0; j < inputCount; ++j) {
                if (inputs[j] != nullptr) {
                    for (int g = 0; g < groups; ++g) {
                        bufs[g] = in(j, g);
                    }
                    lane_blocks::gatherRowGroups(*inputs[j], y0, groups, bufs);
                }
            }
            for (int g = 0; g < groups; ++g) {
                solveGroup(inputs, g, solve);
                bufs[g] = result(g);
            }
            lane_blocks::scatterRowGroups(out, y0, groups, bufs, add);
            y0 += 4 * groups;
        }
        for (int y = std::max(h4, begin); y < end; ++y) {
            for (int j = 0; j < inputCount; ++j) {
                if (inputs[j] != nullptr) {
                    lane_blocks::gatherRow(*inputs[j], y, in(j, 0));
                }
            }
            solveGroup(inputs, 0, solve);
            lane_blocks::scatterRow(out, y, result(0), add);
        }
    }

    template <class Solve>
    void columns(FImage* const* inputs, FImage& out, bool add, Solve solve) {
        columns(inputs, out, add, solve, 0, out.width);
    }
    // The same for columns begin .. end-1 only (begin a multiple of 4).
    template <class Solve>
    void columns(FImage* const* inputs, FImage& out, bool add, Solve solve, int begin, int end) {
        const int w = out.width;
        const int w4 = 4 * (w / 4);
        for (int x0 = begin; x0 + 4 <= std::min(w4, end); x0 += 4) {
            for (int j = 0; j < inputCount; ++j) {
                if (inputs[j] != nullptr) {
                    lane_blocks::gatherColumns(*inputs[j], x0, in(j, 0));
                }
            }
            solveGroup(inputs, 0, solve);
            lane_blocks::scatterColumns(out, x0, result(0), add);
        }
        for (int x = std::max(w4, begin); x < end; ++x) {
            for (int j = 0; j < inputCount; ++j) {
                if (inputs[j] != nullptr) {
                    lane_blocks::gatherColumn(*inputs[j], x, in(j, 0));
                }
            }
            solveGroup(inputs, 0, solve);
            lane_blocks::scatterColumn(out, x, result(0), add);
        }
    }

  private:
    float* in(int j, int g) {
        return buffers.get() + stride * static_cast<std::size_t>(kBlockGroups * j + g);
    }
    float* result(int g) {
        return buffers.get() + stride * static_cast<std::size_t>(kBlockGroups * inputCount + g);
    }

    template <class Solve>
    void solveGroup(FImage* const* inputs, int g, Solve& solve) {
        const float* ins[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int j = 0; j < inputCount && j < 4; ++j) {
            ins[j] = inputs[j] != nullptr ? in(j, g) : nullptr;
        }
        solve(ins, result(g));
    }

    int inputCount;
    std::size_t stride;
    LargeArray<float> buffers;
};
