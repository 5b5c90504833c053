// The diffusivities g(s) of the AOS members, s the gradient measure at a pixel. Constants are
// single-precision values also where the arithmetic is double (0.3 = 0.30000001192092896,
// 3.315 = 3.315000057220459, beta = 1e-8 = 9.99999993922529e-09). Float members take their
// exponentials and square roots in double.
#pragma once

#include <xmmintrin.h>

#include <cmath>

namespace aos_diffusivity {

constexpr float kPeronaThreshold = 0.3f;
constexpr float kPeronaContrast = 3.315f;
constexpr float kBeta = 1e-8f;

// s = |grad u|: 1 where s <= 0, s is not a number or q = s / lambda < 0.3; else
// 1 - exp(-3.315 / q^8), q^8 by three float squarings.
inline float perona(float s, float lambda) {
    if (!(s > 0.0f)) {
        return 1.0f;
    }
    const float q = s / lambda;
    if (q < kPeronaThreshold) {
        return 1.0f;
    }
    float q8 = q * q;
    q8 = q8 * q8;
    q8 = q8 * q8;
    return static_cast<float>(1.0 - std::exp(-double(kPeronaContrast) / double(q8)));
}

// The double member raises q to the fourth power.
inline double perona(double s, double lambda) {
    if (!(s > 0.0)) {
        return 1.0;
    }
    const double q = s / lambda;
    if (q < double(kPeronaThreshold)) {
        return 1.0;
    }
    double q4 = q * q;
    q4 = q4 * q4;
    return 1.0 - std::exp(-double(kPeronaContrast) / q4);
}

// s = |grad u|^2: lambda^2 / (s + lambda^2), 1 where s <= 0.
template <class T>
T perona1(T s, T lambda2) {
    return s > T(0) ? lambda2 / (s + lambda2) : T(1);
}

// The form the scheme uses in place: lambda^2 (1 / (s + lambda^2)).
template <class T>
T perona1InPlace(T s, T lambda2) {
    return s > T(0) ? lambda2 * (T(1) / (s + lambda2)) : T(1);
}

// perona1InPlace over n values, four at a time: the same operations on each value, so the
// same results.
inline void perona1InPlace(float* s, int n, float lambda2) {
    const __m128 l2 = _mm_set1_ps(lambda2);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(s + i);
        const __m128 g = _mm_mul_ps(l2, _mm_div_ps(one, _mm_add_ps(v, l2)));
        const __m128 positive = _mm_cmpgt_ps(v, zero);  // false for NaN
        _mm_storeu_ps(s + i, _mm_or_ps(_mm_and_ps(positive, g), _mm_andnot_ps(positive, one)));
    }
    for (; i < n; ++i) {
        s[i] = perona1InPlace(s[i], lambda2);
    }
}

inline void perona1InPlace(double* s, int n, double lambda2) {
    for (int i = 0; i < n; ++i) {
        s[i] = perona1InPlace(s[i], lambda2);
    }
}

// s = |grad u|^2: lambda / sqrt(s + lambda^2), 1 where s <= 0.
template <class T>
T perona2(T s, T lambda, T lambda2) {
    if (!(s > T(0))) {
        return T(1);
    }
    return lambda * static_cast<T>(1.0 / std::sqrt(double(s + lambda2)));
}

// s = |grad u|^2: 1 / sqrt(beta + s), about 10000 where s = 0.
template <class T>
T totalVariation(T s) {
    return static_cast<T>(1.0 / std::sqrt(double(T(kBeta) + s)));
}

}  // namespace aos_diffusivity
