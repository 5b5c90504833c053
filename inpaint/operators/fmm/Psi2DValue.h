// One cell of a fast march: its position, its arrival value T and its place in the
// candidate heap.
#pragma once

#include <cstdio>

// T of a cell without an arrival value, and the potential of a cell outside the domain.
constexpr double FMM_NO_VALUE = 1e12;
// A potential at or above this never enters the heap and ends a march when taken.
constexpr double FMM_STOP_POTENTIAL = 1e10;

class Psi2DValue {
  public:
    int x = 0;
    int y = 0;
    float T = static_cast<float>(FMM_NO_VALUE);
    int heapIndex = -1;  // position in the candidate heap

    Psi2DValue() = default;
    Psi2DValue(int cx, int cy, float t) : x(cx), y(cy), T(t) {}
    virtual ~Psi2DValue();
    // Writes nothing.
    virtual void report(FILE* stream);
};
