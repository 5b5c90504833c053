// Double-precision n x n matrix, printed as "Symmetric Matrix"; eigen-decomposition by the
// cyclic Jacobi method.
#pragma once

#include "inpaint/model/numerics/RealVector.h"
#include "inpaint/model/numerics/SymmetricMatrixImpl.h"

class RealSMatrix : public SymmetricMatrixImpl<double, RealSMatrix> {
  public:
    RealSMatrix(int order, double value) : SymmetricMatrixImpl(order, value) {}
    RealSMatrix(const RealSMatrix& other) = default;
    // Returns a copy of the assigned matrix.
    RealSMatrix operator=(const RealSMatrix& other) {
        assign(other);
        return *this;
    }

    // Eigenvalues into d (at least n elements, unsorted) and unit eigenvectors into the columns
    // of v (order at least n); returns v, or a new matrix that the caller owns when v is null.
    // Reads the diagonal and the upper triangle only; this matrix is not changed.
    RealSMatrix* jacobiEV(RealVector* d, RealSMatrix* v) const;
};
