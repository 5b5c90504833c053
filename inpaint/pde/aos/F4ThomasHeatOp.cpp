/*
 * Smooths a float plane with implicit heat steps: each iteration solves every row system and then
 * every column system built by fillHeatLine, four lines per solve of F4ThomasLS. filter gives each
 * worker slot its own row and column solvers and schedule, with the coupling values loaded once
 * before any iteration. The row-sum vectors are shared by all slots and only read during the
 * passes. The first row pass reads in, and every later pass reads and writes out in place.
 * selectedFilter does no smoothing.
 */
#include "inpaint/pde/aos/F4ThomasHeatOp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "inpaint/model/numerics/Float4Vector.h"
#include "inpaint/model/numerics/FloatVector.h"
#include "inpaint/pde/aos/FourLaneSchedule.h"
#include "inpaint/pde/aos/HeatLine.h"
#include "inpaint/pde/bases/LineSlots.h"

namespace {

// The same line matrix in every lane; rowSums receives the four-lane row sums.
void loadHeatLine(F4ThomasLS& s, int n, float t, Float4Vector& rowSums) {
    // max keeps the coupling vectors non-negative in size; with n = 1 they are empty and the only
    // row sum is 1, so the single entry keeps its value.
    FloatVector super(std::max(n - 1, 0));
    FloatVector sums(n);
    FloatVector sub(std::max(n - 1, 0));
    fillHeatLine(n, t, super.data, sums.data, sub.data);
    F4TriDiagonalMatrix* m = s.getA();
    // Each scalar value is copied into all four lanes at 4i .. 4i+3; the last entry has no
    // coupling, so only its row sum is written.
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < 4; ++l) {
            rowSums.data[4 * i + l] = sums.data[i];
            if (i + 1 < n) {
                m->a->data[4 * i + l] = super.data[i];
                m->c->data[4 * i + l] = sub.data[i];
            }
        }
    }
}

// b and result hold n four-lane elements; the row sums stand in for the diagonal when the
// factorisation runs (HeatLine.h).
void solveInto(F4ThomasLS& s, const Float4Vector& rowSums, int n, const float* b, float* result) {
    std::memcpy(s.getB()->data, b, sizeof(float) * 4 * static_cast<std::size_t>(n));
    s.computeLR_forward(rowSums.data);
    s.backwardSubstitution();
    std::memcpy(result, s.getX()->data, sizeof(float) * 4 * static_cast<std::size_t>(n));
}

}  // namespace

FImage* F4ThomasHeatOp::filter(FImage* in, FImage* out) {
    // With iterations > 0, a given out's old values are never read, because the first row pass
    // overwrites every row from in.
    if (out == nullptr) {
        out = in->copy();
    } else if (iterations <= 0) {
        out->set(*in);
    }
    width = in->width;
    height = in->height;
    if (width <= 0 || height <= 0) {
        return out;  // an empty plane has no line to solve
    }
    // The lines are shared among the worker threads in stretches of whole groups of four;
    // each slot has its own solvers and schedule.
    struct Slot {
        Slot(int width, int height)
            : row(4, width), column(4, height), schedule(1, std::max(width, height)) {}
        F4ThomasLS row;
        F4ThomasLS column;
        FourLaneSchedule schedule;
    };
    // Lines are counted in groups of four: a height of 10 gives (10 + 3) / 4 = 3 groups.
    const int rowSlots = lineSlots((height + 3) / 4);
    const int columnSlots = lineSlots((width + 3) / 4);
    Float4Vector rowSums(width);
    Float4Vector columnSums(height);
    std::vector<std::unique_ptr<Slot>> slots;
    // One slot per worker of the larger pass, so a slot index from either pass is in range.
    for (int s = 0; s < std::max(rowSlots, columnSlots); ++s) {
        slots.push_back(std::make_unique<Slot>(width, height));
        slots.back()->row.setReciprocal(reciprocal);
        slots.back()->column.setReciprocal(reciprocal);
        loadHeatLine(slots.back()->row, width, dt, rowSums);
        loadHeatLine(slots.back()->column, height, dt, columnSums);
    }
    // The first row pass reads in; everything else runs in place in out.
    FImage* inputs[1] = {in};
    for (int k = 0; k < iterations; ++k) {
        // The group size 4 makes each range start on a multiple of four, as schedule.rows
        // requires.
        forEachLineSlot(rowSlots, height, 4, [&](int slot, int begin, int end) {
            Slot& s = *slots[static_cast<std::size_t>(slot)];
            s.schedule.rows(
                inputs, *out, false,
                [&](const float* const* b, float* result) {
                    solveInto(s.row, rowSums, width, b[0], result);
                },
                begin, end);
        });
        // From here on the passes read out, which now holds the row-pass result.
        inputs[0] = out;
        forEachLineSlot(columnSlots, width, 4, [&](int slot, int begin, int end) {
            Slot& s = *slots[static_cast<std::size_t>(slot)];
            s.schedule.columns(
                inputs, *out, false,
                [&](const float* const* b, float* result) {
                    // The schedules were made for one input, so b[0] is the only array.
                    solveInto(s.column, columnSums, height, b[0], result);
                },
                begin, end);
        });
    }
    return out;
}

FImage* F4ThomasHeatOp::selectedFilter(AnImage*, FImage* in, FImage* out) {
    return out != nullptr ? out : in->copy();
}

void F4ThomasHeatOp::report(FILE* stream) {
    std::fprintf(stream, "Real Recursive 2d Blur Operator\n");
}
