// Arithmetic on the values of one line entry: a plain float or double for the scalar solvers,
// four floats (one per lane, one line each) for the four-lane solver. Both forms perform the
// same single operations in the same order, so each lane computes exactly what the scalar
// code computes for its line.
#pragma once

#include <xmmintrin.h>

template <class T>
struct ScalarLanes {
    using V = T;
    static V load(const T* p, int i) { return p[i]; }
    static void store(T* p, int i, V v) { p[i] = v; }
    static V all(T v) { return v; }
    static V add(V a, V b) { return a + b; }
    static V mul(V a, V b) { return a * b; }
    static V neg(V a) { return -a; }
};

struct FourLanes {
    using V = __m128;
    // Element i of a four-lane array starts at float 4i, on a 16-byte boundary.
    static V load(const float* p, int i) { return _mm_load_ps(p + 4 * i); }
    static void store(float* p, int i, V v) { _mm_store_ps(p + 4 * i, v); }
    static V all(float v) { return _mm_set1_ps(v); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    // Flips the sign bit, as the scalar negation does (also of zeros).
    static V neg(V a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
};
