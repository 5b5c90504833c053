/*
 * Defines the float vector operators declared in FMathOperations.h. The dot product is written out
 * here. The scalar and element-wise arithmetic of both vector kinds comes from
 * VECTOR_ARITHMETIC_OPERATORS. The four matrix-vector products forward to the matrix_products
 * templates with float as the sum type.
 */
#include "inpaint/model/numerics/FMathOperations.h"

#include "inpaint/model/numerics/MatrixProducts.h"
#include "inpaint/model/numerics/VectorArithmetic.h"

// Products are summed in float, unlike the long double sum in RMathOperations, so long vectors
// keep less precision.
float operator*(const FloatVectorT& r, const FloatVector& c) {
    if (r.n != c.n) {
        return 0.0f;
    }
    float s = 0.0f;
    for (int i = 0; i < r.n; ++i) {
        s += r.data[i] * c.data[i];
    }
    return s;
}

VECTOR_ARITHMETIC_OPERATORS(FloatVector, float)
VECTOR_ARITHMETIC_OPERATORS(FloatVectorT, float)

FloatVectorT operator*(const FloatVectorT& v, const FTriDiagonalMatrix& m) {
    // T = float and Out are given explicitly; In and M are deduced from the arguments.
    return matrix_products::rowTimesTriDiagonal<float, FloatVectorT>(v, m);
}

FloatVector operator*(const FTriDiagonalMatrix& m, const FloatVector& x) {
    return matrix_products::triDiagonalTimesColumn<float, FloatVector>(m, x);
}

FloatVectorT operator*(const FloatVectorT& v, const FloatSMatrix& m) {
    return matrix_products::rowTimesSymmetric<float, FloatVectorT>(v, m);
}

FloatVector operator*(const FloatSMatrix& m, const FloatVector& x) {
    return matrix_products::symmetricTimesColumn<float, FloatVector>(m, x);
}
