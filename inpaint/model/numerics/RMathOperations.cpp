/*
 * Defines the double vector operators of RMathOperations.h. The dot product is written out here.
 * The scalar and element-wise arithmetic comes from VECTOR_ARITHMETIC_OPERATORS. The matrix-vector
 * products go through the matrix_products templates, which sum in double.
 */
#include "inpaint/model/numerics/RMathOperations.h"

#include "inpaint/model/numerics/MatrixProducts.h"
#include "inpaint/model/numerics/VectorArithmetic.h"

double operator*(const RealVectorT& r, const RealVector& c) {
    if (r.n != c.n) {
        return 0.0;
    }
    // Each product is formed in long double as well, so cancelling terms lose less before the
    // single final rounding.
    long double s = 0;  // extended precision, rounded once
    for (int i = 0; i < r.n; ++i) {
        s += static_cast<long double>(r.data[i]) * c.data[i];
    }
    return static_cast<double>(s);
}

VECTOR_ARITHMETIC_OPERATORS(RealVector, double)
VECTOR_ARITHMETIC_OPERATORS(RealVectorT, double)

RealVectorT operator*(const RealVectorT& v, const RTriDiagonalMatrix& m) {
    return matrix_products::rowTimesTriDiagonal<double, RealVectorT>(v, m);
}

RealVector operator*(const RTriDiagonalMatrix& m, const RealVector& x) {
    return matrix_products::triDiagonalTimesColumn<double, RealVector>(m, x);
}

RealVectorT operator*(const RealVectorT& v, const RealSMatrix& m) {
    return matrix_products::rowTimesSymmetric<double, RealVectorT>(v, m);
}

RealVector operator*(const RealSMatrix& m, const RealVector& x) {
    return matrix_products::symmetricTimesColumn<double, RealVector>(m, x);
}
