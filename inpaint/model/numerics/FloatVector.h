// Float column vector and its row twin; sums, products and sigma in single precision.
#pragma once

#include "inpaint/model/numerics/VectorImpl.h"

// Declared ahead because FloatVector::t returns a FloatVectorT before that class is defined.
class FloatVectorT;

class FloatVector : public VectorImpl<float, float, FloatVector> {
  public:
    static constexpr const char* kOutputOpen = "v(%d): [";
    explicit FloatVector(int count) : VectorImpl(count) {}
    FloatVector(int count, float value) : VectorImpl(count, value) {}
    FloatVector(const FloatVector& other) = default;
    // Returns a copy of the assigned vector.
    FloatVector operator=(const FloatVector& other) {
        assign(other);
        return *this;
    }
    FloatVectorT t() const;
    // apply rewrites every element with v and ignores the old value.
    void setAll(float v) {
        apply([v](float) { return v; });
    }
};

// Row twin of FloatVector with the same storage; t copies it back into a column.
class FloatVectorT : public VectorImpl<float, float, FloatVectorT> {
  public:
    static constexpr const char* kOutputOpen = "vT(%d): [";
    explicit FloatVectorT(int count) : VectorImpl(count) {}
    FloatVectorT(int count, float value) : VectorImpl(count, value) {}
    FloatVectorT(const FloatVectorT& other) = default;
    // As with FloatVector, the return by value hands back a copy of *this.
    FloatVectorT operator=(const FloatVectorT& other) {
        assign(other);
        return *this;
    }
    FloatVector t() const;
};
