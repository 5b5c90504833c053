// Cyclic Jacobi eigen-decomposition with a threshold over the first three sweeps.
#include <cmath>

#include "inpaint/model/numerics/RealSMatrix.h"

namespace {

// Upper limit on the number of sweeps; the loop stops earlier once the off-diagonal sum is exactly
// zero.
constexpr int kSweeps = 50;

// True when adding g to |v| leaves it unchanged, the sum formed in extended precision.
bool negligible(double v, double g) {
    const long double m = std::fabs(static_cast<long double>(v));
    return m + static_cast<long double>(g) == m;
}

// (x, y) := (x - s (y + x tau), y + s (x - y tau)), both read before either is written.
void rotate(double& x, double& y, double s, double tau) {
    const double g = x;
    const double h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
}

}  // namespace

RealSMatrix* RealSMatrix::jacobiEV(RealVector* dv, RealSMatrix* v) const {
    if (v == nullptr) {
        v = new RealSMatrix(*this);
    }
    // All rotations are applied to work, a copy, so *this stays unchanged.
    RealSMatrix work(*this);
    RealVector bv(n);
    RealVector zv(n);
    // Indices count from 1 below.
    auto A = [&work](int p, int q) -> double& { return work.values[p - 1][q - 1]; };
    auto V = [v](int p, int q) -> double& { return v->values[p - 1][q - 1]; };
    // base counts from 1, so d[1..n] are the eigenvalue slots of dv.
    double* d = dv->base;
    double* b = bv.base;
    double* z = zv.base;
    for (int p = 1; p <= n; ++p) {
        for (int q = 1; q <= n; ++q) {
            V(p, q) = 0.0;
        }
        V(p, p) = 1.0;
    }
    // b holds the diagonal as of the last sweep, d the running estimate, and z the shifts of the
    // current sweep. The shifts are folded into b only after each sweep, which limits rounding.
    for (int p = 1; p <= n; ++p) {
        b[p] = d[p] = A(p, p);
        z[p] = 0.0;
    }
    for (int i = 1; i <= kSweeps; ++i) {
        double sm = 0.0;
        for (int p = 1; p < n; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                sm += std::fabs(A(p, q));
            }
        }
        if (sm == 0.0) {
            break;
        }
        // During the first three sweeps, only elements above a fifth of the mean off-diagonal
        // magnitude are rotated. Example: n = 4 and sm = 8 give tresh ≈ 8·0.2/16 = 0.1. From sweep
        // 4 on, every nonzero element is rotated.
        const double tresh = i <= 3 ? sm * static_cast<double>(0.2f) / (n * n) : 0.0;
        for (int p = 1; p < n; ++p) {
            for (int q = p + 1; q <= n; ++q) {
                const double g = 100.0 * std::fabs(A(p, q));
                // After four sweeps, an element too small to change either diagonal entry is set
                // to zero without a rotation.
                if (i > 4 && negligible(d[p], g) && negligible(d[q], g)) {
                    A(p, q) = 0.0;
                    continue;
                }
                // Written as !(>) so that a NaN element is skipped as well.
                if (!(std::fabs(A(p, q)) > tresh)) {
                    continue;
                }
                double h = d[q] - d[p];
                double t;
                // When h dwarfs the element, a/h approximates the tangent directly and θ² is never
                // formed.
                if (negligible(h, g)) {
                    t = A(p, q) / h;
                } else {
                    const double theta = 0.5 * h / A(p, q);
                    // The smaller root of t² + 2θt − 1 = 0, which keeps the rotation angle at most
                    // π/4.
                    t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                    if (theta < 0.0) {
                        t = -t;
                    }
                }
                // c and s are the cosine and sine; tau = s/(1 + c) lets rotate apply small
                // corrections instead of full rewrites.
                const double c = 1.0 / std::sqrt(1 + t * t);
                const double s = t * c;
                const double tau = s / (1.0 + c);
                h = t * A(p, q);
                z[p] -= h;
                z[q] += h;
                d[p] -= h;
                d[q] += h;
                A(p, q) = 0.0;
                // The three ranges of j (below p, between p and q, above q) keep each rotated pair
                // inside the upper triangle.
                for (int j = 1; j < p; ++j) {
                    rotate(A(j, p), A(j, q), s, tau);
                }
                for (int j = p + 1; j < q; ++j) {
                    rotate(A(p, j), A(j, q), s, tau);
                }
                for (int j = q + 1; j <= n; ++j) {
                    rotate(A(p, j), A(q, j), s, tau);
                }
                // V accumulates every rotation, so its columns converge to the eigenvectors.
                for (int j = 1; j <= n; ++j) {
                    rotate(V(j, p), V(j, q), s, tau);
                }
            }
        }
        for (int p = 1; p <= n; ++p) {
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0;
        }
    }
    return v;
}
