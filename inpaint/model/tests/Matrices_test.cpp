// Tridiagonal and symmetric matrices: the element convention, statistics, products, reports
// and the Jacobi eigen-decomposition on textbook matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "inpaint/model/numerics/F4TriDiagonalMatrix.h"
#include "inpaint/model/numerics/FMathOperations.h"
#include "inpaint/model/numerics/RMathOperations.h"
#include "inpaint/model/tests/support/CaptureStream.h"

namespace {

// a = (1, 2), d = (3, 4, 5), c = (6, 7).
RTriDiagonalMatrix sample() {
    RTriDiagonalMatrix m(3);
    const double a[] = {1, 2}, d[] = {3, 4, 5}, c[] = {6, 7};
    for (int k = 0; k < 3; ++k) {
        m.d->data[k] = d[k];
    }
    // a and c hold one entry fewer than d, so this loop stops at 2 while the one above runs to 3.
    for (int k = 0; k < 2; ++k) {
        m.a->data[k] = a[k];
        m.c->data[k] = c[k];
    }
    return m;
}

TEST(TriDiagonalMatrix, ColumnFirstAccessorAndProducts) {
    const RTriDiagonalMatrix m = sample();
    EXPECT_EQ(m.get0(0, 1), 6.0);  // c[0]: row 1, column 0
    EXPECT_EQ(m.get0(1, 0), 1.0);  // a[0]: row 0, column 1
    EXPECT_EQ(m.get0(0, 2), 0.0);
    RealVector ones(3, 1.0);
    // A has rows (3 1 0), (6 4 2) and (0 7 5), so A times a vector of ones gives the row sums 4,
    // 12 and 12.
    const RealVector ax = m * ones;
    EXPECT_EQ(ax.data[0], 4.0);
    EXPECT_EQ(ax.data[1], 12.0);
    EXPECT_EQ(ax.data[2], 12.0);
    // The row product takes the transpose: (1 1 1) A = (3 + 6, 1 + 4 + 7, 2 + 5).
    const RealVectorT xa = ones.t() * m;
    EXPECT_EQ(xa.data[0], 9.0);
    EXPECT_EQ(xa.data[1], 12.0);
    EXPECT_EQ(xa.data[2], 7.0);
    // A vector whose length differs from the order is not multiplied; the test expects zeros in
    // the first two entries of the result.
    const RealVector mismatch = m * RealVector(2, 1.0);
    EXPECT_EQ(mismatch.data[0], 0.0);
    EXPECT_EQ(mismatch.data[1], 0.0);
}

TEST(TriDiagonalMatrix, StatisticsOverStoredElements) {
    const RTriDiagonalMatrix m = sample();
    // 9 + 16 + 25 = 50, unlike the symmetric matrix, whose trace is the plain diagonal sum.
    EXPECT_EQ(m.trace(), 50.0);  // sum of squares of the diagonal
    EXPECT_EQ(m.sum(), 28.0);
    EXPECT_EQ(m.minimum(), 1.0);
    EXPECT_EQ(m.maximum(), 7.0);
    // Statistics run over the seven stored elements only: mean 28 / 7 = 4 and mean square 140 / 7
    // = 20, so sigma is sqrt(20 - 16) = 2 and norme2 is sqrt(140).
    const double mean = 28.0 / 7;
    EXPECT_NEAR(m.sigma(), std::sqrt(140.0 / 7 - mean * mean), 1e-12);
    EXPECT_NEAR(m.norme2(), std::sqrt(140.0), 1e-12);
    // Expanded from the top row: 3 * (4 * 5 - 2 * 7) - 1 * 6 * 5 = 18 - 30 = -12.
    EXPECT_EQ(m.det(), 3.0 * (4 * 5 - 2 * 7) - 1 * 6 * 5);
    // Transposing swaps the two off-diagonal vectors a and c.
    const RTriDiagonalMatrix t = m.t();
    EXPECT_EQ(t.a->data[0], 6.0);
    EXPECT_EQ(t.a->data[1], 7.0);
    EXPECT_EQ(t.c->data[0], 1.0);
    EXPECT_EQ(t.c->data[1], 2.0);
    // Each stored element is replaced by its base-2 logarithm; the order stays 3 and c[1] becomes
    // log2 7.
    const RTriDiagonalMatrix lg = m.log(2.0);
    EXPECT_EQ(lg.n, 3);
    EXPECT_NEAR(lg.c->data[1], std::log(7.0) / std::log(2.0), 1e-12);
    // With order 1, a and c are empty, so minimum and maximum both come from the single diagonal
    // entry.
    RTriDiagonalMatrix one(1);
    one.d->data[0] = -2;
    EXPECT_EQ(one.minimum(), -2.0);
    EXPECT_EQ(one.maximum(), -2.0);
}

TEST(TriDiagonalMatrix, OrderZeroHasEmptyVectors) {
    RTriDiagonalMatrix r(0);
    FTriDiagonalMatrix f(0);
    F4TriDiagonalMatrix f4(0);
    EXPECT_EQ(r.a->n, 0);
    EXPECT_EQ(r.c->n, 0);
    EXPECT_EQ(f.a->n, 0);
    EXPECT_EQ(f4.c->n, 0);
    // An empty matrix sums to 0, and its determinant is the empty product 1.
    EXPECT_EQ(r.sum(), 0.0);
    EXPECT_EQ(r.det(), 1.0);
}

TEST(TriDiagonalMatrix, AssignmentAndCopiesAreDeep) {
    RTriDiagonalMatrix m = sample();
    RTriDiagonalMatrix copy(m);
    RTriDiagonalMatrix other(5);
    // Assignment takes over the source's order 3 in place of the order-5 storage.
    other = m;
    m.d->data[0] = 99;
    EXPECT_EQ(copy.d->data[0], 3.0);
    EXPECT_EQ(other.n, 3);
    EXPECT_EQ(other.d->data[0], 3.0);
    // The write to m above reached neither copy, so a[1] becomes 2 + 2 = 4, and halving turns c[0]
    // from 6 + 6 back to 6.
    other += copy;
    EXPECT_EQ(other.a->data[1], 4.0);
    other /= 2.0;
    EXPECT_EQ(other.c->data[0], 6.0);
}

TEST(TriDiagonalMatrix, ReportsShowTheTranspose) {
    RTriDiagonalMatrix m(2);
    m.a->data[0] = 1;
    m.d->data[0] = 3;
    m.d->data[1] = 4;
    m.c->data[0] = 6;
    // A's rows are (3 1) and (6 4); each printed line is one column, with eight characters per
    // value and three decimals.
    EXPECT_EQ(captureStream([&](FILE* f) { m.output(f); }),
              "RTriDiagonalMatrix(2,2)\n   3.000   6.000\n   1.000   4.000\n");
    FTriDiagonalMatrix fm(1);
    EXPECT_EQ(captureStream([&](FILE* f) { fm.output(f); }), "FTriDiagonalMatrix(1,1)\n   0.000\n");
    F4TriDiagonalMatrix f4(2);
    f4.d->data[4 + 3] = 2;  // lane 3, element 1
    const std::string text = captureStream([&](FILE* f) { f4.output(f); });
    // Each of the four lanes prints as its own block, headed by the lane index in brackets and
    // closed by a blank line, lane 0 first.
    EXPECT_EQ(text.find("F4TriDiagonalMatrix[0](2,2)\n   0.000   0.000\n   0.000   0.000\n\n"), 0u);
    EXPECT_NE(text.find("F4TriDiagonalMatrix[3](2,2)\n   0.000   0.000\n   0.000   2.000\n\n"),
              std::string::npos);
}

TEST(F4TriDiagonalMatrix, LanesAreIndependent) {
    F4TriDiagonalMatrix m(3);
    for (int k = 0; k < 3; ++k) {
        for (int l = 0; l < 4; ++l) {
            // Lane l, element k sits at data[4 * k + l]; lane 0 gets the diagonal 1, 2, 3 and lane
            // 2 gets 21, 22, 23.
            m.d->data[4 * k + l] = float(10 * l + k + 1);
        }
    }
    m.a->data[4 * 1 + 2] = 5;  // lane 2, a[1]
    m.c->data[4 * 0 + 2] = 3;  // lane 2, c[0]
    // get0 takes lane, column, row: a[1] of lane 2 sits at column 2, row 1, and c[0] at column 0,
    // row 1; lane 1 has no c[0] set.
    EXPECT_EQ(m.get0(2, 2, 1), 5.0f);
    EXPECT_EQ(m.get0(2, 0, 1), 3.0f);
    EXPECT_EQ(m.get0(1, 0, 1), 0.0f);
    // 1 + 4 + 9 is the sum of squares of lane 0's diagonal; no other lane takes part.
    EXPECT_EQ(m.trace(0), 1.0f + 4 + 9);
    EXPECT_EQ(m.sum(2), 21.0f + 22 + 23 + 5 + 3);
    // Lane 2 has a[0] = 0 and c[1] = 0, so both off-diagonal products vanish and only 21 * 22 * 23
    // remains.
    EXPECT_EQ(m.det(2), 21.0f * (22 * 23 - 5 * 0) - 0 * 3 * 23);
    const F4TriDiagonalMatrix t = m.t();
    // After transposing, lane 2's a[1] = 5 has become c[1], which is read at column 1, row 2.
    EXPECT_EQ(t.get0(2, 1, 2), 5.0f);
}

TEST(SymmetricMatrix, StatisticsProductsAndReport) {
    RealSMatrix m(2, 0.0);
    m.values[0][0] = 1;
    m.values[0][1] = 2;
    m.values[1][0] = 3;
    m.values[1][1] = 4;
    EXPECT_EQ(m.sum(), 10.0);
    // The trace here is the plain diagonal sum 1 + 4, and det is 1 * 4 - 2 * 3.
    EXPECT_EQ(m.trace(), 5.0);
    EXPECT_NEAR(m.det(), -2.0, 1e-12);
    // sqrt(1 + 4 + 9 + 16) is taken over all four stored values, which this test does not make
    // symmetric.
    EXPECT_NEAR(m.norme2(), std::sqrt(30.0), 1e-12);
    EXPECT_EQ(m.t().values[0][1], 3.0);
    RealVector x(2, 1.0);
    const RealVector mx = m * x;  // sum over i of values[i][k]
    // Over the first index: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(mx.data[0], 4.0);
    EXPECT_EQ(mx.data[1], 6.0);
    const RealVectorT xm = x.t() * m;  // sum over i of values[k][i]
    // 1 + 2 = 3 and 3 + 4 = 7.
    EXPECT_EQ(xm.data[0], 3.0);
    EXPECT_EQ(xm.data[1], 7.0);
    EXPECT_NEAR(m.log(10.0).values[1][1], std::log10(4.0), 1e-12);
    RealSMatrix one(1, 2.0);
    // Values print nine characters wide, and a blank line ends the report.
    EXPECT_EQ(captureStream([&](FILE* f) { one.output(f); }),
              "Symmetric Matrix(1x1)\n    2.000\n\n");
    FloatSMatrix fm(2, 1.5f);
    FloatVector fx(2, 2.0f);
    // Each entry is 1.5 * 2 + 1.5 * 2 = 6.
    EXPECT_EQ((fm * fx).data[1], 6.0f);
    fm /= 3.0f;
    EXPECT_EQ(fm.values[1][0], 0.5f);
}

TEST(Jacobi, TwoByTwoRotatesOnce) {
    RealSMatrix m(2, 1.0);
    m.values[0][0] = m.values[1][1] = 2;
    RealVector d(2);
    RealSMatrix v(2, 0.0);
    // When given a matrix, jacobiEV fills it and returns the same pointer; the eigenvalues go to
    // d.
    EXPECT_EQ(m.jacobiEV(&d, &v), &v);
    // The eigenvalues of [[2, 1], [1, 2]] are 2 - 1 and 2 + 1; this test reads them through base
    // at indices 1 and 2.
    EXPECT_NEAR(d.base[1], 1.0, 1e-15);
    EXPECT_NEAR(d.base[2], 3.0, 1e-15);
    const double h = 1 / std::sqrt(2.0);
    // Entries with second index 0 form (h, -h), the vector for eigenvalue 1; entries with second
    // index 1 form (h, h), the vector for eigenvalue 3.
    EXPECT_NEAR(v.values[0][0], h, 1e-15);
    EXPECT_NEAR(v.values[1][0], -h, 1e-15);
    EXPECT_NEAR(v.values[0][1], h, 1e-15);
    EXPECT_NEAR(v.values[1][1], h, 1e-15);
    EXPECT_EQ(m.values[0][1], 1.0);  // the matrix itself is unchanged
}

TEST(Jacobi, DiagonalMatrixNeedsNoRotation) {
    RealSMatrix m(3, 0.0);
    m.values[0][0] = 5;
    m.values[1][1] = -1;
    m.values[2][2] = 2;
    RealVector d(3);
    // With no matrix passed, jacobiEV returns a new one, which the caller owns.
    std::unique_ptr<RealSMatrix> v(m.jacobiEV(&d, nullptr));
    // No rotation is applied, so the eigenvalues stay in diagonal order and the vectors form the
    // identity.
    EXPECT_EQ(d.data[0], 5.0);
    EXPECT_EQ(d.data[1], -1.0);
    EXPECT_EQ(d.data[2], 2.0);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(v->values[i][j], i == j ? 1.0 : 0.0);
        }
    }
}

TEST(Jacobi, SecondDifferenceMatrixHasCosineEigenvalues) {
    const int n = 12;
    RealSMatrix m(n, 0.0);
    for (int i = 0; i < n; ++i) {
        m.values[i][i] = 2;
        if (i + 1 < n) {
            m.values[i][i + 1] = m.values[i + 1][i] = -1;
        }
    }
    RealVector d(n);
    std::unique_ptr<RealSMatrix> v(m.jacobiEV(&d, nullptr));
    // Sorting puts the eigenvalues in ascending order so they pair with 2 - 2 cos(k pi / 13),
    // which rises with k.
    std::vector<double> got(d.data, d.data + n);
    std::sort(got.begin(), got.end());
    const double pi = 4 * std::atan(1.0);
    for (int k = 1; k <= n; ++k) {
        EXPECT_NEAR(got[k - 1], 2 - 2 * std::cos(k * pi / (n + 1)), 1e-12) << k;
    }
}

}  // namespace
