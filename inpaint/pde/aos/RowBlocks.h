// Planes are stored column by column, so one image row is a strided walk. The row passes
// gather a block of rows that fills four cache lines of each column (64 floats, 32 doubles)
// into contiguous row buffers, solve those rows, and scatter the results back: each column
// (on a page of its own in a large plane) is visited once per block, not once per row.
#pragma once

#include <algorithm>
#include <cstddef>

template <class T>
constexpr int rowBlock() {
    return static_cast<int>(256 / sizeof(T));
}

// block[r * width + x] = plane(x, y0 + r) for r < rows.
template <class Plane, class T>
void gatherRows(const Plane& p, int y0, int rows, T* block) {
    const std::size_t w = static_cast<std::size_t>(p.width);
    for (int x = 0; x < p.width; ++x) {
        const T* col = p.columns[x] + y0;
        for (int r = 0; r < rows; ++r) {
            block[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(x)] = col[r];
        }
    }
}

// plane(x, y0 + r) = block[r * width + x], or += when add.
template <class Plane, class T>
void scatterRows(Plane& p, int y0, int rows, const T* block, bool add) {
    const std::size_t w = static_cast<std::size_t>(p.width);
    for (int x = 0; x < p.width; ++x) {
        T* col = p.columns[x] + y0;
        for (int r = 0; r < rows; ++r) {
            const T v = block[static_cast<std::size_t>(r) * w + static_cast<std::size_t>(x)];
            col[r] = add ? col[r] + v : v;
        }
    }
}

// Solves the loaded system for b = line (n values) and writes the solution over line.
template <class Solver, class T>
void solveInPlace(Solver& s, int n, T* line) {
    std::copy(line, line + n, s.getB()->data);
    s.solve();
    const T* x = s.getX()->data;
    std::copy(x, x + n, line);
}
