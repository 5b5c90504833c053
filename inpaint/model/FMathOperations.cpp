/*
 * Single-precision vector arithmetic: a row-by-column dot product that returns 0 when the lengths
 * differ, and the shared operator set for both vector types.
 */
#include "FMathOperations.h"

#include "VectorArithmetic.h"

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
