// Whole-plane operations shared by the double and float planes (RImage, FImage): sample-wise
// arithmetic over a block, and the separable 3-tap smoothing over a column table.
#pragma once

#include <cmath>
#include <cstdlib>
#include <vector>

namespace plane_ops {

// Replaces each of the first count samples with f of itself, in place; a count of 0 or less does
// nothing. The callers pass sampleCount(), so the samples must form one contiguous block of width
// * height values starting at data, as FImage stores them.
template <class T, class F>
void apply(T* data, long count, F f) {
    for (long i = 0; i < count; ++i) {
        data[i] = f(data[i]);
    }
}

// Separable smoothing (a, b, c) / (|a| + |b| + |c|) in place: rows first (interior columns),
// then columns (interior rows); each pass reads only a buffered copy. Weights that are all 0
// leave the plane unchanged.
template <class T>
void convolveHV(T** columns, int width, int height, int a, int b, int c) {
    // n sums the magnitudes, not the signed weights. (1, 2, 1) gives n = 4 and a factor of 0.25.
    // (-1, 4, -1) gives n = 6, so a constant plane of 6 becomes (-6 + 24 - 6) / 6 = 2 in the
    // interior.
    const int n = std::abs(a) + std::abs(b) + std::abs(c);
    // Returning here also avoids sizing the buffer from a width or height of 0 or less.
    if (n == 0 || width <= 0 || height <= 0) {
        return;
    }
    // The weighted sum is formed in T. Only the scaling by f runs in double before the result is
    // rounded back to T, so a float plane sums in single precision.
    const double f = 1.0 / n;
    // One buffer of max(width, height) samples serves both passes: it holds a row in the first
    // pass and a column in the second.
    std::vector<T> t(static_cast<size_t>(width > height ? width : height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Copying row y first means each output reads only unsmoothed samples. Writing
            // straight into the row would feed the just-smoothed left neighbour into the next sum.
            t[x] = columns[x][y];
        }
        // The columns x = 0 and x = width - 1 keep their values, and a plane under 3 columns wide
        // is unchanged by this pass. With (1, 2, 1), the row 0, 0, 4, 0, 0 becomes 0, 1, 2, 1, 0.
        for (int x = 1; x < width - 1; ++x) {
            columns[x][y] = T((T(a) * t[x - 1] + T(b) * t[x] + T(c) * t[x + 1]) * f);
        }
    }
    // The column pass reads the row pass's results, so interior samples get the product of the two
    // 1-D kernels: [1 2 1]ᵀ[1 2 1] / 16 for (1, 2, 1). Border columns get only vertical smoothing,
    // border rows only horizontal smoothing, and the four corners keep their values.
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            // Column x is buffered for the same reason as the rows, so every output reads only the
            // row pass's values.
            t[y] = columns[x][y];
        }
        // The rows y = 0 and y = height - 1 are kept, and a plane under 3 rows high is unchanged
        // by this pass. With (1, 2, 1), a column 0, 4, 0 becomes 0, 2, 0, since only y = 1 is
        // written: (0 + 8 + 0) / 4 = 2.
        for (int y = 1; y < height - 1; ++y) {
            columns[x][y] = T((T(a) * t[y - 1] + T(b) * t[y] + T(c) * t[y + 1]) * f);
        }
    }
}

}  // namespace plane_ops

// The sample-wise methods of a plane class with fields data, width and height.
#define PLANE_SAMPLE_METHODS(T, Plane)                                                          \
    long sampleCount() const {                                                                  \
        return static_cast<long>(width) * height;                                               \
    }                                                                                           \
    void mult(T f) {                                                                            \
        plane_ops::apply(data, sampleCount(), [f](T v) { return v * f; });                      \
    }                                                                                           \
    void operator*=(T f) {                                                                      \
        mult(f);                                                                                \
    }                                                                                           \
    void operator+=(T v) {                                                                      \
        plane_ops::apply(data, sampleCount(), [v](T s) { return s + v; });                      \
    }                                                                                           \
    void operator-=(T v) {                                                                      \
        plane_ops::apply(data, sampleCount(), [v](T s) { return s - v; });                      \
    }                                                                                           \
    void operator/=(T d) {                                                                      \
        const T r = T(1) / d;                                                                   \
        plane_ops::apply(data, sampleCount(), [r](T s) { return s * r; });                      \
    }                                                                                           \
    void operator+=(Plane& o) {                                                                 \
        for (int x = 0; x < width; ++x) {                                                       \
            for (int y = 0; y < height; ++y) {                                                  \
                columns[x][y] = columns[x][y] + o.columns[x][y];                                \
            }                                                                                   \
        }                                                                                       \
    }                                                                                           \
    void operator-=(Plane& o) {                                                                 \
        for (int x = 0; x < width; ++x) {                                                       \
            for (int y = 0; y < height; ++y) {                                                  \
                columns[x][y] = columns[x][y] - o.columns[x][y];                                \
            }                                                                                   \
        }                                                                                       \
    }                                                                                           \
    void limit(T low, T high) {                                                                 \
        plane_ops::apply(data, sampleCount(), [low, high](T v) {                                \
            const T l = v >= low ? v : low;                                                     \
            return l >= high ? high : l;                                                        \
        });                                                                                     \
    }                                                                                           \
    void inverse(T e) {                                                                         \
        plane_ops::apply(data, sampleCount(), [e](T v) { return T(1) / (v + e); });             \
    }                                                                                           \
    void ln(T e) {                                                                              \
        plane_ops::apply(data, sampleCount(), [e](T v) { return T(std::log(double(e + v))); }); \
    }                                                                                           \
    void exp() {                                                                                \
        plane_ops::apply(data, sampleCount(), [](T v) { return T(std::exp(double(v))); });      \
    }                                                                                           \
    void power(T p) {                                                                           \
        plane_ops::apply(data, sampleCount(),                                                   \
                         [p](T v) { return T(std::pow(double(v), double(p))); });               \
    }                                                                                           \
    void root() {                                                                               \
        plane_ops::apply(data, sampleCount(), [](T v) { return T(std::sqrt(double(v))); });     \
    }                                                                                           \
    void sqr() {                                                                                \
        plane_ops::apply(data, sampleCount(), [](T v) { return v * v; });                       \
    }                                                                                           \
    void gdistance1(T d) {                                                                      \
        plane_ops::apply(data, sampleCount(),                                                   \
                         [d](T v) { return T(std::fabs(double(v) - double(d))); });             \
    }                                                                                           \
    void gdistance2(T d) {                                                                      \
        plane_ops::apply(data, sampleCount(), [d](T v) {                                        \
            const double e = double(v) - double(d);                                             \
            return T(std::sqrt(e * e));                                                         \
        });                                                                                     \
    }                                                                                           \
    T getSafe(int x, int y) const {                                                             \
        const int cx = x < 0 ? 0 : (x >= width ? width - 1 : x);                                \
        const int cy = y < 0 ? 0 : (y >= height ? height - 1 : y);                              \
        return columns[cx][cy];                                                                 \
    }                                                                                           \
    void setSafe(int x, int y, T v) {                                                           \
        if (x >= 0 && x < width && y >= 0 && y < height) {                                      \
            columns[x][y] = v;                                                                  \
        }                                                                                       \
    }                                                                                           \
    void convolveHV(int a, int b, int c) {                                                      \
        plane_ops::convolveHV(columns, width, height, a, b, c);                                 \
    }
