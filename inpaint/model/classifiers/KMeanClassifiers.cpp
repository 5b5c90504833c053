/*
 * Running-sum learners for Gaussian feature models. start() clears the accumulators, learn and
 * unlearn add or remove one sample, and end() turns the sums into statistics. The calls must run
 * in that order, because end() reads only the sums. MonoKMean tracks one value. MultiKMean tracks
 * each feature separately. OptMultiKMean keeps all feature products, so end() can build the full
 * covariance and its eigenvalues and eigenvectors. All three share the weight from cycleWeight in
 * place of 1 / counts.
 */
#include "inpaint/model/classifiers/KMeanClassifiers.h"

#include <cmath>
#include <cstdio>

namespace {

// The weight of every end(): a population average that keeps an empty cycle finite.
double cycleWeight(int counts) {
    // For 4 samples f = 1 / 4.0001 ≈ 0.249994, a little under 1/4, so the mean of {1, 2, 3, 4}
    // ends as about 2.49994 rather than 2.5.
    return 1.0 / (counts + 0.0001);
}

}  // namespace

// --- MonoKMean ---

int MonoKMean::numberOfCounts() {
    return counts;
}

void MonoKMean::start() {
    counts = 0;
    sum = 0.0;
    sumSquares = 0.0;
}

void MonoKMean::learn(double x) {
    sum += x;
    sumSquares += x * x;
    ++counts;
}

void MonoKMean::unlearn(double x) {
    sum -= x;
    sumSquares -= x * x;
    // Removing a sample that was never learned still lowers counts and shifts the sums.
    --counts;
}

void MonoKMean::end() {
    const double f = cycleWeight(counts);
    mean = sum * f;
    // Population deviation from E[x²] - mean². For {1, 3}: f ≈ 0.499975, mean ≈ 1.9999,
    // sumSquares·f ≈ 4.99975, difference ≈ 1.00015, sigma ≈ 1.000075.
    sigma = std::sqrt(sumSquares * f - mean * mean);
}

void MonoKMean::output() {
    std::printf("A Mono KMean");
}

// --- MultiKMean ---

MultiKMean::MultiKMean(int features)
    : SeparateGaussianClassifier(features),
      sum(std::make_unique<RealVector>(features, 0.0)),
      sumSquares(std::make_unique<RealVector>(features, 0.0)) {}

int MultiKMean::numberOfCounts() {
    return counts;
}

void MultiKMean::start() {
    // The base start runs before the sums are cleared; MonoKMean::start does not call its base.
    SeparateGaussianClassifier::start();
    counts = 0;
    sum->setAll(0.0);
    sumSquares->setAll(0.0);
}

void MultiKMean::accumulate(RealVector& x, double sign) {
    // Only the sign of sign matters for the count, so learn and unlearn share one path.
    counts += sign > 0 ? 1 : -1;
    for (int i = 0; i < nFeatures; ++i) {
        sum->data[i] += sign * x.data[i];
        sumSquares->data[i] += sign * (x.data[i] * x.data[i]);
    }
}

void MultiKMean::learn(RealVector& x) {
    accumulate(x, 1.0);
}

void MultiKMean::unlearn(RealVector& x) {
    accumulate(x, -1.0);
}

void MultiKMean::end() {
    const double f = cycleWeight(counts);
    for (int i = 0; i < nFeatures; ++i) {
        const double m = f * sum->data[i];
        mean->data[i] = m;
        // Each feature gets its own mean and deviation; correlations between features are not
        // kept.
        sigma->data[i] = std::sqrt(f * sumSquares->data[i] - m * m);
    }
}

void MultiKMean::output() {
    std::printf("A Multi KMean");
}

// --- OptMultiKMean ---

OptMultiKMean::OptMultiKMean(int features)
    : SeparateGaussianClassifier(features),
      sum(std::make_unique<RealVector>(features, 0.0)),
      sumProducts(std::make_unique<RealSMatrix>(features, 0.0)),
      covariance(std::make_unique<RealSMatrix>(features, 0.0)),
      eigenvalues(std::make_unique<RealVector>(features, 0.0)),
      eigenvectors(std::make_unique<RealSMatrix>(features, 0.0)) {}

int OptMultiKMean::numberOfCounts() {
    return counts;
}

void OptMultiKMean::start() {
    SeparateGaussianClassifier::start();
    counts = 0;
    sum->setAll(0.0);
    sumProducts->setAll(0.0);
}

void OptMultiKMean::accumulate(RealVector& x, double sign) {
    counts += sign > 0 ? 1 : -1;
    for (int i = 0; i < nFeatures; ++i) {
        sum->data[i] += sign * x.data[i];
        for (int j = 0; j < nFeatures; ++j) {
            // The full n × n product table, n² updates per sample; entries (i, j) and (j, i) get
            // equal values.
            sumProducts->values[i][j] += sign * (x.data[i] * x.data[j]);
        }
    }
}

void OptMultiKMean::learn(RealVector& x) {
    accumulate(x, 1.0);
}

void OptMultiKMean::unlearn(RealVector& x) {
    accumulate(x, -1.0);
}

void OptMultiKMean::end() {
    // Covariance must come first, since both eigen steps read it.
    computeCovariance();
    computeEigenvalues();
    computeEigenvectors();
}

void OptMultiKMean::output() {
    std::printf("An Optimal Multi KMean");
}

void OptMultiKMean::computeCovariance() {
    const double f = cycleWeight(counts);
    for (int i = 0; i < nFeatures; ++i) {
        for (int j = 0; j < nFeatures; ++j) {
            const double mi = f * sum->data[i];
            const double mj = f * sum->data[j];
            // Example with f taken as 1/2 and samples (1, 2) and (3, 4): sums (4, 6), product (0,
            // 1) = 11, so covariance (0, 1) = 5.5 - 2 × 3 = -0.5.
            covariance->values[i][j] = f * sumProducts->values[i][j] - mi * mj;
        }
    }
}

void OptMultiKMean::computeEigenvectors() {
    RealVector scratch(nFeatures, 0.0);  // the eigenvalues stay those of the closed form
    covariance->jacobiEV(&scratch, eigenvectors.get());
}

void OptMultiKMean::computeEigenvalues() {
    if (nFeatures == 2) {
        eigenvalues2();
    } else if (nFeatures == 3) {
        eigenvalues3();
    }
}

void OptMultiKMean::eigenvalues2() {
    double** c = covariance->values;
    const double t = c[0][0] + c[1][1];
    // Discriminant of l² - t·l + det. For [[2, 1], [1, 2]]: t = 4, det = 3, d = 4, so r = 2 and
    // the eigenvalues are 3 and 1.
    const double d = t * t - 4.0 * (c[0][0] * c[1][1] - c[0][1] * c[1][0]);
    // Eigenvalues keep their previous values here; only the flag records the failure.
    if (d < 0.0) {
        realEigenvalues = false;
        return;
    }
    // A zero discriminant gives the double root t / 2 without calling sqrt.
    const double r = d > 0.0 ? std::sqrt(d) : 0.0;
    eigenvalues->data[0] = (t + r) / 2.0;
    eigenvalues->data[1] = (t - r) / 2.0;
    realEigenvalues = true;
}

// Roots of l^3 + a l^2 + b l + c, the characteristic polynomial of the (symmetric) covariance,
// read from its diagonal and lower triangle. A symmetric matrix has three real roots, so the
// trigonometric form always applies; rounding can push R / sqrt(Q^3) just outside [-1, 1]
// when two roots coincide, hence the clamp. Q <= 0 means three equal roots.
void OptMultiKMean::eigenvalues3() {
    double** m = covariance->values;
    const double c00 = m[0][0], c11 = m[1][1], c22 = m[2][2];
    const double c10 = m[1][0], c20 = m[2][0], c21 = m[2][1];
    const double a = -(c00 + c11 + c22);
    const double b = c00 * c11 + c00 * c22 + c11 * c22 - c10 * c10 - c20 * c20 - c21 * c21;
    const double det = c00 * (c11 * c22 - c21 * c21) - c10 * (c10 * c22 - c21 * c20) +
                       c20 * (c10 * c21 - c11 * c20);
    const double c = -det;
    const double q = (a * a - 3.0 * b) / 9.0;
    // For the diagonal 1, 2, 3: a = -6, b = 11, c = -6, q = 1/3, r = 0.
    const double r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    realEigenvalues = true;
    // The negated test also sends a NaN q down the equal-roots branch.
    if (!(q > 0.0)) {
        for (int k = 0; k < 3; ++k) {
            eigenvalues->data[k] = -a / 3.0;
        }
        return;
    }
    double ratio = r / std::sqrt(q * q * q);
    ratio = ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio);
    const double theta = std::acos(ratio);
    const double s = -2.0 * std::sqrt(q);
    // For the diagonal 1, 2, 3: theta = π/2 and s ≈ -1.1547, giving 1, 3 and 2 in that order, so
    // the roots come unsorted.
    eigenvalues->data[0] = s * std::cos(theta / 3.0) - a / 3.0;
    eigenvalues->data[1] = s * std::cos((theta + 2.0 * pi) / 3.0) - a / 3.0;
    eigenvalues->data[2] = s * std::cos((theta + 4.0 * pi) / 3.0) - a / 3.0;
}
