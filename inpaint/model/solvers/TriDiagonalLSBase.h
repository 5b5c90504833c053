// Shared body of the double and float tridiagonal linear systems (AbsTriDiagonalLS,
// AbsFTriDiagonalLS): the matrix A (first vector above the diagonal, third below), the
// solution x (also the start vector of the iterative solvers) and the right-hand side b,
// all owned. Every call goes through the virtual table, so the combined forms pick up a
// derived class's loads and solve().
#pragma once

#include <cstdio>

template <class Vec, class Mat>
class TriDiagonalLSBase {
  public:
    explicit TriDiagonalLSBase(int size)
        : n(size), x(new Vec(size)), b(new Vec(size)), A(new Mat(size)) {}
    TriDiagonalLSBase(const TriDiagonalLSBase&) = delete;
    TriDiagonalLSBase& operator=(const TriDiagonalLSBase&) = delete;
    virtual ~TriDiagonalLSBase() {
        delete A;
        delete x;
        delete b;
    }

    virtual void loadA(Mat* m) { A->load(m); }
    // First vector (above the diagonal), diagonal, third vector (below).
    virtual void loadMatrix(Vec* a, Vec* d, Vec* c) { A->load(a, d, c); }
    virtual void loadX(Vec* v) { x->load(v); }
    virtual void loadB(Vec* v) { b->load(v); }
    virtual int size() { return 3 * n - 2; }
    virtual int getWidth() { return n; }
    virtual int getHeight() { return n; }
    virtual Vec* getX() { return x; }
    virtual Vec* getB() { return b; }
    virtual Mat* getA() { return A; }
    // Solves A x = b into x.
    virtual bool solve() = 0;
    virtual bool solve(Vec* start, Vec* rhs) {
        loadX(start);
        loadB(rhs);
        return solve();
    }
    virtual bool solve(Mat* m, Vec* start, Vec* rhs) {
        loadA(m);
        loadX(start);
        loadB(rhs);
        return solve();
    }
    // The solver's own x: a second evaluate overwrites the vector the first returned.
    virtual Vec* evaluate(Vec* start, Vec* rhs) {
        solve(start, rhs);
        return getX();
    }
    virtual Vec* evaluate(Mat* m, Vec* start, Vec* rhs) {
        solve(m, start, rhs);
        return getX();
    }
    virtual void output() { output(stdout); }
    virtual void output(FILE* f) { writeReport(f, "", "Linear System\n"); }

  protected:
    void writeReport(FILE* f, const char* title, const char* kind) {
        std::fprintf(f, "%s%s", title, kind);
        A->output(f);
        std::fprintf(f, "x: ");
        x->output(f);
        std::fprintf(f, "b: ");
        b->output(f);
    }

    int n;
    Vec* x;
    Vec* b;
    Mat* A;
};
