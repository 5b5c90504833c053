// Thomas and Krylov solvers on textbook systems, the four-lane solver lane by lane, and the
// iteration frame of the Krylov solvers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "inpaint/model/solvers/F4ThomasLS.h"
#include "inpaint/model/solvers/FThomasLS.h"
#include "inpaint/model/solvers/KrylovSolvers.h"
#include "inpaint/model/solvers/ThomasLS.h"
#include "inpaint/model/tests/support/CaptureStream.h"
#include "inpaint/model/tests/support/NumericReference.h"

namespace {

// tridiag(-1, 2, -1) with b = 1.
template <class Solver>
void secondDifference(Solver& s, int n) {
    // For tridiag(-1, 2, -1) x = 1 the exact solution is x_i = i(n + 1 - i)/2 for i = 1..n; with n
    // = 3 that is (1.5, 2, 1.5).
    for (int i = 0; i < n; ++i) {
        s.getA()->d->data[i] = 2;
        s.getB()->data[i] = 1;
    }
    for (int i = 0; i + 1 < n; ++i) {
        s.getA()->a->data[i] = -1;
        s.getA()->c->data[i] = -1;
    }
}

template <class Solver>
void expectParabola(Solver& s, int n, double tol) {
    // base is read with indices 1 to n, matching the 1-based formula.
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(s.getX()->base[i], i * (n + 1 - i) / 2.0, tol) << i;
    }
}

TEST(Thomas, SecondDifferenceGivesTheParabola) {
    const int n = 30;
    ThomasLS t(n);
    secondDifference(t, n);
    EXPECT_TRUE(t.solve());
    expectParabola(t, n, 1e-10);
    // The float solver gets 1e-2 because values reach 15 * 16 / 2 = 120 at n = 30. CG gets 1e-9
    // and double Thomas 1e-10.
    FThomasLS f(n);
    secondDifference(f, n);
    EXPECT_TRUE(f.solve());
    expectParabola(f, n, 1e-2);
    CG cg(n, 100, 1e-12);
    secondDifference(cg, n);
    EXPECT_TRUE(cg.solve());
    expectParabola(cg, n, 1e-9);
}

// a = (1, 2) above, c = (6, 7) below: A (1, 1, 1) = (4, 12, 12).
TEST(Thomas, FirstVectorAboveTheDiagonal) {
    RealVector a(2), d(3), c(2), b(3), start(3);
    a.data[0] = 1, a.data[1] = 2;
    d.data[0] = 3, d.data[1] = 4, d.data[2] = 5;
    c.data[0] = 6, c.data[1] = 7;
    b.data[0] = 4, b.data[1] = 12, b.data[2] = 12;
    ThomasLS t(3);
    // loadMatrix takes a, d and c in that order; each row sums to its b entry, e.g. row 1 is 6 + 4
    // + 2 = 12.
    t.loadMatrix(&a, &d, &c);
    RealVector* x = t.evaluate(&start, &b);
    // evaluate returns the solver's own solution vector, so x shows the result of later solves
    // too.
    EXPECT_EQ(x, t.getX());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x->data[i], 1.0, 1e-14);
    }
    // 7 = 2 + 3 + 2, the lengths of the three diagonals.
    EXPECT_EQ(t.size(), 7);
    EXPECT_EQ(t.getWidth(), 3);
    EXPECT_EQ(t.getHeight(), 3);
    // A second right-hand side leaves no trace of the first.
    b.data[0] = 3, b.data[1] = 8, b.data[2] = 5;  // A (1, 0, 1)
    // x now reads (1, 0, 1): row 0 gives 3, row 1 gives 6 + 2 = 8, row 2 gives 5.
    t.evaluate(&start, &b);
    EXPECT_NEAR(x->data[0], 1.0, 1e-14);
    EXPECT_NEAR(x->data[1], 0.0, 1e-14);
    EXPECT_NEAR(x->data[2], 1.0, 1e-14);
}

TEST(Thomas, OneEquationAndZeroPivot) {
    ThomasLS t(1);
    t.getA()->d->data[0] = 4;
    t.getB()->data[0] = 2;
    EXPECT_TRUE(t.solve());
    // 4x = 2 gives exactly 0.5.
    EXPECT_EQ(t.getX()->data[0], 0.5);
    ThomasLS z(2);
    // The matrix of z is never set, so the first pivot is zero; solve() still reports true while x
    // is not finite.
    z.getB()->data[0] = 1;
    EXPECT_TRUE(z.solve());
    EXPECT_FALSE(std::isfinite(z.getX()->data[0]));
}

TEST(Thomas, ReportsNameTheSolver) {
    ThomasLS t(1);
    // A fresh 1×1 solver prints its title, the zero matrix, and the zero x and b.
    EXPECT_EQ(captureStream([&](FILE* f) { t.output(f); }),
              "Thomas Linear System\nRTriDiagonalMatrix(1,1)\n   0.000\nx: v(1): [  0.000 ]\n"
              "b: v(1): [  0.000 ]\n");
    F4ThomasLS f4(4, 1);
    // rfind(prefix, 0) == 0 only checks that the output starts with the title.
    EXPECT_EQ(captureStream([&](FILE* f) { f4.output(f); }).rfind("F4Thomas Linear System\n", 0),
              0u);
    CG cg(1, 1, 0.1);
    EXPECT_EQ(
        captureStream([&](FILE* f) { cg.output(f); }).rfind("CG Iterative Linear System\n", 0), 0u);
}

// Four different diagonally dominant systems in the four lanes; lane 3 optionally all zero.
struct FourSystems {
    std::vector<FThomasLS*> scalar;
    // Element i of lane l sits at index 4 * i + l in every vector of the four-lane solver.
    F4ThomasLS four;
    FourSystems(int n, bool emptyLane) : four(4, n) {
        // The fixed seed makes two FourSystems with the same n draw the same numbers. Lane 3 is
        // filled last and the zero lane draws nothing, so lanes 0 to 2 are the same whether or not
        // lane 3 is empty.
        numref::Random rnd(110);
        for (int l = 0; l < 4; ++l) {
            auto* s = new FThomasLS(n);
            const bool zero = emptyLane && l == 3;
            for (int i = 0; i < n; ++i) {
                // Off-diagonals in [-1, 1] against diagonals of at least 2.5 keep every lane
                // diagonally dominant; the last row draws nothing for a and c.
                const float a = zero || i + 1 == n ? 0 : float(rnd(-1, 1));
                const float c = zero || i + 1 == n ? 0 : float(rnd(-1, 1));
                const float d = zero ? 0 : float(rnd(2.5, 4));
                const float b = zero ? 0 : float(rnd(-50, 50));
                s->getA()->d->data[i] = four.getA()->d->data[4 * i + l] = d;
                s->getB()->data[i] = four.getB()->data[4 * i + l] = b;
                if (i + 1 < n) {
                    s->getA()->a->data[i] = four.getA()->a->data[4 * i + l] = a;
                    s->getA()->c->data[i] = four.getA()->c->data[4 * i + l] = c;
                }
            }
            // Each scalar system is solved once here, and the tests compare against its x.
            s->solve();
            scalar.push_back(s);
        }
    }
    ~FourSystems() {
        for (auto* s : scalar) {
            delete s;
        }
    }
    // Reads element i of lane l's solution from the interleaved vector.
    float lane(int l, int i) { return four.getX()->data[4 * i + l]; }
};

TEST(F4Thomas, EveryLaneMatchesTheScalarSolver) {
    for (int n : {1, 2, 9, 300}) {
        FourSystems sys(n, false);
        // The four-lane solve is the factor-and-forward pass followed by backward substitution, in
        // that order.
        sys.four.computeLR_forward();
        sys.four.backwardSubstitution();
        for (int l = 0; l < 4; ++l) {
            std::vector<double> ref(sys.scalar[l]->getX()->data, sys.scalar[l]->getX()->data + n);
            std::vector<float> got;
            for (int i = 0; i < n; ++i) {
                got.push_back(sys.lane(l, i));
            }
            // The relative bound of 1e-3 allows for the approximate reciprocal, which the next
            // test contrasts with the exact one.
            EXPECT_LE(numref::relativeError(got, ref), 1e-3) << "n = " << n << " lane " << l;
        }
    }
}

TEST(F4Thomas, EmptyLaneDisturbsNoOther) {
    FourSystems sys(50, true);
    sys.four.setReciprocal(F4ThomasLS::Reciprocal::exact);
    sys.four.computeLR_forward();
    sys.four.backwardSubstitution();
    for (int l = 0; l < 3; ++l) {
        for (int i = 0; i < 50; ++i) {
            // With the exact reciprocal a lane is the scalar solver bit for bit.
            const float ref = sys.scalar[l]->getX()->data[i];
            // memcmp demands identical bits, which is stricter than ==.
            EXPECT_EQ(std::memcmp(&ref, &sys.four.getX()->data[4 * i + l], sizeof ref), 0)
                << "lane " << l << " element " << i;
        }
    }
    // The all-zero lane meets a zero pivot at its first element.
    EXPECT_FALSE(std::isfinite(sys.lane(3, 0)));
    // With the approximate reciprocal the other lanes come out as without the empty one.
    FourSystems empty(50, true), full(50, false);
    for (FourSystems* f : {&empty, &full}) {
        f->four.computeLR_forward();
        f->four.backwardSubstitution();
    }
    for (int i = 0; i < 4 * 50; ++i) {
        if (i % 4 != 3) {
            // Exact equality holds because lanes 0 to 2 of both systems come from the same draws.
            EXPECT_EQ(empty.four.getX()->data[i], full.four.getX()->data[i]) << i;
        }
    }
    EXPECT_EQ(sys.four.numberOfLines(), 4);
    // 148 = 49 + 50 + 49 for 50 equations, the three diagonal lengths, as 7 was for three
    // equations.
    EXPECT_EQ(sys.four.size(), 148);
}

// Runs a solver built with (n, limit, tol) on a system, from a given start.
template <class Solver>
std::vector<double> run(const std::vector<double>& start, int limit, double tol, bool* result) {
    // Builds tridiag(1, 4, 1) with b_i = i + 1, starts x at start, and stores solve()'s result in
    // *result.
    const int n = static_cast<int>(start.size());
    Solver s(n, limit, tol);
    for (int i = 0; i < n; ++i) {
        s.getA()->d->data[i] = 4;
        s.getB()->data[i] = double(i + 1);
        s.getX()->data[i] = start[i];
        if (i + 1 < n) {
            s.getA()->a->data[i] = 1;
            s.getA()->c->data[i] = 1;
        }
    }
    *result = s.solve();
    return std::vector<double>(s.getX()->data, s.getX()->data + n);
}

TEST(Krylov, ExactStartEndsAtOnceWithTheStartVector) {
    // A (1, 1, 1) for the matrix of run(): b would be (5, 6, 5); start from the solution of
    // b = (1, 2, 3) instead, computed by Thomas.
    ThomasLS t(3);
    for (int i = 0; i < 3; ++i) {
        t.getA()->d->data[i] = 4;
        t.getB()->data[i] = i + 1;
    }
    for (int i = 0; i < 2; ++i) {
        t.getA()->a->data[i] = t.getA()->c->data[i] = 1;
    }
    // t's b = (1, 2, 3) is the right-hand side run() builds for n = 3.
    t.solve();
    const std::vector<double> exact(t.getX()->data, t.getX()->data + 3);
    bool ok = false;
    const auto x = run<CG>(exact, 10, 1e-9, &ok);
    EXPECT_TRUE(ok);
    for (int i = 0; i < 3; ++i) {
        // Exact equality: no step is taken away from the start.
        EXPECT_EQ(x[i], exact[i]);
    }
    // Tolerance 0 is never met; the zero denominator ends the run without NaNs.
    const auto y = run<CG>(exact, 10, 0.0, &ok);
    EXPECT_FALSE(ok);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(y[i]));
        EXPECT_NEAR(y[i], exact[i], 1e-15);
    }
}

// An iteration limit of 0 returns the start untouched, and CG reports failure.
TEST(Krylov, NoIterationsKeepTheStart) {
    const std::vector<double> start{7, 8, 9};
    bool ok = true;
    EXPECT_EQ(run<CG>(start, 0, 1e-9, &ok), start);
    EXPECT_FALSE(ok);
    EXPECT_EQ(run<CG_NE>(start, 0, 1e-9, &ok), start);
    EXPECT_EQ(run<BISTAB_CG>(start, 0, 1e-9, &ok), start);
}

TEST(Krylov, BiConjugateGradientTakesTheStepsOfCgOnSymmetricSystems) {
    const std::vector<double> start(12, 0.0);
    bool ok = false;
    // With a = c the matrix is symmetric, so each BiCG step equals CG's. Tolerance 0 makes both
    // take exactly limit steps.
    for (int limit = 1; limit <= 4; ++limit) {
        const auto cg = run<CG>(start, limit, 0.0, &ok);
        const auto bicg = run<BI_CG>(start, limit, 0.0, &ok);
        for (size_t i = 0; i < start.size(); ++i) {
            EXPECT_DOUBLE_EQ(bicg[i], cg[i]) << "limit " << limit << " i " << i;
        }
    }
}

TEST(Krylov, ToleranceTestIsStrict) {
    // With a tolerance equal to the starting residual norm the first step still runs.
    const std::vector<double> start(3, 0.0);
    // From a zero start the first residual is b = (1, 2, 3), whose norm is sqrt(14).
    const double r0 = std::sqrt(1.0 + 4 + 9);
    bool ok = false;
    const auto x = run<CG>(start, 1, r0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(x[0], 0.0);
    // Just above sqrt(14) the starting residual is already below the tolerance, so no step runs
    // and the result is still true.
    const auto unchanged = run<CG>(start, 1, std::nextafter(r0, 10.0), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(unchanged, start);
}

}  // namespace
