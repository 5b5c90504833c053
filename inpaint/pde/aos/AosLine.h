// The tridiagonal system of one image line in the AOS scheme, for n >= 6 entries.
//
// Entry i couples to its neighbours through gL = (g(L) + g(P)) / 2 and gU = (g(U) + g(P)) / 2,
// where P, L, U are the centre, lower and upper positions: i, i-1, i+1 inside the line, and
// mirrored from inside at the two first and two last entries:
//     entry   0    1    2    n-2  n-1
//     P       4    3    2    n-3  n-4
//     L       5    4    1    n-2  n-3
//     U       3    2    3    n-4  n-5
// Row i: diagonal m + c (gL + gU), -c gL before it, -c gU after it, right-hand side u(P). The
// ends reflect: row 0 has no entry before it and its diagonal is m + c gU; row n-1 has none
// after it and its diagonal is m + c gL. Every row then sums to m, so a flat line stays flat.
// The diagonal is never formed: the solvers take the row sums (all m) with the couplings and
// carry each pivot as its excess over its coupling (ThomasSteps.h), so m is not lost beside
// c (gL + gU) however large the step or the diffusivity.
//
// With a fidelity term (weight f, reference I0) c is m^2 tau / (1 + f tau) and the
// right-hand side ((1/f) u(P) + tau I0(P)) / (1/f + tau).
#pragma once

template <class S>
struct AosCoefficients {
    S m;
    S c;
    bool fidelity = false;
    S invF;  // 1/f
    S tau;
    S scale;  // 1 / (1/f + tau)
};

struct LinePositions {
    int p;
    int l;
    int u;
};

inline LinePositions linePositions(int i, int n) {
    switch (i) {
        case 0:
            return {4, 5, 3};
        case 1:
            return {3, 4, 2};
        case 2:
            return {2, 1, 3};
        default:
            break;
    }
    if (i == n - 2) {
        return {n - 3, n - 2, n - 4};
    }
    if (i == n - 1) {
        return {n - 4, n - 3, n - 5};
    }
    return {i, i - 1, i + 1};
}

// g, u, i0: the line's diffusivities, values and reference values (i0 read only with a
// fidelity term). Writes the n-1 values above the diagonal into super, the n-1 values below it
// into sub and the right-hand side into b.
template <class L, class S>
void fillAosLine(int n, const S* g, const S* u, const S* i0, const AosCoefficients<S>& coeffs,
                 S* super, S* sub, S* b) {
    using V = typename L::V;
    const V half = L::all(S(0.5));
    const struct {
        V c, invF, tau, scale;
        bool fidelity;
    } k{L::all(coeffs.c), L::all(coeffs.invF), L::all(coeffs.tau), L::all(coeffs.scale),
        coeffs.fidelity};
    const auto rhs = [&](int p) {
        const V up = L::load(u, p);
        if (!k.fidelity) {
            return up;
        }
        return L::mul(L::add(L::mul(k.invF, up), L::mul(k.tau, L::load(i0, p))), k.scale);
    };
    const auto entry = [&](int i, V gL, V gU) {
        if (i <= n - 2) {
            L::store(super, i, L::neg(L::mul(k.c, gU)));
        }
        if (i >= 1) {
            L::store(sub, i - 1, L::neg(L::mul(k.c, gL)));
        }
    };
    const auto mirrored = [&](int i) {
        const LinePositions q = linePositions(i, n);
        const V gP = L::load(g, q.p);
        entry(i, L::mul(L::add(L::load(g, q.l), gP), half),
              L::mul(L::add(L::load(g, q.u), gP), half));
        L::store(b, i, rhs(q.p));
    };
    mirrored(0);
    mirrored(1);
    mirrored(2);
    // Inside the line gU of entry i is gL of entry i+1: each g is read once.
    V gP = L::load(g, 3);
    V gL = L::mul(L::add(L::load(g, 2), gP), half);
    for (int i = 3; i <= n - 3; ++i) {
        const V gNext = L::load(g, i + 1);
        const V gU = L::mul(L::add(gNext, gP), half);
        entry(i, gL, gU);
        L::store(b, i, rhs(i));
        gL = gU;
        gP = gNext;
    }
    mirrored(n - 2);
    mirrored(n - 1);
}
