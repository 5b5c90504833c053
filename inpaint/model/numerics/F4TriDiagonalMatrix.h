// Four independent single-precision tridiagonal matrices interleaved by lane: element k of
// system l is d->data[4k + l] (likewise for a and c). Each lane follows the convention of
// TriDiagonalImpl.h: a above the diagonal, c below, get0 with the column first.
#pragma once

#include <cstdio>

#include "inpaint/model/numerics/Float4Vector.h"

class F4TriDiagonalMatrix {
  public:
    int n;
    Float4Vector* a;
    Float4Vector* d;
    Float4Vector* c;

    explicit F4TriDiagonalMatrix(int order);
    F4TriDiagonalMatrix(const F4TriDiagonalMatrix& other);
    // Returns a copy of the assigned matrix.
    F4TriDiagonalMatrix operator=(const F4TriDiagonalMatrix& other);
    ~F4TriDiagonalMatrix();

    F4TriDiagonalMatrix t() const;
    void load(Float4Vector* na, Float4Vector* nd, Float4Vector* nc);
    void load(F4TriDiagonalMatrix* m);
    // Lane, column, row.
    float get0(int lane, int i, int j) const;

    // Statistics of one lane (0 to 3) over its 3n - 2 stored values, in single precision.
    float det(int lane) const;
    float trace(int lane) const;  // sum of the squares of the lane's diagonal
    float norme2(int lane) const;
    float sum(int lane) const;
    float minimum(int lane) const;
    float maximum(int lane) const;
    float sigma(int lane) const;

    void output(FILE* f) const;
    void output() const;

  private:
    void allocate(int order);
    void release();
    template <class F>
    void visit(int lane, F f) const;
};
