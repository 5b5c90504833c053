// Free arithmetic of the float vectors with scalars and with each other. Every result is a
// new vector of the (first) vector operand's size.
#pragma once

#include "inpaint/model/numerics/FTriDiagonalMatrix.h"
#include "inpaint/model/numerics/FloatSMatrix.h"
#include "inpaint/model/numerics/FloatVector.h"

float operator*(const FloatVectorT& r, const FloatVector& c);  // dot product; 0 on size mismatch

FloatVector operator+(const FloatVector& v, float s);
FloatVector operator+(float s, const FloatVector& v);
FloatVector operator-(const FloatVector& v, float s);
FloatVector operator-(float s, const FloatVector& v);
FloatVector operator*(const FloatVector& v, float s);
FloatVector operator*(float s, const FloatVector& v);
FloatVector operator/(const FloatVector& v, float s);
FloatVector operator+(const FloatVector& u, const FloatVector& w);
FloatVector operator-(const FloatVector& u, const FloatVector& w);

FloatVectorT operator+(const FloatVectorT& v, float s);
FloatVectorT operator+(float s, const FloatVectorT& v);
FloatVectorT operator-(const FloatVectorT& v, float s);
FloatVectorT operator-(float s, const FloatVectorT& v);
FloatVectorT operator*(const FloatVectorT& v, float s);
FloatVectorT operator*(float s, const FloatVectorT& v);
FloatVectorT operator/(const FloatVectorT& v, float s);
FloatVectorT operator+(const FloatVectorT& u, const FloatVectorT& w);
FloatVectorT operator-(const FloatVectorT& u, const FloatVectorT& w);

// Products with the matrices: a new vector of the vector's size, all zeros when that size
// differs from the matrix order. The tridiagonal products follow the matrix's convention
// (a above, c below the diagonal).
FloatVectorT operator*(const FloatVectorT& v, const FTriDiagonalMatrix& m);
FloatVector operator*(const FTriDiagonalMatrix& m, const FloatVector& x);
FloatVectorT operator*(const FloatVectorT& v, const FloatSMatrix& m);
FloatVector operator*(const FloatSMatrix& m, const FloatVector& x);
