/*
 * solve resets the counters and calls iterate until it declines, and iterate runs initialise with
 * its residual test before the first step.
 */
#include "inpaint/model/solvers/AbsTriDiagIterativeLS.h"

#include <cmath>

AbsTriDiagIterativeLS::AbsTriDiagIterativeLS(int size, int limit, double tol, const char* name)
    : AbsTriDiagonalLS(size), maxIterations(limit), tolerance(tol), title(name) {}

void AbsTriDiagIterativeLS::output(FILE* f) {
    writeReport(f, title, "Iterative Linear System\n");
}

bool AbsTriDiagIterativeLS::solve() {
    iteration = 0;
    converged = false;
    // iterate() is tested first, so with maxIterations = 3 step() runs three times, and a fourth
    // call returns false at the limit.
    while (iterate() && iteration < maxIterations) {
        ++iteration;
    }
    return converged;
}

bool AbsTriDiagIterativeLS::iterate() {
    if (iteration == maxIterations) {
        return false;
    }
    if (iteration == 0 && converges(initialise())) {
        return false;
    }
    return step();
}

bool AbsTriDiagIterativeLS::converges(double residualNorm) {
    // A NaN residual compares false here, so it never counts as converged.
    converged = tolerance > residualNorm;
    return converged;
}

bool AbsTriDiagIterativeLS::breaksDown(double denominator) {
    return denominator == 0.0 || !std::isfinite(denominator);
}
