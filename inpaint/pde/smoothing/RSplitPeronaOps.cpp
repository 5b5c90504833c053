/*
 * Runs a fixed number of split semi-implicit diffusion steps on a copy of the input and writes the
 * result, clamped to [0, 255], into out. Each subclass step combines rowStep and columnStep calls.
 * Each call copies one line into values and sets the interior diffusivities from central
 * differences. solveLine then fills and solves that line's tridiagonal system through fillAosLine
 * and a ThomasLS sized to the line. The line buffers and both solvers belong to a single filter
 * call: filter sizes them before the first step and frees the solvers afterwards.
 */
#include "inpaint/pde/smoothing/RSplitPeronaOps.h"

#include <algorithm>
#include <cmath>

#include "inpaint/pde/aos/AosLine.h"
#include "inpaint/pde/aos/Lanes.h"

RSplitPeronaOp::RSplitPeronaOp(int iterations, double dt, double lambda)
    : iterations(iterations), dt(dt), lambda(lambda) {}

// For q below 0.3 the exponential term is already under e^-400, so 1 is returned; NaN arises from
// 0 / 0 when lambda is 0. Otherwise q = 1 gives about 0.964 and q = 2 about 0.187.
double RSplitPeronaOp::gDirGrad(double s) {
    const double q = s / lambda;
    if (std::isnan(q) || q < double(0.3f)) {
        return 1.0;
    }
    return 1.0 - std::exp(-double(3.315f) / (q * q * q * q));
}

// Half the central difference, so x must lie in 1..width-2; rowStep asks only for those positions.
double RSplitPeronaOp::gX(RImage* I, int x, int y) {
    return gDirGrad(std::fabs(I->columns[x + 1][y] - I->columns[x - 1][y]) * 0.5);
}

double RSplitPeronaOp::gY(RImage* I, int x, int y) {
    return gDirGrad(std::fabs(I->columns[x][y + 1] - I->columns[x][y - 1]) * 0.5);
}

void RSplitPeronaOp::solveLine(ThomasLS& solver, int n, double t, double* result) {
    // The end positions' own diffusivities are never read by the mirrored line.
    diffusivities[0] = diffusivities[static_cast<size_t>(n) - 1] = 1.0;
    AosCoefficients<double> k{1.0, t, false, 0.0, 0.0, 0.0};
    auto* m = solver.getA();
    fillAosLine<ScalarLanes<double>>(n, diffusivities.data(), values.data(),
                                     static_cast<const double*>(nullptr), k, m->a->data,
                                     m->c->data, solver.getB()->data);
    rowSums.assign(static_cast<size_t>(n), 1.0);
    solver.solveByRowSums(rowSums.data());
    std::copy(solver.getX()->data, solver.getX()->data + n, result);
}

// Rows are gathered element by element because planes are stored by column; columnStep copies a
// whole column at once.
void RSplitPeronaOp::rowStep(const RImage& src, double t, RImage& dst, bool average) {
    RImage* s = const_cast<RImage*>(&src);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            values[x] = src.columns[x][y];
        }
        for (int x = 1; x < width - 1; ++x) {
            diffusivities[x] = gX(s, x, y);
        }
        solveLine(*rowSolver, width, t, solution.data());
        for (int x = 0; x < width; ++x) {
            double& d = dst.columns[x][y];
            d = average ? (d + solution[x]) / 2 : solution[x];
        }
    }
}

void RSplitPeronaOp::columnStep(const RImage& src, double t, RImage& dst, bool average) {
    RImage* s = const_cast<RImage*>(&src);
    for (int x = 0; x < width; ++x) {
        std::copy(src.columns[x], src.columns[x] + height, values.begin());
        for (int y = 1; y < height - 1; ++y) {
            diffusivities[y] = gY(s, x, y);
        }
        solveLine(*columnSolver, height, t, solution.data());
        double* d = dst.columns[x];
        for (int y = 0; y < height; ++y) {
            d[y] = average ? (d[y] + solution[y]) / 2 : solution[y];
        }
    }
}

void RSplitPeronaOp::clamp(RImage& p) {
    for (long i = 0; i < p.sampleCount(); ++i) {
        p.data[i] = std::clamp(p.data[i], 0.0, 255.0);
    }
}

RImage* RSplitPeronaOp::filter(RImage* in, RImage* out) {
    if (out == nullptr) {
        out = in->copy();
    }
    width = in->width;
    height = in->height;
    RImage W(*in);
    // Smaller planes skip every step, so W stays a copy of in.
    if (width >= 7 && height >= 7) {
        rowSolver = std::make_unique<ThomasLS>(width);
        columnSolver = std::make_unique<ThomasLS>(height);
        const size_t n = static_cast<size_t>(std::max(width, height));
        values.assign(n, 0.0);
        diffusivities.assign(n, 1.0);
        solution.assign(n, 0.0);
        RImage A(width, height), B(width, height), C(width, height);
        for (int it = 0; it < iterations; ++it) {
            step(W, A, B, C);
        }
        rowSolver.reset();
        columnSolver.reset();
    }
    out->set(W);
    clamp(*out);
    return out;
}

RImage* RSplitPeronaOp::selectedFilter(AnImage*, RImage* in, RImage* out) {
    return out != nullptr ? out : in->copy();
}

void RSplitPeronaOp::report(FILE* stream) {
    std::fprintf(stream, "Real Recursive 2d Blur Operator\n");
}

void RThomasPeronaOp::step(RImage& W, RImage& A, RImage& B, RImage&) {
    A.set(W);
    rowStep(A, dt, B);
    clamp(B);
    columnStep(B, dt, W);
}

// Half row steps around a full column step.
void RStrangPeronaOp::step(RImage& W, RImage& A, RImage& B, RImage& C) {
    A.set(W);
    rowStep(A, dt / 2, B);
    clamp(B);
    columnStep(B, dt, C);
    clamp(C);
    rowStep(C, dt / 2, W);
}

// Both orders start from A: row then column into W, and column then row into C. The last row step
// of the second path stores the mean in W, so 100 in W and 110 from that path give 105.
void RAfiPeronaOp::step(RImage& W, RImage& A, RImage& B, RImage& C) {
    A.set(W);
    rowStep(A, dt / 2, B);
    clamp(B);
    columnStep(B, dt / 2, W);
    columnStep(A, dt / 2, C);
    clamp(C);
    rowStep(C, dt / 2, W, true);
}
