// The row and column passes of one AOS step with the four-lane Thomas solver: four lines per
// solve (FourLaneSchedule), each lane filled with exactly the arithmetic of the scalar passes.
// The lines are shared among the worker threads in stretches of whole groups of four
// (LineSlots.h); each slot has its own solvers and schedule.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "inpaint/pde/aos/AosLine.h"
#include "inpaint/model/solvers/F4ThomasLS.h"
#include "inpaint/model/images/FImage.h"
#include "inpaint/model/numerics/Float4Vector.h"
#include "inpaint/pde/aos/FourLaneSchedule.h"
#include "inpaint/pde/aos/Lanes.h"
#include "inpaint/pde/bases/LineSlots.h"

class FourLaneAosPasses {
  public:
    using Lanes = FourLanes;

    FourLaneAosPasses(int width, int height)
        : width(width),
          height(height),
          rowSlots(lineSlots((height + 3) / 4)),
          columnSlots(lineSlots((width + 3) / 4)),
          rowSums(std::max(width, height)) {
        for (int s = 0; s < std::max(rowSlots, columnSlots); ++s) {
            slots.push_back(std::make_unique<Slot>(width, height));
        }
    }

    void setReciprocal(F4ThomasLS::Reciprocal r) {
        for (auto& s : slots) {
            s->rowSolver.setReciprocal(r);
            s->columnSolver.setReciprocal(r);
        }
    }

    // As AosLinePasses::rowPass and columnPass.
    void rowPass(FImage& d, FImage& work, FImage& ref, const AosCoefficients<float>& k,
                 FImage& out) {
        pass(width, rowSlots, d, work, ref, k, out, true);
    }
    void columnPass(FImage& d, FImage& work, FImage& ref, const AosCoefficients<float>& k,
                    FImage& out) {
        pass(height, columnSlots, d, work, ref, k, out, false);
    }

  private:
    struct Slot {
        Slot(int width, int height)
            : rowSolver(4, width),
              columnSolver(4, height),
              schedule(3, std::max(width, height)) {}
        F4ThomasLS rowSolver;
        F4ThomasLS columnSolver;
        FourLaneSchedule schedule;
    };

    void pass(int n, int slotCount, FImage& d, FImage& work, FImage& ref,
              const AosCoefficients<float>& k, FImage& out, bool rows) {
        FImage* inputs[3] = {&d, &work, k.fidelity ? &ref : nullptr};
        for (int i = 0; i < 4 * n; ++i) {
            rowSums.data[i] = k.m;  // every row of a line system sums to m
        }
        const int lines = rows ? height : width;
        forEachLineSlot(slotCount, lines, 4, [&](int slot, int begin, int end) {
            Slot& s = *slots[static_cast<std::size_t>(slot)];
            F4ThomasLS& solver = rows ? s.rowSolver : s.columnSolver;
            const auto solve = [&](const float* const* in, float* result) {
                F4TriDiagonalMatrix* m = solver.getA();
                fillAosLine<Lanes>(n, in[0], in[1], in[2], k, m->a->data, m->c->data,
                                   solver.getB()->data);
                solver.computeLR_forward(rowSums.data);
                solver.backwardSubstitution();
                std::memcpy(result, solver.getX()->data,
                            sizeof(float) * 4 * static_cast<std::size_t>(n));
            };
            if (rows) {
                s.schedule.rows(inputs, out, false, solve, begin, end);
            } else {
                s.schedule.columns(inputs, out, true, solve, begin, end);
            }
        });
    }

    int width;
    int height;
    int rowSlots;
    int columnSlots;
    std::vector<std::unique_ptr<Slot>> slots;
    Float4Vector rowSums;
};
