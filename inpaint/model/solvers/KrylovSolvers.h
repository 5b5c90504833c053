// The six iterative solvers of the tridiagonal system A x = b, in double precision. Each
// product with A or At is a fresh matrix-vector product; At, the transpose, is formed once at
// initialisation. Constructors take (n, maxIterations, tolerance).
#pragma once

#include <memory>

#include "inpaint/model/solvers/AbsTriDiagIterativeLS.h"

// Conjugate gradient, for symmetric positive definite systems.
class CG : public AbsTriDiagIterativeLS {
  public:
    CG(int n, int maxIterations = 1000, double tolerance = 1e-10);

  protected:
    double initialise() override;
    bool step() override;
    std::unique_ptr<RealVector> r, p, q;
};

// Biconjugate gradient.
class BI_CG : public AbsTriDiagIterativeLS {
  public:
    BI_CG(int n, int maxIterations = 1000, double tolerance = 1e-10);

  protected:
    double initialise() override;
    bool step() override;
    std::unique_ptr<RealVector> r, p, q, rShadow, pShadow, qShadow;
    std::unique_ptr<RTriDiagonalMatrix> At;
};

// Stabilised biconjugate gradient; beta holds the ratio of successive rho values.
class BISTAB_CG : public AbsTriDiagIterativeLS {
  public:
    BISTAB_CG(int n, int maxIterations = 1000, double tolerance = 1e-10);

  protected:
    double initialise() override;
    bool step() override;
    double omega = 0.0;
    std::unique_ptr<RealVector> r, rShadow, p, v, s, t;
};

// Conjugate gradient squared.
class CGS : public AbsTriDiagIterativeLS {
  public:
    CGS(int n, int maxIterations = 1000, double tolerance = 1e-10);

  protected:
    double initialise() override;
    bool step() override;
    std::unique_ptr<RealVector> r, p, v, rShadow, u, q, w;
};

// Conjugate gradient on the normal equations, residual form: stops on ||At (b - A x)||.
class CG_NR : public AbsTriDiagIterativeLS {
  public:
    CG_NR(int n, int maxIterations = 1000, double tolerance = 1e-10);

  protected:
    double initialise() override;
    bool step() override;
    std::unique_ptr<RealVector> z, p, w;
    std::unique_ptr<RTriDiagonalMatrix> At;
};

// Conjugate gradient on the normal equations, error form.
class CG_NE : public AbsTriDiagIterativeLS {
  public:
    CG_NE(int n, int maxIterations = 1000, double tolerance = 1e-10);

  protected:
    double initialise() override;
    bool step() override;
    std::unique_ptr<RealVector> r, p, w;
    std::unique_ptr<RTriDiagonalMatrix> At;
};
