// Explicit (forward-Euler) restorations shared by the double and float planes (RImage,
// FImage): Beltrami, Perona-Malik and mean-curvature operators, one clamped step of each,
// their geodesic forms with a gradient-correction term, and the iterated restorations in
// place. All arithmetic runs in the plane's sample type T; results are clamped into [0, 255].
#pragma once

#include <cmath>
#include <cstdio>

#include "inpaint/model/images/PlaneDifferences.h"

namespace plane_restorations {

using plane_differences::Columns;

// v > 255 ? 255 : v, then 0 > that ? 0 : that.
template <class T>
inline T clamp255(T v) {
    const T high = v > T(255) ? T(255) : v;
    return T(0) > high ? T(0) : high;
}

// M = 1 + Ix^2 + Iy^2.
template <class T>
inline T metric(Columns<T> c, int x, int y) {
    const T gx = plane_differences::ix(c, x, y);
    const T gy = plane_differences::iy(c, x, y);
    return T(1) + gx * gx + gy * gy;
}

// N = (1 + Iy^2) Ixx - 2 Ix Iy Ixy + (1 + Ix^2) Iyy.
template <class T>
inline T numerator(Columns<T> c, int x, int y) {
    const T gx = plane_differences::ix(c, x, y);
    const T gy = plane_differences::iy(c, x, y);
    return (T(1) + gy * gy) * plane_differences::ixx(c, x, y) -
           T(2) * gx * gy * plane_differences::ixy(c, x, y) +
           (T(1) + gx * gx) * plane_differences::iyy(c, x, y);
}

template <class T>
inline T beltrami(Columns<T> c, int x, int y) {
    const T m = metric(c, x, y);
    return numerator(c, x, y) / (m * m);
}
template <class T>
inline T peronaMalik(Columns<T> c, int x, int y) {
    return numerator(c, x, y) / T(std::pow(double(metric(c, x, y)), 1.5));
}
template <class T>
inline T meanCurvature(Columns<T> c, int x, int y) {
    return numerator(c, x, y) / metric(c, x, y);
}
template <class T>
inline T g(Columns<T> c, int x, int y, int p) {
    const T m = metric(c, x, y);
    return p == 1 ? T(1) / m : T(1) / T(std::pow(double(m), double(p)));
}
// (G(x+1, y) - G(x-1, y)) 0.5 Ix + (G(x, y+1) - G(x, y-1)) 0.5 Iy with G = 1 / M.
template <class T>
inline T gradCorrectiveViscosity(Columns<T> c, int x, int y) {
    const T gx = (g(c, x + 1, y, 1) - g(c, x - 1, y, 1)) * T(0.5);
    const T gy = (g(c, x, y + 1, 1) - g(c, x, y - 1, 1)) * T(0.5);
    return gx * plane_differences::ix(c, x, y) + gy * plane_differences::iy(c, x, y);
}

// The geodesic weight, a single-precision constant.
constexpr double kGeodesicWeight = static_cast<double>(0.2f);

// One step into `dst` (w x h) read from `src`: pixels border..w-1-border, border..h-1-border
// become clamp(dst + coeff op(src) [+ cgrad gradCorrectiveViscosity(src)]).
template <class T, class Op>
void step(T* const* dst, int w, int h, Columns<T> src, int border, T coeff, T cgrad, Op op,
          bool geodesic) {
    for (int x = border; x <= w - 1 - border; ++x) {
        for (int y = border; y <= h - 1 - border; ++y) {
            T v = dst[x][y] + coeff * op(src, x, y);
            if (geodesic) {
                v = v + cgrad * gradCorrectiveViscosity(src, x, y);
            }
            dst[x][y] = clamp255(v);
        }
    }
}

// n steps in place, reading a working copy refreshed after each step; prints " %d" every
// tenth step and "\nrestauration done" at the end.
template <class Plane, class StepFn>
void restore(Plane& plane, int n, StepFn stepFn) {
    Plane work(plane);
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) {
            std::printf(" %d", i);
        }
        stepFn(work);
        work.set(plane);
    }
    std::printf("\nrestauration done\n");
}

}  // namespace plane_restorations

// The restoration methods of a plane class with `columns`, width and height.
#define PLANE_RESTORATION_OPERATION(T, Plane, name, Name)                                    \
    void name##Operation(Plane& source, T coeff) {                                           \
        plane_restorations::step<T>(columns, width, height, source.columns, 1, coeff, T(0),  \
                                    plane_restorations::name<T>, false);                     \
    }                                                                                        \
    void geodesic##Name##Operation(Plane& source, T coeff, T cgrad) {                        \
        plane_restorations::step<T>(columns, width, height, source.columns, 2, coeff, cgrad, \
                                    plane_restorations::name<T>, true);                      \
    }                                                                                        \
    void name##Restoration(int n, T coeff) {                                                 \
        plane_restorations::restore(*this, n, [&](Plane& w) { name##Operation(w, coeff); }); \
    }                                                                                        \
    void geodesic##Name##Restoration(int n, T coeff, T cgrad) {                              \
        plane_restorations::restore(                                                         \
            *this, n, [&](Plane& w) { geodesic##Name##Operation(w, coeff, cgrad); });        \
    }

#define PLANE_RESTORATION_METHODS(T, Plane)                                   \
    T beltramiOperator(int x, int y) const {                                  \
        return plane_restorations::beltrami<T>(columns, x, y);                \
    }                                                                         \
    T peronaMalikOperator(int x, int y) const {                               \
        return plane_restorations::peronaMalik<T>(columns, x, y);             \
    }                                                                         \
    T meanCurvatureOperator(int x, int y) const {                             \
        return plane_restorations::meanCurvature<T>(columns, x, y);           \
    }                                                                         \
    T g(int x, int y, int p) const {                                          \
        return plane_restorations::g<T>(columns, x, y, p);                    \
    }                                                                         \
    T gradCorrectiveViscosity(int x, int y) const {                           \
        return plane_restorations::gradCorrectiveViscosity<T>(columns, x, y); \
    }                                                                         \
    PLANE_RESTORATION_OPERATION(T, Plane, beltrami, Beltrami)                 \
    PLANE_RESTORATION_OPERATION(T, Plane, peronaMalik, PeronaMalik)           \
    PLANE_RESTORATION_OPERATION(T, Plane, meanCurvature, MeanCurvature)
