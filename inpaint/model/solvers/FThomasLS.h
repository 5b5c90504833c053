// Single-precision Thomas solver: the passes of ThomasLS in float, with the exact float
// reciprocal of each pivot.
#pragma once

#include "inpaint/model/solvers/AbsFTriDiagonalLS.h"

class FThomasLS : public AbsFTriDiagonalLS {
  public:
    explicit FThomasLS(int n);
    ~FThomasLS() override;

    void loadA(FTriDiagonalMatrix* m) override;
    void loadMatrix(FloatVector* a, FloatVector* d, FloatVector* c) override;
    void loadX(FloatVector* v) override;
    void loadB(FloatVector* v) override;
    // Decomposition, forward and backward pass; always true.
    bool solve() override;
    using AbsFTriDiagonalLS::solve;
    // Solves with the diagonal given by the row sums r (n values > 0) and the couplings of A
    // (<= 0) instead of A's diagonal: no pivot cancels, whatever the size of the couplings
    // (ThomasSteps.h). Always true.
    bool solveByRowSums(const float* rowSums);
    void output() override;
    void output(FILE* f) override;

  private:
    FloatVector* alpha;
    FloatVector* m;
    FloatVector* y;
};
