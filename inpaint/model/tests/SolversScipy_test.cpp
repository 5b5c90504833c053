// Thomas, Krylov and Jacobi solvers against scipy.linalg.solve_banded, numpy.linalg.eigh and
// numpy.linalg.det on random systems.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inpaint/model/solvers/FThomasLS.h"
#include "inpaint/model/solvers/KrylovSolvers.h"
#include "inpaint/model/numerics/RealSMatrix.h"
#include "inpaint/model/solvers/ThomasLS.h"
#include "inpaint/model/tests/support/NumericReference.h"

namespace {

using filefixtures::ScratchDir;
using numref::relativeError;

// For each banded_*.in the script reads n, then n-1 values above the diagonal, n diagonal values,
// n-1 values below it and n right-hand sides. It writes x followed by the determinant, which is
// computed only for n <= 50 and written as 0.0 otherwise. For each sym_*.in it reads n and an n×n
// matrix row by row, and writes the ascending eigenvalues from eigh and then the determinant. With
// n = 1 the off-diagonal slices are empty and dense() adds nothing.
const char* const script = R"(
import sys, glob, numpy as np
from scipy.linalg import solve_banded
d = sys.argv[1]
def dense(n, a, dd, c):
    m = np.diag(dd)
    if n > 1:
        m += np.diag(a, 1) + np.diag(c, -1)
    return m
for f in glob.glob(d + '/banded_*.in'):
    v = np.loadtxt(f, ndmin=1)
    n = int(v[0])
    a, dd, c, b = v[1:n], v[n:2*n], v[2*n:3*n-1], v[3*n-1:4*n-1]
    ab = np.zeros((3, n))
    ab[0, 1:] = a
    ab[1] = dd
    ab[2, :-1] = c
    x = solve_banded((1, 1), ab, b)
    det = np.linalg.det(dense(n, a, dd, c)) if n <= 50 else 0.0
    np.savetxt(f[:-3] + '.out', np.append(x, det), fmt='%.17g')
for f in glob.glob(d + '/sym_*.in'):
    v = np.loadtxt(f)
    n = int(v[0])
    m = v[1:].reshape(n, n)
    np.savetxt(f[:-3] + '.out', np.append(np.linalg.eigh(m)[0], np.linalg.det(m)), fmt='%.17g')
)";

// a lies above the diagonal and c below it, as the script places them in rows 0 and 2 of the
// banded form; b is the right-hand side.
struct System {
    std::vector<double> a, d, c, b;
    int n() const { return static_cast<int>(d.size()); }
};

// Diagonally dominant, first and third vectors different.
System randomSystem(numref::Random& rnd, int n, bool symmetric) {
    System s;
    s.a = rnd.values(n - 1, -1, 1);
    s.c = symmetric ? s.a : rnd.values(n - 1, -1, 1);
    s.b = rnd.values(n, -10, 10);
    for (int i = 0; i < n; ++i) {
        // Row i holds c[i-1] and a[i], column i holds a[i-1] and c[i]. The diagonal exceeds all
        // four magnitudes together, so the matrix is strictly dominant by rows and by columns.
        // When c copies a, the matrix is symmetric with a positive diagonal, so it is positive
        // definite, which CG needs.
        const double left = i > 0 ? std::abs(s.c[i - 1]) + std::abs(s.a[i - 1]) : 0;
        const double right = i + 1 < n ? std::abs(s.a[i]) + std::abs(s.c[i]) : 0;
        // The margin from rnd(0.5, 2) keeps every pivot away from zero.
        s.d.push_back(left + right + rnd(0.5, 2));
    }
    return s;
}

void writeSystem(const ScratchDir& dir, const std::string& name, const System& s) {
    // Values go out as n, a, d, c, b, the order the script slices them; for n = 7 that is 1 + 6 +
    // 7 + 6 + 7 = 27 values, and the answer comes back as banded_<name>.out.
    std::vector<double> v{double(s.n())};
    for (const auto* part : {&s.a, &s.d, &s.c, &s.b}) {
        v.insert(v.end(), part->begin(), part->end());
    }
    numref::writeValues(dir, "banded_" + name + ".in", v);
}

template <class Vec>
void fill(Vec* v, const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        // The + 0 turns the element reference type into a plain float or double, so one helper
        // fills both double and float solvers; the vector must already hold values.size()
        // elements.
        v->data[i] = static_cast<decltype(v->data[0] + 0)>(values[i]);
    }
}

template <class Solver>
void loadSystem(Solver& solver, const System& s) {
    // Writes into the solver's own diagonals and right-hand side, so the solver must have been
    // built with s.n() equations.
    fill(solver.getA()->a, s.a);
    fill(solver.getA()->d, s.d);
    fill(solver.getA()->c, s.c);
    fill(solver.getB(), s.b);
}

template <class Vec>
std::vector<double> values(const Vec* v) {
    return std::vector<double>(v->data, v->data + v->n);
}

// Runs the reference script once over everything the test wrote; returns the answers by name.
class Reference {
  public:
    std::map<std::string, std::vector<double>> run(const std::vector<std::string>& names) {
        // One script run handles every file in the directory, so all inputs must be written before
        // run(); a failing script is reported but does not stop the test here.
        EXPECT_EQ(filefixtures::runPython(dir, script, dir.path().string()), 0);
        std::map<std::string, std::vector<double>> out;
        for (const auto& n : names) {
            out[n] = numref::readValues(dir, n + ".out");
        }
        return out;
    }
    ScratchDir dir;
};

TEST(ThomasWithScipy, MatchesSolveBandedOnNonSymmetricSystems) {
    Reference ref;
    numref::Random rnd(18);
    std::vector<System> systems;
    std::vector<std::string> names;
    // n = 1 has empty off-diagonals, and n = 1000 is above the 50-equation limit of the
    // determinant check.
    for (int n : {1, 2, 7, 1000}) {
        systems.push_back(randomSystem(rnd, n, false));
        names.push_back("banded_" + std::to_string(n));
        writeSystem(ref.dir, std::to_string(n), systems.back());
    }
    auto out = ref.run(names);
    for (size_t k = 0; k < systems.size(); ++k) {
        const System& s = systems[k];
        const int n = s.n();
        // Each answer is the n solution values followed by the determinant.
        ASSERT_EQ(out[names[k]].size(), size_t(n + 1)) << names[k];
        const std::vector<double> x(out[names[k]].begin(), out[names[k]].begin() + n);
        ThomasLS thomas(n);
        loadSystem(thomas, s);
        EXPECT_TRUE(thomas.solve());
        // The double Thomas solver must agree to 1e-12; the float variant below gets 1e-5.
        EXPECT_LE(relativeError(thomas.getX()->data, x), 1e-12) << "n = " << n;
        FThomasLS fthomas(n);
        loadSystem(fthomas, s);
        EXPECT_TRUE(fthomas.solve());
        EXPECT_LE(relativeError(fthomas.getX()->data, x), 1e-5) << "n = " << n;
        if (n <= 50) {
            const double det = out[names[k]][n];
            EXPECT_NEAR(thomas.getA()->det(), det, 1e-12 * std::abs(det)) << "n = " << n;
        }
    }
}

template <class Solver>
std::vector<double> iterativeSolution(const System& s) {
    // 500 and 1e-12 sit where the solver tests pass the iteration limit and the tolerance.
    Solver solver(s.n(), 500, 1e-12);
    loadSystem(solver, s);
    EXPECT_TRUE(solver.solve());
    return values(solver.getX());
}

TEST(KrylovWithScipy, EverySolverReachesTheBandedSolution) {
    Reference ref;
    numref::Random rnd(1113);
    // CG gets only the symmetric system; the other methods get the non-symmetric one.
    const System spd = randomSystem(rnd, 40, true);
    const System general = randomSystem(rnd, 40, false);
    writeSystem(ref.dir, "spd", spd);
    writeSystem(ref.dir, "general", general);
    auto out = ref.run({"banded_spd", "banded_general"});
    // The last value is the determinant, so it is dropped from the solution.
    const std::vector<double> xs(out["banded_spd"].begin(), out["banded_spd"].end() - 1);
    const std::vector<double> xg(out["banded_general"].begin(), out["banded_general"].end() - 1);
    EXPECT_LE(relativeError(iterativeSolution<CG>(spd), xs), 1e-9);
    const std::map<std::string, std::vector<double>> general_solutions = {
        {"BI_CG", iterativeSolution<BI_CG>(general)},
        {"BISTAB_CG", iterativeSolution<BISTAB_CG>(general)},
        {"CGS", iterativeSolution<CGS>(general)},
        {"CG_NR", iterativeSolution<CG_NR>(general)},
        {"CG_NE", iterativeSolution<CG_NE>(general)},
    };
    for (const auto& [name, x] : general_solutions) {
        // Iterative results stop at a residual threshold, hence the looser 1e-9.
        EXPECT_LE(relativeError(x, xg), 1e-9) << name;
    }
}

TEST(JacobiWithNumpy, EigenpairsAndDeterminantMatchEigh) {
    Reference ref;
    numref::Random rnd(1107);
    std::vector<std::unique_ptr<RealSMatrix>> matrices;
    for (int n : {5, 8}) {
        // Each entry above the diagonal is mirrored below it, so the matrix is symmetric.
        auto m = std::make_unique<RealSMatrix>(n, 0.0);
        std::vector<double> v{double(n)};
        for (int i = 0; i < n; ++i) {
            for (int j = i; j < n; ++j) {
                m->values[i][j] = m->values[j][i] = rnd(-5, 5);
            }
        }
        for (int i = 0; i < n; ++i) {
            // Rows go out in order, so the script's reshape(n, n) rebuilds the same matrix.
            v.insert(v.end(), m->values[i], m->values[i] + n);
        }
        numref::writeValues(ref.dir, "sym_" + std::to_string(n) + ".in", v);
        matrices.push_back(std::move(m));
    }
    auto out = ref.run({"sym_5", "sym_8"});
    for (const auto& m : matrices) {
        const int n = m->n;
        const auto& expected = out["sym_" + std::to_string(n)];
        ASSERT_EQ(expected.size(), size_t(n + 1));
        RealVector d(n);
        // Eigenvalues land in d, and the returned matrix holds eigenvector p as column p.
        std::unique_ptr<RealSMatrix> v(m->jacobiEV(&d, nullptr));
        std::vector<double> sorted = values(&d);
        // eigh lists eigenvalues in ascending order, and the Jacobi order is not relied on.
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(sorted[k], expected[k], 1e-10) << "n = " << n << " k = " << k;
        }
        // (A v_p)[q] must equal d[p] times v_p[q], and columns p and q must be orthonormal. d
        // stays unsorted here, so each eigenvalue meets its own column.
        for (int p = 0; p < n; ++p) {
            for (int q = 0; q < n; ++q) {
                double av = 0;  // (A v_p)[q]
                double vv = 0;  // v_p . v_q
                for (int j = 0; j < n; ++j) {
                    av += m->values[q][j] * v->values[j][p];
                    vv += v->values[j][p] * v->values[j][q];
                }
                EXPECT_NEAR(av, d.data[p] * v->values[q][p], 1e-10);
                EXPECT_NEAR(vv, p == q ? 1.0 : 0.0, 1e-12);
            }
        }
        EXPECT_NEAR(m->det(), expected[n], 1e-9 * std::abs(expected[n]));
    }
}

}  // namespace
