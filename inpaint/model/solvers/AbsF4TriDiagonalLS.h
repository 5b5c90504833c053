// Abstract four-lane tridiagonal linear system: four independent systems of the same size n,
// one per lane of the Float4Vector elements. `lines` records how many lanes the owner uses;
// the solving steps always process all four.
#pragma once

#include <cstdio>

#include "inpaint/model/numerics/F4TriDiagonalMatrix.h"
#include "inpaint/model/numerics/Float4Vector.h"

class AbsF4TriDiagonalLS {
  public:
    AbsF4TriDiagonalLS(int lines, int n);
    AbsF4TriDiagonalLS(const AbsF4TriDiagonalLS&) = delete;
    AbsF4TriDiagonalLS& operator=(const AbsF4TriDiagonalLS&) = delete;
    virtual ~AbsF4TriDiagonalLS();

    virtual void loadA(F4TriDiagonalMatrix* m);
    // First vector (above the diagonal), diagonal, third vector (below).
    virtual void loadMatrix(Float4Vector* a, Float4Vector* d, Float4Vector* c);
    virtual void loadX(Float4Vector* v);
    virtual void loadB(Float4Vector* v);
    virtual int numberOfLines();
    virtual int size();
    virtual int getWidth();
    virtual int getHeight();
    virtual Float4Vector* getX();
    virtual Float4Vector* getB();
    virtual F4TriDiagonalMatrix* getA();
    virtual void output();
    virtual void output(FILE* f);

  protected:
    void writeReport(FILE* f, const char* title);

    int lines;
    int n;
    int count;  // 4n floats per vector
    F4TriDiagonalMatrix* A;
    Float4Vector* x;
    Float4Vector* b;
};
