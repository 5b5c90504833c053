// Double column vector and its row twin. Elements are data[0..n-1] and, counted from 1,
// base[1..n]; the solvers and matrices write through these pointers directly.
#pragma once

#include "inpaint/model/numerics/VectorImpl.h"

class RealVectorT;

class RealVector : public VectorImpl<double, long double, RealVector> {
  public:
    static constexpr const char* kOutputOpen = "v(%d): [";
    explicit RealVector(int count) : VectorImpl(count) {}
    RealVector(int count, double value) : VectorImpl(count, value) {}
    RealVector(const RealVector& other) = default;
    // Returns a copy of the assigned vector.
    RealVector operator=(const RealVector& other) {
        assign(other);
        return *this;
    }
    RealVectorT t() const;
    void setAll(double v) {
        apply([v](double) { return v; });
    }
};

class RealVectorT : public VectorImpl<double, long double, RealVectorT> {
  public:
    static constexpr const char* kOutputOpen = "vT(%d): [";
    explicit RealVectorT(int count) : VectorImpl(count) {}
    RealVectorT(int count, double value) : VectorImpl(count, value) {}
    RealVectorT(const RealVectorT& other) = default;
    RealVectorT operator=(const RealVectorT& other) {
        assign(other);
        return *this;
    }
    RealVector t() const;
};
