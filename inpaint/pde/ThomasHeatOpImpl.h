// Shared body of FThomasHeatOp (float) and RThomasHeatOp (double): each iteration takes one
// implicit heat step along every row, then along every column, each line a constant
// tridiagonal system (HeatLine.h) solved by the Thomas passes of FThomasLS and ThomasLS. The
// first row pass reads in; everything else runs in place in out.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "AnImage.h"
#include "HeatLine.h"
#include "RowBlocks.h"
#include "ThomasSteps.h"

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
        std::vector<T> block(static_cast<std::size_t>(rowBlock<T>()) *
                             static_cast<std::size_t>(width));
        const Plane* source = in;
        for (int k = 0; k < iterations; ++k) {
            rowPass(*source, *out, rowSolver, block.data());
            for (int x = 0; x < width; ++x) {
                columnSolver.solve(out->columns[x]);
            }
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

    void rowPass(const Plane& from, Plane& to, const HeatLineSolver& s, T* block) {
        const int b = rowBlock<T>();
        for (int y0 = 0; y0 < height; y0 += b) {
            const int rows = std::min(b, height - y0);
            gatherRows(from, y0, rows, block);
            for (int r = 0; r < rows; ++r) {
                s.solve(block + static_cast<std::size_t>(r) * width);
            }
            scatterRows(to, y0, rows, block, false);
        }
    }
};
