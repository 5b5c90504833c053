// Finite differences shared by the double and float planes (RImage, FImage). Samples are
// read through a column table: I(x, y) = c[x][y]. Nothing is bounds-checked; the caller keeps
// the neighbourhood inside the plane. All arithmetic runs in the plane's sample type T;
// library functions run on the value widened to double and are rounded back to T.
#pragma once

#include <cmath>

namespace plane_differences {

template <class T>
using Columns = T* const*;

// The small regulariser of gradient-normalised terms: 1e-8 in single precision.
template <class T>
constexpr T epsilon() {
    // On a flat patch the squared gradient is 0; adding this keeps the quotients below finite, so
    // Inn there is 0 / 1e-8 = 0.
    return T(1e-8f);
}

template <class T>
inline T ix(Columns<T> c, int x, int y) {
    // Central difference over two pixels, halved: neighbours 4 and 10 give 3. It needs a one-pixel
    // margin in x, and iy below needs the same in y.
    return (c[x + 1][y] - c[x - 1][y]) * T(0.5);
}
template <class T>
inline T iy(Columns<T> c, int x, int y) {
    return (c[x][y + 1] - c[x][y - 1]) * T(0.5);
}
template <class T>
inline T ixx(Columns<T> c, int x, int y) {
    // For samples 4, 6, 10 the second difference is 10 - 2 * 6 + 4 = 2. Adding the centre to
    // itself gives the same value as multiplying it by 2.
    return c[x + 1][y] - (c[x][y] + c[x][y]) + c[x - 1][y];
}
template <class T>
inline T iyy(Columns<T> c, int x, int y) {
    return c[x][y + 1] - (c[x][y] + c[x][y]) + c[x][y - 1];
}
// The cross difference of the curvature terms.
template <class T>
inline T ixy(Columns<T> c, int x, int y) {
    // Reads all four diagonal neighbours, so it needs a one-pixel margin in both directions.
    // Example: (+,+) = 4, (-,-) = 0, (+,-) = 1 and (-,+) = 1 give (4 + 0 - 1 - 1) / 4 = 0.5.
    return (c[x + 1][y + 1] + c[x - 1][y - 1] - c[x + 1][y - 1] - c[x - 1][y + 1]) * T(0.25);
}
// The cross difference as dfXY computes it (sums of the two diagonals first).
template <class T>
inline T dfXY(Columns<T> c, int x, int y) {
    // Equals ixy in exact arithmetic; only the grouping, and so the rounding, differs.
    return ((c[x - 1][y - 1] + c[x + 1][y + 1]) - (c[x + 1][y - 1] + c[x - 1][y + 1])) * T(0.25);
}
template <class T>
inline T dfXYc(Columns<T> c, int x, int y) {
    // Mean of the four diagonal neighbours minus the centre: diagonals 1, 2, 3, 6 and centre 2
    // give (12 - 8) / 4 = 1.
    return (c[x + 1][y - 1] + c[x + 1][y + 1] + c[x - 1][y + 1] + c[x - 1][y - 1] -
            T(4) * c[x][y]) *
           T(0.25);
}
template <class T>
inline T dfXY_2(Columns<T> c, int x, int y) {
    // The same at distance 2, so it needs a two-pixel margin around (x, y).
    return (c[x + 2][y - 2] + c[x + 2][y + 2] + c[x - 2][y + 2] + c[x - 2][y - 2] -
            T(4) * c[x][y]) *
           T(0.25);
}
template <class T>
inline T laplacian(Columns<T> c, int x, int y) {
    // Five-point stencil: it gives 0 on any plane whose samples change linearly. Edge neighbours
    // all 1 with centre 0 give 4.
    return c[x][y + 1] + c[x + 1][y] + c[x - 1][y] + c[x][y - 1] - T(4) * c[x][y];
}
template <class T>
inline T isometricLaplacian(Columns<T> c, int x, int y) {
    const T edges = c[x][y + 1] + c[x + 1][y] + c[x - 1][y] + c[x][y - 1];
    const T corners = c[x - 1][y - 1] + c[x + 1][y - 1] + c[x - 1][y + 1] + c[x + 1][y + 1];
    // Edges weigh 4, corners 1 and the centre -20, and the sum is scaled by 1/6. Because the
    // weights sum to 0, a constant plane gives 0. Edges 1, corners 0 and centre 0 give 16 / 6 ≈
    // 2.667.
    return (T(4) * edges + corners - T(20) * c[x][y]) * T(1.0 / 6.0);
}
template <class T>
inline T sqrtOf(T v) {
    return T(std::sqrt(double(v)));
}
template <class T>
inline T normeGradient(Columns<T> c, int x, int y, T e) {
    const T gx = ix(c, x, y);
    const T gy = iy(c, x, y);
    // Gradient magnitude with e added under the root. With e = 0 it is the plain magnitude: gx = 3
    // and gy = 4 give 5. A positive e keeps the result at least sqrt(e), which is 1e-4 on a flat
    // patch when e is the default epsilon.
    return sqrtOf(gx * gx + gy * gy + e);
}
template <class T>
inline T Inn(Columns<T> c, int x, int y) {
    const T gx = ix(c, x, y);
    const T gy = iy(c, x, y);
    const T gx2 = gx * gx;
    const T gy2 = gy * gy;
    // Second derivative along the gradient: the Hessian entries are weighted by gx², 2 gx gy and
    // gy², then divided by the regularised squared gradient. With gx = 1 and gy = 0 this reduces
    // to ixx / (1 + 1e-8).
    return (ixx(c, x, y) * gx2 + T(2) * ixy(c, x, y) * gx * gy + iyy(c, x, y) * gy2) /
           (gx2 + gy2 + epsilon<T>());
}
// Second derivative along the level line, without its normalisation.
template <class T>
inline T ieeNumerator(Columns<T> c, int x, int y) {
    const T gx = ix(c, x, y);
    const T gy = iy(c, x, y);
    // Uses the same weights with gx and gy swapped and the cross term negated. The result is the
    // second derivative across the gradient, multiplied by the squared gradient; with gx = 1 and
    // gy = 0 it is iyy.
    return ixx(c, x, y) * (gy * gy) - T(2) * ixy(c, x, y) * gx * gy + iyy(c, x, y) * (gx * gx);
}
template <class T>
inline T gradient2(Columns<T> c, int x, int y) {
    const T gx = ix(c, x, y);
    const T gy = iy(c, x, y);
    // Squared gradient magnitude, without the regulariser.
    return gx * gx + gy * gy;
}
template <class T>
inline T Iee(Columns<T> c, int x, int y) {
    // Normalises ieeNumerator by the regularised squared gradient, so a flat patch gives 0 / 1e-8
    // = 0.
    return ieeNumerator(c, x, y) / (gradient2(c, x, y) + epsilon<T>());
}
template <class T>
inline T curvature(Columns<T> c, int x, int y) {
    const T g = gradient2(c, x, y) + epsilon<T>();
    // Divides by the regularised squared gradient raised to the power 1.5, one power of the
    // gradient more than Iee. With gx = 1 and gy = 0, g is about 1, so the result is about iyy.
    return ieeNumerator(c, x, y) / T(std::pow(double(g), 1.5));
}
template <class T>
inline T meanCurvature(Columns<T> c, int x, int y) {
    const T gx = ix(c, x, y);
    const T gy = iy(c, x, y);
    const T num = (T(1) + ixx(c, x, y)) * (gy * gy) - T(2) * ixy(c, x, y) * gx * gy +
                  (T(1) + iyy(c, x, y)) * (gx * gx);
    // Adds 1 to ixx and iyy in the numerator and to the squared gradient in the denominator. The
    // denominator is therefore at least 1, and no epsilon is needed. With gx = 1 and gy = 0 the
    // result is (1 + iyy) / 2^1.5 ≈ (1 + iyy) / 2.83; with a zero gradient it is 0.
    return num / T(std::pow(double(T(1) + gx * gx + gy * gy), 1.5));
}

// minmod(p, q): the smaller magnitude with the common sign, 0 when the signs differ (0 counts
// as positive).
template <class T>
inline T minmod(T p, T q) {
    // s comes from two terms: q >= 0 adds 1 (else -1) and p >= 0 adds 2. After subtracting 1 and
    // halving, s is 1 when both are non-negative, -1 when both are negative, and 0 when the signs
    // differ. Example: p = -3 and q = -1 give -1 * 1 = -1, while p = 3 and q = -1 give 0.
    const T s = (T(q >= 0 ? 1 : -1) + T(p >= 0 ? 2 : 0) - T(1)) * T(0.5);
    const T m = std::fabs(q) <= std::fabs(p) ? T(std::fabs(q)) : T(std::fabs(p));
    return s * m;
}

// Gradient on the edge between (x, y) and (x + dx, y + dy).
template <class T>
inline T dfX_0_div2(Columns<T> c, int x, int y, int dx, int dy) {
    // A step with dx = 0 returns 0 before dy is looked at, and dx = ±1 uses the one-sided
    // difference toward that neighbour.
    if (dx == 0) {
        return T(0);
    }
    if (dx == -1) {
        return c[x][y] - c[x - 1][y];
    }
    if (dx == 1) {
        return c[x + 1][y] - c[x][y];
    }
    // Reached only for dx outside -1 .. 1. It averages the central x differences of row y and row
    // y + dy, which is two rows over a two-pixel span, hence the 0.25.
    if (dy == -1) {
        return ((c[x + 1][y - 1] + c[x + 1][y]) - (c[x - 1][y - 1] + c[x - 1][y])) * T(0.25);
    }
    if (dy == 1) {
        return ((c[x + 1][y] + c[x + 1][y + 1]) - (c[x - 1][y] + c[x - 1][y + 1])) * T(0.25);
    }
    return T(0);
}
template <class T>
inline T dfY_0_div2(Columns<T> c, int x, int y, int dx, int dy) {
    // The y counterpart. dy = 0 gives 0 and dy = ±1 gives the one-sided y difference. When dy lies
    // outside -1 .. 1, dx = ±1 averages the y differences of columns x and x + dx.
    if (dy == 0) {
        return T(0);
    }
    if (dy == -1) {
        return c[x][y] - c[x][y - 1];
    }
    if (dy == 1) {
        return c[x][y + 1] - c[x][y];
    }
    if (dx == -1) {
        return ((c[x - 1][y + 1] + c[x][y + 1]) - (c[x][y - 1] + c[x - 1][y - 1])) * T(0.25);
    }
    if (dx == 1) {
        return ((c[x + 1][y + 1] + c[x][y + 1]) - (c[x + 1][y - 1] + c[x][y - 1])) * T(0.25);
    }
    return T(0);
}
template <class T>
inline T dfX_0_div2MinMod(Columns<T> c, int x, int y, int dx, int dy) {
    // Steps with dx in -1 .. 1 use the plain version. Otherwise the two row differences go through
    // minmod instead of being averaged, so opposite signs give 0. Example: with dy = 1, row
    // differences 2 and 4 give 0.5 * 2 = 1, where the averaged form gives 1.5.
    if (dx == 0 || dx == -1 || dx == 1) {
        return dfX_0_div2(c, x, y, dx, dy);
    }
    if (dy == -1) {
        return T(0.5) * minmod(c[x + 1][y] - c[x - 1][y], c[x + 1][y - 1] - c[x - 1][y - 1]);
    }
    if (dy == 1) {
        return T(0.5) * minmod(c[x + 1][y + 1] - c[x - 1][y + 1], c[x + 1][y] - c[x - 1][y]);
    }
    return T(0);
}
template <class T>
inline T dfY_0_div2MinMod(Columns<T> c, int x, int y, int dx, int dy) {
    // Same rule for y: dy in -1 .. 1 defers to dfY_0_div2. Otherwise dx = ±1 takes the minmod of
    // the y differences of columns x and x + dx, halved.
    if (dy == 0 || dy == -1 || dy == 1) {
        return dfY_0_div2(c, x, y, dx, dy);
    }
    if (dx == -1) {
        return T(0.5) * minmod(c[x][y + 1] - c[x][y - 1], c[x - 1][y + 1] - c[x - 1][y - 1]);
    }
    if (dx == 1) {
        return T(0.5) * minmod(c[x + 1][y + 1] - c[x + 1][y - 1], c[x][y + 1] - c[x][y - 1]);
    }
    return T(0);
}

// Entry (i, j) of the structure tensor at (x, y); indices before the pixel.
template <class T>
inline T gij(Columns<T> c, int i, int j, int x, int y) {
    // Entries come from the central differences, with 1-based indices (1 for x, 2 for y); any
    // other pair gives 0. Example: gx = 3 and gy = 4 give g11 = 9, g12 = g21 = 12 and g22 = 16.
    if (i == 1 && j == 1) {
        const T gx = ix(c, x, y);
        return gx * gx;
    }
    if ((i == 1 && j == 2) || (i == 2 && j == 1)) {
        return ix(c, x, y) * iy(c, x, y);
    }
    if (i == 2 && j == 2) {
        const T gy = iy(c, x, y);
        return gy * gy;
    }
    return T(0);
}
template <class T>
inline T lambda(Columns<T> c, int x, int y, T sign) {
    const T g11 = gij(c, 1, 1, x, y);
    const T g22 = gij(c, 2, 2, x, y);
    const T g12 = gij(c, 1, 2, x, y);
    const T d = g11 - g22;
    // Eigenvalues of the symmetric 2×2 tensor: the larger for sign = 1, the smaller for sign = -1.
    // With g11 = 9, g12 = 12 and g22 = 16, d = -7 and the root of 49 + 576 is 25. So lambdaPlus =
    // (25 + 25) / 2 = 25 and lambdaMinus = 0. Since g11 * g22 = g12², the smaller eigenvalue here
    // is always 0 up to rounding.
    return (g11 + g22 + sign * sqrtOf(d * d + T(4) * (g12 * g12))) * T(0.5);
}
template <class T>
inline T normalDirection(Columns<T> c, int x, int y, double pi) {
    const T g11 = gij(c, 1, 1, x, y);
    const T g22 = gij(c, 2, 2, x, y);
    const T g12 = gij(c, 1, 2, x, y);
    const T d = g11 - g22;
    // Written as two negated comparisons, this branch takes equal diagonal entries and also a NaN
    // difference, and returns pi / 2 instead of dividing by d.
    if (!(d < T(0)) && !(d > T(0))) {
        return T(0.5 * pi);
    }
    // Half of an arctangent, so the angle lies in (-pi/4, pi/4). Example: g12 = 12 and d = -7 give
    // atan(-3.43) / 2 ≈ -0.644.
    return T(0.5 * std::atan(double(T(2) * g12 / d)));
}

}  // namespace plane_differences

// The finite-difference methods of a plane class whose samples are read through `columns`.
#define PLANE_DIFFERENCE_METHODS(T)                                                  \
    T dfX_0(int x, int y) const {                                                    \
        return plane_differences::ix<T>(columns, x, y);                              \
    }                                                                                \
    T dfY_0(int x, int y) const {                                                    \
        return plane_differences::iy<T>(columns, x, y);                              \
    }                                                                                \
    T dfX_0_2(int x, int y) const {                                                  \
        return (columns[x + 2][y] - columns[x - 2][y]) * T(0.5);                     \
    }                                                                                \
    T dfY_0_2(int x, int y) const {                                                  \
        return (columns[x][y + 2] - columns[x][y - 2]) * T(0.5);                     \
    }                                                                                \
    T dfX_p1(int x, int y) const {                                                   \
        return columns[x + 1][y] - columns[x][y];                                    \
    }                                                                                \
    T dfY_p1(int x, int y) const {                                                   \
        return columns[x][y + 1] - columns[x][y];                                    \
    }                                                                                \
    T dfX_m1(int x, int y) const {                                                   \
        return columns[x][y] - columns[x - 1][y];                                    \
    }                                                                                \
    T dfY_m1(int x, int y) const {                                                   \
        return columns[x][y] - columns[x][y - 1];                                    \
    }                                                                                \
    T dfX2(int x, int y) const {                                                     \
        return plane_differences::ixx<T>(columns, x, y);                             \
    }                                                                                \
    T dfY2(int x, int y) const {                                                     \
        return plane_differences::iyy<T>(columns, x, y);                             \
    }                                                                                \
    T dfX3(int x, int y) const {                                                     \
        return plane_differences::ixx<T>(columns, x, y);                             \
    }                                                                                \
    T dfY3(int x, int y) const {                                                     \
        return plane_differences::iyy<T>(columns, x, y);                             \
    }                                                                                \
    T dfXY(int x, int y) const {                                                     \
        return plane_differences::dfXY<T>(columns, x, y);                            \
    }                                                                                \
    T dfXYc(int x, int y) const {                                                    \
        return plane_differences::dfXYc<T>(columns, x, y);                           \
    }                                                                                \
    T dfX2_2(int x, int y) const {                                                   \
        return columns[x + 2][y] - T(2) * columns[x][y] + columns[x - 2][y];         \
    }                                                                                \
    T dfY2_2(int x, int y) const {                                                   \
        return columns[x][y + 2] - T(2) * columns[x][y] + columns[x][y - 2];         \
    }                                                                                \
    T dfXY_2(int x, int y) const {                                                   \
        return plane_differences::dfXY_2<T>(columns, x, y);                          \
    }                                                                                \
    T laplacian(int x, int y) const {                                                \
        return plane_differences::laplacian<T>(columns, x, y);                       \
    }                                                                                \
    T isometricLaplacian(int x, int y) const {                                       \
        return plane_differences::isometricLaplacian<T>(columns, x, y);              \
    }                                                                                \
    T normeGradient(int x, int y, T e) const {                                       \
        return plane_differences::normeGradient<T>(columns, x, y, e);                \
    }                                                                                \
    T In(int x, int y) const {                                                       \
        return plane_differences::normeGradient<T>(columns, x, y,                    \
                                                   plane_differences::epsilon<T>()); \
    }                                                                                \
    T Inn(int x, int y) const {                                                      \
        return plane_differences::Inn<T>(columns, x, y);                             \
    }                                                                                \
    T Iee(int x, int y) const {                                                      \
        return plane_differences::Iee<T>(columns, x, y);                             \
    }                                                                                \
    T curvature(int x, int y) const {                                                \
        return plane_differences::curvature<T>(columns, x, y);                       \
    }                                                                                \
    T meanCurvature(int x, int y) const {                                            \
        return plane_differences::meanCurvature<T>(columns, x, y);                   \
    }                                                                                \
    T dfX_0_div2(int x, int y, int dx, int dy) const {                               \
        return plane_differences::dfX_0_div2<T>(columns, x, y, dx, dy);              \
    }                                                                                \
    T dfY_0_div2(int x, int y, int dx, int dy) const {                               \
        return plane_differences::dfY_0_div2<T>(columns, x, y, dx, dy);              \
    }                                                                                \
    T dfX_0_div2MinMod(int x, int y, int dx, int dy) const {                         \
        return plane_differences::dfX_0_div2MinMod<T>(columns, x, y, dx, dy);        \
    }                                                                                \
    T dfY_0_div2MinMod(int x, int y, int dx, int dy) const {                         \
        return plane_differences::dfY_0_div2MinMod<T>(columns, x, y, dx, dy);        \
    }                                                                                \
    T gij(int i, int j, int x, int y) const {                                        \
        return plane_differences::gij<T>(columns, i, j, x, y);                       \
    }                                                                                \
    T lambdaPlus(int x, int y) const {                                               \
        return plane_differences::lambda<T>(columns, x, y, T(1));                    \
    }                                                                                \
    T lambdaMinus(int x, int y) const {                                              \
        return plane_differences::lambda<T>(columns, x, y, T(-1));                   \
    }                                                                                \
    T normalDirection(int x, int y) const {                                          \
        return plane_differences::normalDirection<T>(columns, x, y, pi);             \
    }
