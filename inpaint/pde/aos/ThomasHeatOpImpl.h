// Shared body of FThomasHeatOp (float) and RThomasHeatOp (double): each iteration takes one
// implicit heat step along every row, then along every column, each line a constant
// tridiagonal system (HeatLine.h) solved by the Thomas passes of FThomasLS and ThomasLS. The
// first row pass reads in; everything else runs in place in out.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/pde/aos/HeatLine.h"
#include "platform/files/LargeBlock.h"
#include "inpaint/pde/bases/LineSlots.h"
#include "inpaint/pde/aos/RowBlocks.h"
#include "inpaint/model/solvers/ThomasSteps.h"

template <class Root, class Plane, class T>
class ThomasHeatOpImpl : public Root {
  public:
    ThomasHeatOpImpl(int iterations, T dt) : iterations(iterations), dt(dt) {}

    // Writes the result into out (a new copy of in when null); out's values are not used.
    Plane* filter(Plane* in, Plane* out) override {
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
        // The matrix is the same for every line: decomposed once per line length.
        const HeatLineSolver rowSolver(width, dt);
        const HeatLineSolver columnSolver(height, dt);
        // Lines are shared among the worker threads; each row slot has its own stretch of one
        // block from the block pool (no fresh pages to fault in and clear on every call),
        // rounded up to 64 bytes so that no two slots share a cache line.
        const int b = rowBlock<T>();
        const int rowSlots = lineSlots((height + b - 1) / b);
        const std::size_t line = 64 / sizeof(T);
        const std::size_t stride =
            (static_cast<std::size_t>(b) * static_cast<std::size_t>(width) + line - 1) / line *
            line;
        LargeArray<T> blocks = allocateLargeArray<T>(stride * static_cast<std::size_t>(rowSlots));
        if (!blocks) {
            throw std::bad_alloc();
        }
        const Plane* source = in;
        for (int k = 0; k < iterations; ++k) {
            forEachLineSlot(rowSlots, height, b, [&](int slot, int begin, int end) {
                rowPass(*source, *out, rowSolver, begin, end,
                        blocks.get() + stride * static_cast<std::size_t>(slot));
            });
            forEachLineSlot(lineSlots(width), width, 1, [&](int, int begin, int end) {
                for (int x = begin; x < end; ++x) {
                    columnSolver.solve(out->columns[x]);
                }
            });
            source = out;
        }
        return out;
    }
    // No masked variant: out untouched when given, else a copy of in.
    Plane* selectedFilter(AnImage*, Plane* in, Plane* out) override {
        return out != nullptr ? out : in->copy();
    }
    void report(FILE* stream) override {
        std::fprintf(stream, "Real Recursive 2d Blur Operator\n");
    }

  protected:
    int width = 256;
    int height = 256;
    int iterations;
    T dt;

  private:
    // The Thomas passes of the solvers (ThomasSteps.h) with the decomposition kept.
    class HeatLineSolver {
      public:
        HeatLineSolver(int n, T t)
            : n(n),
              super(static_cast<std::size_t>(std::max(n - 1, 0)) + 1),
              rowSums(static_cast<std::size_t>(n)),
              sub(super.size()),
              alpha(rowSums.size()),
              m(super.size()) {
            fillHeatLine(n, t, super.data(), rowSums.data(), sub.data());
            thomas_steps::decomposeByRowSums(n, super.data(), rowSums.data(), sub.data(),
                                             alpha.data(), m.data());
        }
        // Solves for b = line and writes the solution over it.
        void solve(T* line) const {
            thomas_steps::forward(n, m.data(), line, line);
            thomas_steps::backward(n, super.data(), alpha.data(), line, line);
        }

      private:
        int n;
        std::vector<T> super, rowSums, sub, alpha, m;
    };

    // Rows begin .. end-1 (begin a multiple of the block height).
    void rowPass(const Plane& from, Plane& to, const HeatLineSolver& s, int begin, int end,
                 T* block) {
        const int b = rowBlock<T>();
        for (int y0 = begin; y0 < end; y0 += b) {
            const int rows = std::min(b, end - y0);
            gatherRows(from, y0, rows, block);
            for (int r = 0; r < rows; ++r) {
                s.solve(block + static_cast<std::size_t>(r) * width);
            }
            scatterRows(to, y0, rows, block, false);
        }
    }
};
