// Single-precision Thomas solver: the passes of ThomasLS in float, with the exact float
// reciprocal of each pivot.
#pragma once

#include "AbsFTriDiagonalLS.h"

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
    void output() override;
    void output(FILE* f) override;

  private:
    FloatVector* alpha;
    FloatVector* m;
    FloatVector* y;
};
