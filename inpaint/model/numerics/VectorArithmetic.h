// Element-wise vector/scalar arithmetic shared by RMathOperations and FMathOperations.
#pragma once

namespace vector_arithmetic {

// Returns a new vector of v's length whose element i is f(v.data[i]), leaving v untouched. V needs
// a constructor taking a length and public members n and data, as the VectorImpl types have.
template <class V, class F>
V mapped(const V& v, F f) {
    // The length comes from v.n, so an empty v (n = 0) gives an empty result and f is never
    // called.
    V res(v.n);
    for (int i = 0; i < v.n; ++i) {
        // Only data[0..n-1] are written; for the VectorImpl types, the slot base[0] in front of
        // data keeps the zero that allocate puts there.
        res.data[i] = f(v.data[i]);
    }
    return res;
}

// Pairs element i of u with element i of w for i from 0 to u.n - 1 and returns a new vector of f's
// results. The length comes from u alone, so w must hold at least u.n elements, and any extra
// elements of w are ignored.
template <class V, class F>
V zipped(const V& u, const V& w, F f) {
    V res(u.n);
    for (int i = 0; i < u.n; ++i) {
        // Example with f = a - b: u = (5, 7) and w = (1, 2, 9) give (4, 5); the 9 is never read.
        res.data[i] = f(u.data[i], w.data[i]);
    }
    return res;
}

}  // namespace vector_arithmetic

// Defines the nine scalar and vector operators of one vector type V with scalar type S.
#define VECTOR_ARITHMETIC_OPERATORS(V, S)                                       \
    V operator+(const V& v, S s) {                                              \
        return vector_arithmetic::mapped(v, [s](S x) { return s + x; });        \
    }                                                                           \
    V operator+(S s, const V& v) {                                              \
        return vector_arithmetic::mapped(v, [s](S x) { return s + x; });        \
    }                                                                           \
    V operator-(const V& v, S s) {                                              \
        return vector_arithmetic::mapped(v, [s](S x) { return x - s; });        \
    }                                                                           \
    V operator-(S s, const V& v) {                                              \
        return vector_arithmetic::mapped(v, [s](S x) { return s - x; });        \
    }                                                                           \
    V operator*(const V& v, S s) {                                              \
        return vector_arithmetic::mapped(v, [s](S x) { return s * x; });        \
    }                                                                           \
    V operator*(S s, const V& v) {                                              \
        return vector_arithmetic::mapped(v, [s](S x) { return s * x; });        \
    }                                                                           \
    V operator/(const V& v, S s) {                                              \
        const S r = S(1) / s;                                                   \
        return vector_arithmetic::mapped(v, [r](S x) { return x * r; });        \
    }                                                                           \
    V operator+(const V& u, const V& w) {                                       \
        return vector_arithmetic::zipped(u, w, [](S a, S b) { return a + b; }); \
    }                                                                           \
    V operator-(const V& u, const V& w) {                                       \
        return vector_arithmetic::zipped(u, w, [](S a, S b) { return a - b; }); \
    }
