// Base of the iterative (Krylov) solvers of the tridiagonal system A x = b: solve() repeats
// the derived class's one-step iterate() up to maxIterations times.
//
// Every iterate() has the same frame: at the limit it does nothing and returns false; the
// first step initialises the work vectors from the current x, b and A and tests that
// residual at once, so an exact start vector ends the run untouched; a step whose
// denominator is zero (a breakdown) ends the run without updating x; a step that leaves a
// residual norm strictly below the tolerance ends the run as converged.
#pragma once

#include "inpaint/model/solvers/AbsTriDiagonalLS.h"

class AbsTriDiagIterativeLS : public AbsTriDiagonalLS {
  public:
    // title heads the report of output(), e.g. "CG ".
    AbsTriDiagIterativeLS(int n, int maxIterations, double tolerance, const char* title);

    // Runs iterate() from scratch; returns whether the tolerance was met.
    bool solve() override;
    using AbsTriDiagonalLS::solve;
    // One step; true when another step is wanted. Holds the frame shared by every method:
    // nothing at the limit; on the first step initialise() and its residual test; then step().
    virtual bool iterate();
    using AbsTriDiagonalLS::output;
    void output(FILE* f) override;

  protected:
    // Sets the work vectors from the current x, b and A; returns the starting residual norm.
    virtual double initialise() = 0;
    // The method's own step; true when another step is wanted.
    virtual bool step() = 0;
    // Records a residual norm; true when it is strictly below the tolerance.
    bool converges(double residualNorm);
    // True when a denominator makes the step meaningless (zero or not finite).
    static bool breaksDown(double denominator);

    int iteration = 0;
    int maxIterations;
    double tolerance;
    bool converged = false;
    // Step length and direction update of the last step.
    double alpha = 0.0;
    double beta = 0.0;

  private:
    const char* title;
};
