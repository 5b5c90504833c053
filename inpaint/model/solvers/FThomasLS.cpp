/*
 * Solves one tridiagonal system in float with the shared Thomas passes. The constructor allocates
 * the pivots alpha, the multipliers m and the intermediate y once, and the destructor frees them.
 * A solve decomposes A into alpha and m, forward-substitutes b into y, then back-substitutes into
 * x, so it allocates nothing.
 */
#include "inpaint/model/solvers/FThomasLS.h"

#include "inpaint/model/solvers/ThomasSteps.h"

FThomasLS::FThomasLS(int size)
    : AbsFTriDiagonalLS(size),
      alpha(new FloatVector(size)),
      m(new FloatVector(size > 0 ? size - 1 : 0)),
      y(new FloatVector(size)) {}

FThomasLS::~FThomasLS() {
    delete alpha;
    delete m;
    delete y;
}

void FThomasLS::loadA(FTriDiagonalMatrix* mat) {
    A->load(mat);
}

void FThomasLS::loadMatrix(FloatVector* a, FloatVector* d, FloatVector* c) {
    A->load(a, d, c);
}

void FThomasLS::loadX(FloatVector* v) {
    x->load(v);
}

void FThomasLS::loadB(FloatVector* v) {
    b->load(v);
}

bool FThomasLS::solve() {
    const float* a = A->a->data;
    thomas_steps::decompose(n, a, A->d->data, A->c->data, alpha->data, m->data);
    thomas_steps::forward(n, m->data, b->data, y->data);
    thomas_steps::backward(n, a, alpha->data, y->data, x->data);
    return true;
}

// Only the decomposition differs from solve(): A's diagonal is not read, while the forward and
// backward passes are the same, and backward still uses the couplings a.
bool FThomasLS::solveByRowSums(const float* rowSums) {
    const float* a = A->a->data;
    thomas_steps::decomposeByRowSums(n, a, rowSums, A->c->data, alpha->data, m->data);
    thomas_steps::forward(n, m->data, b->data, y->data);
    thomas_steps::backward(n, a, alpha->data, y->data, x->data);
    return true;
}

void FThomasLS::output() {
    output(stdout);
}

void FThomasLS::output(FILE* f) {
    writeReport(f, "Thomas ", "Linear System\n");
}
