// Single-precision tridiagonal matrix; statistics accumulated in float.
#pragma once

#include "inpaint/model/numerics/FloatVector.h"
#include "inpaint/model/numerics/TriDiagonalImpl.h"

// Takes its storage, statistics and products from TriDiagonalImpl, with float elements held in
// FloatVector.
class FTriDiagonalMatrix : public TriDiagonalImpl<float, FloatVector, float, FTriDiagonalMatrix> {
  public:
    static constexpr const char* kOutputTitle = "FTriDiagonalMatrix(%d,%d)\n";
    explicit FTriDiagonalMatrix(int order) : TriDiagonalImpl(order) {}
    FTriDiagonalMatrix(const FTriDiagonalMatrix& other) = default;
    // assign does the copy; the return by value hands back a further copy of *this, not a
    // reference.
    FTriDiagonalMatrix operator=(const FTriDiagonalMatrix& other) {
        assign(other);
        return *this;
    }
};
