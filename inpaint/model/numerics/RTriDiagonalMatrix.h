// Double-precision tridiagonal matrix: a above, d on and c below the diagonal (see
// TriDiagonalImpl.h for the element convention).
#pragma once

#include "inpaint/model/numerics/RealVector.h"
#include "inpaint/model/numerics/TriDiagonalImpl.h"

class RTriDiagonalMatrix : public TriDiagonalImpl<double, RealVector, double, RTriDiagonalMatrix> {
  public:
    static constexpr const char* kOutputTitle = "RTriDiagonalMatrix(%d,%d)\n";
    explicit RTriDiagonalMatrix(int order) : TriDiagonalImpl(order) {}
    RTriDiagonalMatrix(const RTriDiagonalMatrix& other) = default;
    // Returns a copy of the assigned matrix.
    RTriDiagonalMatrix operator=(const RTriDiagonalMatrix& other) {
        assign(other);
        return *this;
    }
};
