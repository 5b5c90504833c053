// Four Thomas solves at once with packed SSE arithmetic, one system per lane. The caller fills
// A and b, then runs computeLR_forward() and backwardSubstitution(); the four solutions are
// then in x. The pivots are inverted with the fast approximate reciprocal refined by one Newton
// step, so results differ from FThomasLS in the last few bits.
// A lane that holds no system (all zero) fills with infinities or NaNs and disturbs no other.
#pragma once

#include "inpaint/model/solvers/AbsF4TriDiagonalLS.h"

class F4ThomasLS : public AbsF4TriDiagonalLS {
  public:
    // How the pivots are inverted: the approximate instruction (the solver's results), or the
    // exact quotient 1 / x, with which a lane reproduces the scalar passes bit for bit.
    enum class Reciprocal { approximate, exact };

    F4ThomasLS(int lines, int n);
    ~F4ThomasLS() override;

    void loadA(F4TriDiagonalMatrix* m) override;
    void loadMatrix(Float4Vector* a, Float4Vector* d, Float4Vector* c) override;
    void loadX(Float4Vector* v) override;
    void loadB(Float4Vector* v) override;
    void output() override;
    void output(FILE* f) override;

    // Decomposition and forward substitution in one pass (alpha and y).
    void computeLR_forward();
    // The same with the diagonal given by the four-lane row sums r (> 0, 4n floats) and the
    // couplings of A (<= 0): pivots carried as their excess over the coupling, so none cancels
    // (ThomasSteps.h). A's diagonal is not read.
    void computeLR_forward(const float* rowSums);
    void backwardSubstitution();

    void setReciprocal(Reciprocal r) { reciprocal = r; }

  private:
    Float4Vector* alpha;  // pivots
    Float4Vector* y;      // forward-substitution result
    Reciprocal reciprocal = Reciprocal::approximate;
};
