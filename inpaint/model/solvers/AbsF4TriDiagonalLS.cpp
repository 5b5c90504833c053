/*
 * Owns the four-lane system's matrix A and vectors x and b from construction until the destructor
 * deletes them, and forwards loading and printing to those objects. The getters hand out these
 * owned pointers.
 */
#include "inpaint/model/solvers/AbsF4TriDiagonalLS.h"

AbsF4TriDiagonalLS::AbsF4TriDiagonalLS(int lineCount, int size)
    : lines(lineCount),
      n(size),
      count(4 * size),
      A(nullptr),
      x(new Float4Vector(size)),
      b(new Float4Vector(size)) {
    A = new F4TriDiagonalMatrix(size);
}

AbsF4TriDiagonalLS::~AbsF4TriDiagonalLS() {
    delete A;
    delete x;
    delete b;
}

void AbsF4TriDiagonalLS::loadA(F4TriDiagonalMatrix* m) {
    A->load(m);
}

void AbsF4TriDiagonalLS::loadMatrix(Float4Vector* a, Float4Vector* d, Float4Vector* c) {
    A->load(a, d, c);
}

void AbsF4TriDiagonalLS::loadX(Float4Vector* v) {
    x->load(v);
}

void AbsF4TriDiagonalLS::loadB(Float4Vector* v) {
    b->load(v);
}

int AbsF4TriDiagonalLS::numberOfLines() {
    return lines;
}

int AbsF4TriDiagonalLS::size() {
    // Stored elements of one lane's tridiagonal matrix: n = 4 gives 3 + 4 + 3 = 10.
    return 3 * n - 2;
}

int AbsF4TriDiagonalLS::getWidth() {
    return n;
}

int AbsF4TriDiagonalLS::getHeight() {
    return n;
}

Float4Vector* AbsF4TriDiagonalLS::getX() {
    return x;
}

Float4Vector* AbsF4TriDiagonalLS::getB() {
    return b;
}

F4TriDiagonalMatrix* AbsF4TriDiagonalLS::getA() {
    return A;
}

void AbsF4TriDiagonalLS::output() {
    output(stdout);
}

void AbsF4TriDiagonalLS::output(FILE* f) {
    // The same report as writeReport, with an empty title prefix.
    writeReport(f, "");
}

void AbsF4TriDiagonalLS::writeReport(FILE* f, const char* title) {
    std::fprintf(f, "%sLinear System\n", title);
    A->output(f);
    std::fprintf(f, "x: ");
    x->output(f);
    std::fprintf(f, "b: ");
    b->output(f);
}
