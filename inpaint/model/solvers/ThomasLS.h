// Double-precision Thomas solver: LR decomposition without pivoting, forward and backward
// substitution. Built once per system size and reused; a solve allocates nothing.
#pragma once

#include "inpaint/model/solvers/AbsTriDiagonalLS.h"

class ThomasLS : public AbsTriDiagonalLS {
  public:
    explicit ThomasLS(int n);
    ~ThomasLS() override;

    void loadA(RTriDiagonalMatrix* m) override;
    void loadMatrix(RealVector* a, RealVector* d, RealVector* c) override;
    void loadX(RealVector* v) override;
    void loadB(RealVector* v) override;
    // The three steps; always true (a zero pivot gives infinities or NaNs, unreported).
    bool solve() override;
    using AbsTriDiagonalLS::solve;
    // Solves with the diagonal given by the row sums r (n values > 0) and the couplings of A
    // (<= 0) instead of A's diagonal: no pivot cancels, whatever the size of the couplings
    // (ThomasSteps.h). Always true.
    bool solveByRowSums(const double* rowSums);
    void output() override;
    void output(FILE* f) override;

    void computeLRdecomposition();
    void forwardSubstitution();
    void backwardSubstitution();

  private:
    RealVector* alpha;  // pivots
    RealVector* m;      // multipliers, n - 1
    RealVector* y;      // forward-substitution result
};
