// The learners of the feature models: running sums over a cycle give the population mean and
// deviation (f = 1 / (counts + 0.0001), so that an empty cycle ends at 0, 0).
#pragma once

#include <memory>

#include "inpaint/model/classifiers/FeatureClassifiers.h"
#include "inpaint/model/numerics/RealSMatrix.h"

class MonoKMean : public MonoGaussianClassifier {
  public:
    MonoKMean() = default;

    using MonoGaussianClassifier::learn;
    using MonoGaussianClassifier::output;
    using MonoGaussianClassifier::unlearn;
    int numberOfCounts() override;
    void start() override;
    void learn(double x) override;
    void unlearn(double x) override;
    void end() override;
    void output() override;

    int counts = 0;
    double sum = 0.0;
    double sumSquares = 0.0;
};

class MultiKMean : public SeparateGaussianClassifier {
  public:
    explicit MultiKMean(int features);

    using SeparateGaussianClassifier::learn;
    using SeparateGaussianClassifier::output;
    using SeparateGaussianClassifier::unlearn;
    int numberOfCounts() override;
    void start() override;
    void learn(RealVector& x) override;
    void unlearn(RealVector& x) override;
    void end() override;
    void output() override;

    int counts = 0;
    std::unique_ptr<RealVector> sum;
    std::unique_ptr<RealVector> sumSquares;

  private:
    void accumulate(RealVector& x, double sign);
};

// n features with their full covariance and its eigen-decomposition. end() leaves mean and
// sigma as they are: the Gaussian answers with the values it was given.
class OptMultiKMean : public SeparateGaussianClassifier {
  public:
    explicit OptMultiKMean(int features);

    using SeparateGaussianClassifier::learn;
    using SeparateGaussianClassifier::output;
    using SeparateGaussianClassifier::unlearn;
    int numberOfCounts() override;
    void start() override;
    void learn(RealVector& x) override;
    void unlearn(RealVector& x) override;
    void end() override;
    void output() override;
    // covariance = f sumProducts - m m^T with m = f sum, f = 1 / (counts + 0.0001).
    virtual void computeCovariance();
    // Closed form for 2 and 3 features (see the source); other sizes leave them as they are.
    virtual void computeEigenvalues();
    // Unit eigenvectors of the covariance in the columns of `eigenvectors` (Jacobi method).
    virtual void computeEigenvectors();

    int counts = 0;
    std::unique_ptr<RealVector> sum;
    std::unique_ptr<RealSMatrix> sumProducts;
    std::unique_ptr<RealSMatrix> covariance;
    bool realEigenvalues = false;
    std::unique_ptr<RealVector> eigenvalues;
    std::unique_ptr<RealSMatrix> eigenvectors;

  private:
    void accumulate(RealVector& x, double sign);
    void eigenvalues2();
    void eigenvalues3();
};
