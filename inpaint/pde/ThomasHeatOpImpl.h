// Shared body of FThomasHeatOp (float, FThomasLS) and RThomasHeatOp (double, ThomasLS): each
// iteration takes one implicit heat step along every row, then along every column, each line a
// constant tridiagonal system (HeatLine.h). The steps run in place in out.
#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "AnImage.h"
#include "HeatLine.h"
#include "RowBlocks.h"

template <class Root, class Plane, class T, class Solver>
class ThomasHeatOpImpl : public Root {
  public:
    ThomasHeatOpImpl(int iterations, T dt) : iterations(iterations), dt(dt) {}

    // Writes the result into out (a new copy of in when null); out's values are not used.
    Plane* filter(Plane* in, Plane* out) override {
        if (out == nullptr) {
            out = in->copy();
        } else {
            out->set(*in);
        }
        width = in->width;
        height = in->height;
        Solver rows(width);
        Solver columns(height);
        load(rows, width);
        load(columns, height);
        std::vector<T> block(static_cast<std::size_t>(rowBlock<T>()) *
                             static_cast<std::size_t>(width));
        for (int k = 0; k < iterations; ++k) {
            rowPass(*out, rows, block.data());
            for (int x = 0; x < width; ++x) {
                solveInPlace(columns, height, out->columns[x]);
            }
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
    void load(Solver& s, int n) {
        auto* m = s.getA();
        fillHeatLine(n, dt, m->a->data, m->d->data, m->c->data);
    }
    void rowPass(Plane& p, Solver& s, T* block) {
        const int b = rowBlock<T>();
        for (int y0 = 0; y0 < height; y0 += b) {
            const int rows = std::min(b, height - y0);
            gatherRows(p, y0, rows, block);
            for (int r = 0; r < rows; ++r) {
                solveInPlace(s, width, block + static_cast<std::size_t>(r) * width);
            }
            scatterRows(p, y0, rows, block, false);
        }
    }
};
