// Free arithmetic of the double vectors with scalars and with each other. Every result is a
// new vector of the (first) vector operand's size.
#pragma once

#include "inpaint/model/numerics/RTriDiagonalMatrix.h"
#include "inpaint/model/numerics/RealSMatrix.h"
#include "inpaint/model/numerics/RealVector.h"

double operator*(const RealVectorT& r, const RealVector& c);  // dot product; 0.0 on size mismatch

RealVector operator+(const RealVector& v, double s);
RealVector operator+(double s, const RealVector& v);
RealVector operator-(const RealVector& v, double s);
RealVector operator-(double s, const RealVector& v);
RealVector operator*(const RealVector& v, double s);
RealVector operator*(double s, const RealVector& v);
RealVector operator/(const RealVector& v, double s);
RealVector operator+(const RealVector& u, const RealVector& w);
RealVector operator-(const RealVector& u, const RealVector& w);

RealVectorT operator+(const RealVectorT& v, double s);
RealVectorT operator+(double s, const RealVectorT& v);
RealVectorT operator-(const RealVectorT& v, double s);
RealVectorT operator-(double s, const RealVectorT& v);
RealVectorT operator*(const RealVectorT& v, double s);
RealVectorT operator*(double s, const RealVectorT& v);
RealVectorT operator/(const RealVectorT& v, double s);
RealVectorT operator+(const RealVectorT& u, const RealVectorT& w);
RealVectorT operator-(const RealVectorT& u, const RealVectorT& w);

// Products with the matrices: a new vector of the vector's size, all zeros when that size
// differs from the matrix order. The tridiagonal products follow the matrix's convention
// (a above, c below the diagonal).
RealVectorT operator*(const RealVectorT& v, const RTriDiagonalMatrix& m);
RealVector operator*(const RTriDiagonalMatrix& m, const RealVector& x);
RealVectorT operator*(const RealVectorT& v, const RealSMatrix& m);
RealVector operator*(const RealSMatrix& m, const RealVector& x);
