// Gaussian feature models and their learners: population statistics, densities, cut-offs,
// the normalisation refreshed at start(), reports, and the closed-form eigenvalues of the
// covariance against numpy.linalg.eigvalsh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "inpaint/model/classifiers/DataSample.h"
#include "inpaint/model/classifiers/KMeanClassifiers.h"
#include "inpaint/model/tests/support/CaptureStream.h"
#include "inpaint/model/tests/support/NumericReference.h"

namespace {

// π to full double precision, since atan(1) is π/4; the density checks below compare against
// normalisations of the form 1/(σ√(2π)).
const double kPi = 4.0 * std::atan(1.0);

TEST(MonoKMean, PopulationStatisticsOfACycle) {
    MonoKMean m;
    // start() opens a learning cycle and end() turns the accumulated sums into mean and sigma;
    // mean is only checked after end().
    m.start();
    for (double x : {1.0, 2.0, 3.0}) {
        m.learn(x);
    }
    m.end();
    EXPECT_EQ(m.numberOfCounts(), 3);
    EXPECT_DOUBLE_EQ(m.mean, 6 / 3.0001);
    EXPECT_DOUBLE_EQ(m.sigma, std::sqrt(14 / 3.0001 - m.mean * m.mean));
    EXPECT_NEAR(m.sigma, std::sqrt(2.0 / 3.0), 1e-4);  // population, not sample, deviation
}

TEST(MonoKMean, UnlearnTakesASampleBackAndAnEmptyCycleEndsAtZero) {
    MonoKMean m;
    m.start();
    m.learn(5.0);
    m.learn(7.0);
    // unlearn(7) is expected to take 7 back out of the sums. That leaves one count, and the mean
    // becomes 5/1.0001 ≈ 4.9995, which is why the check allows 1e-3.
    m.unlearn(7.0);
    m.end();
    EXPECT_EQ(m.numberOfCounts(), 1);
    EXPECT_NEAR(m.mean, 5.0, 1e-3);
    // An empty second cycle is expected to end at mean 0 and sigma 0, not at 5 again. So start()
    // clears the previous cycle's sums, and 0 divided by 0.0001 gives 0.
    m.start();
    m.end();
    EXPECT_EQ(m.mean, 0.0);
    EXPECT_EQ(m.sigma, 0.0);
}

// P is the normal density and L its natural log. At the mean with sigma 2, P is 1/(2√(2π)) ≈
// 0.1995. distance2 ignores sigma: (13 − 10)² = 9.
TEST(MonoGaussian, DensityAtTheMeanAndTheCutOff) {
    MonoKMean m;
    m.mean = 10.0;
    m.sigma = 2.0;
    EXPECT_DOUBLE_EQ(m.P(10.0), 1.0 / (2.0 * std::sqrt(2 * kPi)));
    EXPECT_DOUBLE_EQ(m.L(10.0), -std::log(2.0 * std::sqrt(2 * kPi)));
    EXPECT_DOUBLE_EQ(m.distance2(13.0), 9.0);
    // The point lies a hair beyond 100 sigmas, so ((x − mean)/sigma)² is just over 1e4, and P is
    // expected to return exactly 0 there.
    EXPECT_EQ(m.P(10.0 + 100.0 * (2.0 + 1e-12) + 1e-9), 0.0);  // squared reduced value 1e4
    // At 200 sigmas the reduced square is 40000, so L ≈ −20000 − ln(2√(2π)). That is below −1e4,
    // and L keeps computing where P would stop.
    EXPECT_LT(m.L(10.0 + 200.0 * 2.0), -1e4);                  // L has no cut-off
}

// With unit sigmas, distance2 is expected to be the plain squared Euclidean distance, unchanged
// when sigma[0] becomes 50. P at the mean is 1/(2π), the product of two 1/√(2π) factors.
TEST(SeparateGaussian, DistanceIgnoresSigmaAndTheCutOffIsOneMillion) {
    MultiKMean m(2);
    m.mean->data[0] = 1.0;
    m.mean->data[1] = 2.0;
    m.sigma->data[0] = 1.0;
    m.sigma->data[1] = 1.0;
    m.start();
    RealVector x(2);
    x.data[0] = 1.0;
    x.data[1] = 2.0;
    EXPECT_EQ(m.distance2(x), 0.0);
    m.sigma->data[0] = 50.0;
    EXPECT_EQ(m.distance2(x), 0.0);
    m.sigma->data[0] = 1.0;
    EXPECT_DOUBLE_EQ(m.P(x), 1.0 / (2 * kPi));
    // The squared offset is 999² = 998001, under the 1e6 cut-off, so L stays around −499000.5 −
    // ln(2π), above −1e6.
    x.data[0] = 1.0 + 999.0;  // s = 998001
    EXPECT_GT(m.L(x), -1e6);
    // The offset squares to just over 1e6, so P is expected to be 0, while L still returns a
    // finite value below −5e5.
    x.data[0] = 1.0 + 1000.0 + 1e-6;
    EXPECT_EQ(m.P(x), 0.0);
    EXPECT_LT(m.L(x), -5e5);
}

// Evaluating at the mean makes the exponent zero, so only the normalisation shows. After learning
// 0 and 4, end() alone keeps the prodSigma of 1 from the first start(). Only the next start() is
// expected to fold in the learned sigma, √(16/2.0001 − (4/2.0001)²) ≈ 2.0000.
TEST(MultiKMean, NormalisationIsRefreshedOnlyAtStart) {
    MultiKMean m(1);
    RealVector x(1);
    m.sigma->data[0] = 1.0;
    m.start();
    for (double v : {0.0, 4.0}) {  // mean ~2, deviation ~2
        x.data[0] = v;
        m.learn(x);
    }
    m.end();
    x.data[0] = m.mean->data[0];
    EXPECT_DOUBLE_EQ(m.P(x), 1.0 / std::sqrt(2 * kPi));  // prodSigma of the last start(): 1
    m.start();
    EXPECT_DOUBLE_EQ(m.P(x), 1.0 / (m.sigma->data[0] * std::sqrt(2 * kPi)));
    EXPECT_NEAR(m.sigma->data[0], 2.0, 1e-4);
}

// output(FILE*) writes a full line of counts, mean and sigma. output() with no argument prints
// only a name with no newline, so the four stdout reports run together. DataSample(0, 4, 3) after
// one increment reports its third argument and its count as [3,1].
TEST(FeatureClassifiers, Reports) {
    MonoKMean mono;
    EXPECT_EQ(captureStream([&](FILE* f) { mono.output(f); }),
              "A Separate Feature Classifier(1), counts= 0, mean: 0.000000, sigma= 0.000000\n");
    MultiKMean multi(2);
    EXPECT_EQ(captureStream([&](FILE* f) { multi.output(f); }),
              "A Separate Feature Classifier(2) counts= 0\nmean: v(2): [  0.000   0.000 ]\n"
              "sigma: v(2): [  0.000   0.000 ]\n");
    testing::internal::CaptureStdout();
    mono.output();
    multi.output();
    OptMultiKMean(3).output();
    DataSample sample(0, 4, 3);
    sample.increment();
    sample.output();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "A Mono KMeanA Multi KMeanAn Optimal Multi KMeanDataSample[3,1]");
}

// With 2 as the second constructor argument, the third increment is expected to leave count at 2.
TEST(DataSample, IncrementStopsAtCapacity) {
    DataSample s(1, 2, 1);
    s.increment();
    s.increment();
    s.increment();
    EXPECT_EQ(s.count, 2);
}

// Reads c as a row-major list of nFeatures² entries, c[i·n + j], with no size check; c must hold
// at least n·n values.
void setCovariance(OptMultiKMean& m, const std::vector<double>& c) {
    const int n = m.nFeatures;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            m.covariance->values[i][j] = c[i * n + j];
        }
    }
}

// Copies the eigenvalues in the order computeEigenvalues leaves them, unsorted, so the tests can
// pin that order.
std::vector<double> eigenvaluesOf(OptMultiKMean& m) {
    return std::vector<double>(m.eigenvalues->data, m.eigenvalues->data + m.nFeatures);
}

// The closed-form result is not sorted. diag(1,2,3) is expected as (1,3,2) and diag(3,3,1) as
// (1,3,3). Every case is symmetric, so realEigenvalues must be true.
TEST(OptMultiKMean, ClosedFormEigenvaluesInTheirOrder) {
    struct Case {
        std::vector<double> c;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 2, 0, 0, 0, 3}, {1, 3, 2}},
        {{4, 0, 0, 0, 4, 0, 0, 0, 4}, {4, 4, 4}},
        {{1, 0, 0, 0, 1, 0, 0, 0, 2}, {1, 2, 1}},  // a double root: not (2, 2, 2)
        {{3, 0, 0, 0, 3, 0, 0, 0, 1}, {1, 3, 3}},
    };
    for (const Case& k : cases) {
        OptMultiKMean m(3);
        setCovariance(m, k.c);
        m.computeEigenvalues();
        EXPECT_TRUE(m.realEigenvalues);
        const auto ev = eigenvaluesOf(m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(ev[i], k.expected[i], 1e-6) << "entry " << i << " of case " << k.c[0];
        }
    }
}

// [[2,1],[1,2]] has trace 4 and determinant 3, giving roots 2 ± 1, expected larger first. The
// rotation has trace 0 and determinant 1, a negative discriminant. realEigenvalues then turns
// false, and the previous call's 3 and 1 are expected to stay in place.
TEST(OptMultiKMean, TwoFeatures) {
    OptMultiKMean m(2);
    m.computeEigenvalues();  // zero covariance
    EXPECT_TRUE(m.realEigenvalues);
    EXPECT_EQ(eigenvaluesOf(m), (std::vector<double>{0, 0}));
    setCovariance(m, {2, 1, 1, 2});
    m.computeEigenvalues();
    EXPECT_EQ(eigenvaluesOf(m), (std::vector<double>{3, 1}));
    setCovariance(m, {0, 1, -1, 0});  // rotation: complex eigenvalues
    m.computeEigenvalues();
    EXPECT_FALSE(m.realEigenvalues);
    EXPECT_EQ(eigenvaluesOf(m), (std::vector<double>{3, 1}));
}

// For each cov_*.in the script reshapes the values into rows of three features and takes numpy's
// population covariance (bias=True divides by N). It writes the three ascending eigenvalues
// followed by the nine covariance entries. For each mat_*.in it writes the ascending eigenvalues
// of the 3×3 matrix.
const char* const eigScript = R"(
import sys, glob, numpy as np
d = sys.argv[1]
for f in glob.glob(d + '/cov_*.in'):
    v = np.loadtxt(f)
    x = v.reshape(-1, 3)
    c = np.cov(x.T, bias=True)
    np.savetxt(f[:-3] + '.out', np.concatenate([np.linalg.eigvalsh(c), c.ravel()]), fmt='%.17g')
for f in glob.glob(d + '/mat_*.in'):
    m = np.loadtxt(f).reshape(3, 3)
    np.savetxt(f[:-3] + '.out', np.linalg.eigvalsh(m), fmt='%.17g')
)";

TEST(OptMultiKMeanWithNumpy, EigenvaluesAndCovarianceOfLearnedSamples) {
    filefixtures::ScratchDir dir;
    numref::Random rnd(115);
    // The three matrices have roots (1,1,2), (1,3,3) and (1,1,3); in the third, the coupled block
    // [[2,1],[1,2]] adds 3 and 1 to the lone 1.
    const std::vector<std::vector<double>> fixed = {
        {1, 0, 0, 0, 1, 0, 0, 0, 2}, {3, 0, 0, 0, 3, 0, 0, 0, 1}, {2, 1, 0, 1, 2, 0, 0, 0, 1}};
    for (size_t k = 0; k < fixed.size(); ++k) {
        numref::writeValues(dir, "mat_" + std::to_string(k) + ".in", fixed[k]);
    }
    std::vector<std::vector<double>> samples;
    // Six sets of 40 samples. Feature f is the common value times 0.3, 0.6 or 0.9 plus noise from
    // rnd(-20, 20), so the covariance has strong off-diagonal terms.
    for (int k = 0; k < 6; ++k) {
        // Correlated colours: a common component plus noise.
        std::vector<double> s;
        for (int j = 0; j < 40; ++j) {
            const double common = rnd(0, 100);
            for (int f = 0; f < 3; ++f) {
                s.push_back(common * (f + 1) * 0.3 + rnd(-20, 20));
            }
        }
        samples.push_back(s);
        numref::writeValues(dir, "cov_" + std::to_string(k) + ".in", s);
    }
    // The .out files exist only if Python exits 0, so the test stops here otherwise.
    ASSERT_EQ(filefixtures::runPython(dir, eigScript, dir.path().string()), 0);
    // Sorts a copy, so computeEigenvalues' own order can be compared with numpy's ascending
    // output.
    auto sorted = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (size_t k = 0; k < fixed.size(); ++k) {
        OptMultiKMean m(3);
        setCovariance(m, fixed[k]);
        m.computeEigenvalues();
        const auto ref = numref::readValues(dir, "mat_" + std::to_string(k) + ".out");
        // Exact matrices must match to 1e-9. The learned sets below get 1e-4, since their
        // covariance comes from accumulated sums.
        EXPECT_LE(numref::relativeError(sorted(eigenvaluesOf(m)), ref), 1e-9) << "matrix " << k;
    }
    for (size_t k = 0; k < samples.size(); ++k) {
        OptMultiKMean m(3);
        m.start();
        RealVector x(3);
        for (size_t j = 0; j < samples[k].size(); j += 3) {
            std::copy(samples[k].begin() + j, samples[k].begin() + j + 3, x.data);
            m.learn(x);
        }
        m.end();
        const auto ref = numref::readValues(dir, "cov_" + std::to_string(k) + ".out");
        // Twelve values: three eigenvalues, then the nine covariance entries in row-major order.
        ASSERT_EQ(ref.size(), 12u);
        const std::vector<double> refEv(ref.begin(), ref.begin() + 3);
        EXPECT_LE(numref::relativeError(sorted(eigenvaluesOf(m)), refEv), 1e-4) << "set " << k;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The tolerance scales with refEv[2], the largest eigenvalue, because numpy's list
                // is ascending.
                EXPECT_NEAR(m.covariance->values[i][j], ref[3 + i * 3 + j],
                            1e-4 * std::abs(refEv[2]));
            }
            // Column i of the eigenvectors satisfies C v = lambda v for some eigenvalue.
            double lambda = 0, norm = 0;
            for (int r = 0; r < 3; ++r) {
                double cv = 0;
                for (int c = 0; c < 3; ++c) {
                    cv += m.covariance->values[r][c] * m.eigenvectors->values[c][i];
                }
                lambda += cv * m.eigenvectors->values[r][i];
                norm += m.eigenvectors->values[r][i] * m.eigenvectors->values[r][i];
            }
            EXPECT_NEAR(norm, 1.0, 1e-9);
            const double nearest = *std::min_element(
                refEv.begin(), refEv.end(),
                [&](double a, double b) { return std::abs(a - lambda) < std::abs(b - lambda); });
            EXPECT_NEAR(lambda, nearest, 1e-4 * std::abs(refEv[2]));
        }
        // Learning through OptMultiKMean is expected to leave mean[0] at its initial 0.
        EXPECT_EQ(m.mean->data[0], 0.0);  // the Gaussian keeps its own mean and sigma
    }
}

}  // namespace
