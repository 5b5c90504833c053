// The row and column passes of one AOS step with the scalar Thomas solvers (FThomasLS for
// float planes, ThomasLS for double planes). Made once per filter call: the two solvers and
// the row buffers are reused for every line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "AosLine.h"
#include "Lanes.h"
#include "RowBlocks.h"

template <class Plane, class T, class Solver>
class AosLinePasses {
  public:
    using Lanes = ScalarLanes<T>;

    AosLinePasses(int width, int height)
        : width(width),
          height(height),
          rowSolver(width),
          columnSolver(height),
          blockSize(static_cast<std::size_t>(rowBlock<T>()) * static_cast<std::size_t>(width)),
          g(blockSize),
          u(blockSize),
          i0(blockSize),
          x(blockSize),
          rowSums(static_cast<std::size_t>(std::max(width, height))) {}

    // out(x, y) = the solution of row y; d the diffusivity plane, work the values, ref the
    // reference plane (read with a fidelity term only).
    void rowPass(const Plane& d, const Plane& work, const Plane& ref, const AosCoefficients<T>& k,
                 Plane& out) {
        std::fill(rowSums.begin(), rowSums.end(), k.m);
        const int b = rowBlock<T>();
        for (int y0 = 0; y0 < height; y0 += b) {
            const int n = std::min(b, height - y0);
            gatherRows(d, y0, n, g.data());
            gatherRows(work, y0, n, u.data());
            if (k.fidelity) {
                gatherRows(ref, y0, n, i0.data());
            }
            for (int r = 0; r < n; ++r) {
                const std::size_t at =
                    static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
                solveLine(rowSolver, width, g.data() + at, u.data() + at, i0.data() + at, k,
                          x.data() + at);
            }
            scatterRows(out, y0, n, x.data(), false);
        }
    }
    // out(x, y) += the solution of column x.
    void columnPass(const Plane& d, const Plane& work, const Plane& ref,
                    const AosCoefficients<T>& k, Plane& out) {
        std::fill(rowSums.begin(), rowSums.end(), k.m);
        for (int c = 0; c < width; ++c) {
            solveLine(columnSolver, height, d.columns[c], work.columns[c], ref.columns[c], k, x.data());
            T* o = out.columns[c];
            for (int y = 0; y < height; ++y) {
                o[y] += x[static_cast<std::size_t>(y)];
            }
        }
    }

  private:
    void solveLine(Solver& s, int n, const T* g, const T* u, const T* i0,
                   const AosCoefficients<T>& k, T* result) {
        auto* m = s.getA();
        fillAosLine<Lanes>(n, g, u, i0, k, m->a->data, m->c->data, s.getB()->data);
        s.solveByRowSums(rowSums.data());
        const T* sol = s.getX()->data;
        std::copy(sol, sol + n, result);
    }

    int width;
    int height;
    Solver rowSolver;
    Solver columnSolver;
    std::size_t blockSize;
    std::vector<T> g;
    std::vector<T> u;
    std::vector<T> i0;
    std::vector<T> x;
    std::vector<T> rowSums;  // every row of a line system sums to m
};
