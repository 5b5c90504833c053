// Thomas solves of one image line: the float solver against the four-lane SSE solver, in
// solved entries per second (four per element for the four-lane solver).
#include <benchmark/benchmark.h>

#include "inpaint/model/solvers/F4ThomasLS.h"
#include "inpaint/model/solvers/FThomasLS.h"
#include "bench/PageFaults.h"

namespace {

// A diagonally dominant line as the semi-implicit schemes build it.
float diagonal(int i) {
    // The diagonal is at least 3 and the off-diagonals lie in [-1, -0.992], so |d| > |a| + |c| in
    // every row. That keeps elimination without pivoting stable.
    return 3.0f + 0.001f * float(i % 17);
}
float offDiagonal(int i) {
    return -1.0f + 0.002f * float(i % 5);
}

void BM_FThomasLS(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FThomasLS solver(n);
    for (int i = 0; i < n; ++i) {
        solver.getA()->d->data[i] = diagonal(i);
        solver.getB()->data[i] = float(i % 255);
        // The sub- and super-diagonals have n - 1 entries, so the last index is left unset.
        if (i + 1 < n) {
            solver.getA()->a->data[i] = offDiagonal(i);
            solver.getA()->c->data[i] = offDiagonal(i + 1);
        }
    }
    MinorFaults faults;
    for (auto _ : state) {
        solver.solve();
        benchmark::DoNotOptimize(solver.getX()->data);
    }
    faults.report(state);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_F4ThomasLS(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    F4ThomasLS solver(4, n);
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < 4; ++l) {
            // The lanes are interleaved: entry i of lane l sits at 4 * i + l. Lane l is the scalar
            // line shifted by l.
            solver.getA()->d->data[4 * i + l] = diagonal(i + l);
            solver.getB()->data[4 * i + l] = float((i + l) % 255);
            if (i + 1 < n) {
                solver.getA()->a->data[4 * i + l] = offDiagonal(i + l);
                solver.getA()->c->data[4 * i + l] = offDiagonal(i + l + 1);
            }
        }
    }
    MinorFaults faults;
    for (auto _ : state) {
        // The four-lane solve runs as two calls, forward elimination and then back substitution.
        solver.computeLR_forward();
        solver.backwardSubstitution();
        benchmark::DoNotOptimize(solver.getX()->data);
    }
    faults.report(state);
    // Each element solves four lanes, so it counts as four items.
    state.SetItemsProcessed(state.iterations() * 4 * n);
}

}  // namespace

// Line lengths 4000 and 5904 are the two sides of a 4000 dpi frame.
BENCHMARK(BM_FThomasLS)->Arg(4000)->Arg(5904);
BENCHMARK(BM_F4ThomasLS)->Arg(4000)->Arg(5904);
BENCHMARK_MAIN();
