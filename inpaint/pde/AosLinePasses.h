// The row and column passes of one AOS step with the scalar Thomas solvers (FThomasLS for
// float planes, ThomasLS for double planes), the lines shared among the worker threads
// (LineSlots.h). Made once per filter call: each slot's two solvers and row buffers are reused
// for every line it solves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "AosLine.h"
#include "Lanes.h"
#include "LineSlots.h"
#include "RowBlocks.h"

template <class Plane, class T, class Solver>
class AosLinePasses {
  public:
    using Lanes = ScalarLanes<T>;

    AosLinePasses(int width, int height)
        : width(width),
          height(height),
          rowSlots(lineSlots((height + rowBlock<T>() - 1) / rowBlock<T>())),
          columnSlots(lineSlots(width)),
          rowSums(static_cast<std::size_t>(std::max(width, height))) {
        const std::size_t blockSize =
            static_cast<std::size_t>(rowBlock<T>()) * static_cast<std::size_t>(width);
        for (int s = 0; s < std::max(rowSlots, columnSlots); ++s) {
            slots.push_back(std::make_unique<Slot>(width, height, blockSize));
        }
    }

    // out(x, y) = the solution of row y; d the diffusivity plane, work the values, ref the
    // reference plane (read with a fidelity term only).
    void rowPass(const Plane& d, const Plane& work, const Plane& ref, const AosCoefficients<T>& k,
                 Plane& out) {
        std::fill(rowSums.begin(), rowSums.end(), k.m);
        const int b = rowBlock<T>();
        forEachLineSlot(rowSlots, height, b, [&](int slot, int begin, int end) {
            Slot& s = *slots[static_cast<std::size_t>(slot)];
            for (int y0 = begin; y0 < end; y0 += b) {
                const int n = std::min(b, end - y0);
                gatherRows(d, y0, n, s.g.data());
                gatherRows(work, y0, n, s.u.data());
                if (k.fidelity) {
                    gatherRows(ref, y0, n, s.i0.data());
                }
                for (int r = 0; r < n; ++r) {
                    const std::size_t at =
                        static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
                    solveLine(s.rowSolver, width, s.g.data() + at, s.u.data() + at,
                              s.i0.data() + at, k, s.x.data() + at);
                }
                scatterRows(out, y0, n, s.x.data(), false);
            }
        });
    }
    // out(x, y) += the solution of column x.
    void columnPass(const Plane& d, const Plane& work, const Plane& ref,
                    const AosCoefficients<T>& k, Plane& out) {
        std::fill(rowSums.begin(), rowSums.end(), k.m);
        forEachLineSlot(columnSlots, width, 1, [&](int slot, int begin, int end) {
            Slot& s = *slots[static_cast<std::size_t>(slot)];
            for (int c = begin; c < end; ++c) {
                solveLine(s.columnSolver, height, d.columns[c], work.columns[c], ref.columns[c],
                          k, s.x.data());
                T* o = out.columns[c];
                for (int y = 0; y < height; ++y) {
                    o[y] += s.x[static_cast<std::size_t>(y)];
                }
            }
        });
    }

  private:
    // One thread's solvers and buffers.
    struct Slot {
        Slot(int width, int height, std::size_t blockSize)
            : rowSolver(width),
              columnSolver(height),
              g(blockSize),
              u(blockSize),
              i0(blockSize),
              x(std::max(blockSize, static_cast<std::size_t>(height))) {}
        Solver rowSolver;
        Solver columnSolver;
        std::vector<T> g;
        std::vector<T> u;
        std::vector<T> i0;
        std::vector<T> x;
    };

    void solveLine(Solver& s, int n, const T* g, const T* u, const T* i0,
                   const AosCoefficients<T>& k, T* result) const {
        auto* m = s.getA();
        fillAosLine<Lanes>(n, g, u, i0, k, m->a->data, m->c->data, s.getB()->data);
        s.solveByRowSums(rowSums.data());
        const T* sol = s.getX()->data;
        std::copy(sol, sol + n, result);
    }

    int width;
    int height;
    int rowSlots;
    int columnSlots;
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<T> rowSums;  // every row of a line system sums to m
};
