/*
 * Solves one tridiagonal system in double with the shared Thomas passes, and exposes the three
 * passes as separate public methods. The decomposition fills alpha and m, the forward pass turns b
 * into y using m, and the backward pass turns y into x using alpha and the couplings a. Calling a
 * pass out of this order uses stale buffers. The buffers are allocated once in the constructor and
 * freed in the destructor.
 */
#include "inpaint/model/solvers/ThomasLS.h"

#include "inpaint/model/solvers/ThomasSteps.h"

ThomasLS::ThomasLS(int size)
    : AbsTriDiagonalLS(size),
      alpha(new RealVector(size)),
      m(new RealVector(size > 0 ? size - 1 : 0)),
      y(new RealVector(size)) {}

ThomasLS::~ThomasLS() {
    delete alpha;
    delete m;
    delete y;
}

void ThomasLS::loadA(RTriDiagonalMatrix* mat) {
    A->load(mat);
}

void ThomasLS::loadMatrix(RealVector* a, RealVector* d, RealVector* c) {
    A->load(a, d, c);
}

void ThomasLS::loadX(RealVector* v) {
    x->load(v);
}

void ThomasLS::loadB(RealVector* v) {
    b->load(v);
}

void ThomasLS::computeLRdecomposition() {
    thomas_steps::decompose(n, A->a->data, A->d->data, A->c->data, alpha->data, m->data);
}

void ThomasLS::forwardSubstitution() {
    thomas_steps::forward(n, m->data, b->data, y->data);
}

void ThomasLS::backwardSubstitution() {
    thomas_steps::backward(n, A->a->data, alpha->data, y->data, x->data);
}

// Replaces only the decomposition, building alpha and m from the row sums instead of A's diagonal;
// the other two passes are shared with solve().
bool ThomasLS::solveByRowSums(const double* rowSums) {
    thomas_steps::decomposeByRowSums(n, A->a->data, rowSums, A->c->data, alpha->data, m->data);
    forwardSubstitution();
    backwardSubstitution();
    return true;
}

// The order matters: the forward pass needs m and the backward pass needs y and alpha.
bool ThomasLS::solve() {
    computeLRdecomposition();
    forwardSubstitution();
    backwardSubstitution();
    return true;
}

void ThomasLS::output() {
    output(stdout);
}

void ThomasLS::output(FILE* f) {
    writeReport(f, "Thomas ", "Linear System\n");
}
