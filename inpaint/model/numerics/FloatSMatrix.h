// Single-precision twin of RealSMatrix, without the eigen-decomposition.
#pragma once

#include "inpaint/model/numerics/SymmetricMatrixImpl.h"

// Uses float elements and passes itself as Self, so t and map of the shared body return
// FloatSMatrix.
class FloatSMatrix : public SymmetricMatrixImpl<float, FloatSMatrix> {
  public:
    FloatSMatrix(int order, float value) : SymmetricMatrixImpl(order, value) {}
    FloatSMatrix(const FloatSMatrix& other) = default;
    FloatSMatrix operator=(const FloatSMatrix& other) {
        assign(other);
        return *this;
    }
};
