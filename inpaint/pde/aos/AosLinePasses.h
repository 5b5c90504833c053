// The row and column passes of one AOS step with the scalar Thomas solvers (FThomasLS for
// float planes, ThomasLS for double planes), the lines shared among the worker threads
// (LineSlots.h). Made once per filter call: each slot's two solvers and row buffers are reused
// for every line it solves. The row buffers of all slots are one large block of the block pool
// (LargeBlock.h), so that a call does not fault in and clear fresh pages for them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "inpaint/pde/aos/AosLine.h"
#include "inpaint/pde/aos/Lanes.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/pde/bases/LineSlots.h"
#include "inpaint/pde/aos/RowBlocks.h"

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
        // g, u, i0 of a block of rows, and x (a block, or a column); each rounded up to 64
        // bytes, so no two slots share a cache line.
        const std::size_t xSize = std::max(blockSize, static_cast<std::size_t>(height));
        const std::size_t line = 64 / sizeof(T);
        const std::size_t stride =
            3 * ((blockSize + line - 1) / line * line) + (xSize + line - 1) / line * line;
        const int count = std::max(rowSlots, columnSlots);
        buffers = allocateLargeArray<T>(stride * static_cast<std::size_t>(count));
        if (!buffers) {
            throw std::bad_alloc();
        }
        for (int s = 0; s < count; ++s) {
            T* b = buffers.get() + stride * static_cast<std::size_t>(s);
            const std::size_t step = (blockSize + line - 1) / line * line;
            slots.push_back(std::make_unique<Slot>(width, height, b, b + step, b + 2 * step,
                                                   b + 3 * step));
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
                gatherRows(d, y0, n, s.g);
                gatherRows(work, y0, n, s.u);
                if (k.fidelity) {
                    gatherRows(ref, y0, n, s.i0);  // read with a fidelity term only
                }
                for (int r = 0; r < n; ++r) {
                    const std::size_t at =
                        static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
                    solveLine(s.rowSolver, width, s.g + at, s.u + at, s.i0 + at, k, s.x + at);
                }
                scatterRows(out, y0, n, s.x, false);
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
                          k, s.x);
                T* o = out.columns[c];
                for (int y = 0; y < height; ++y) {
                    o[y] += s.x[y];
                }
            }
        });
    }

  private:
    // One thread's solvers and buffers (in `buffers`).
    struct Slot {
        Slot(int width, int height, T* g, T* u, T* i0, T* x)
            : rowSolver(width), columnSolver(height), g(g), u(u), i0(i0), x(x) {}
        Solver rowSolver;
        Solver columnSolver;
        T* g;
        T* u;
        T* i0;
        T* x;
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
    LargeArray<T> buffers;
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<T> rowSums;  // every row of a line system sums to m
};
