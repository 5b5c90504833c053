// Per-class statistical models of feature values: each describes one class of pixels by a
// Gaussian with one mean and one deviation per feature (features independent), and learns
// them in cycles: start(), learn/unlearn calls, end().
#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/model/numerics/RealVector.h"

class ASeparateFeatureClassifier {
  public:
    explicit ASeparateFeatureClassifier(int features);
    virtual ~ASeparateFeatureClassifier();
    ASeparateFeatureClassifier(const ASeparateFeatureClassifier&) = delete;
    ASeparateFeatureClassifier& operator=(const ASeparateFeatureClassifier&) = delete;

    virtual int numberOfFeatures();
    // Samples learned in the current (or last) cycle.
    virtual int numberOfCounts() = 0;
    virtual void start() = 0;
    virtual void learn(double x);
    virtual void unlearn(double x);
    virtual void learn(RealVector& x);
    virtual void unlearn(RealVector& x);
    // Closes the cycle and sets the model from what was learned.
    virtual void end() = 0;
    virtual double distance2(RealVector& x);
    virtual double distance2(double x);
    // Likelihood; 1e-8 in the base.
    virtual double P(RealVector& x);
    virtual double P(double x);
    // ln P through the virtual table.
    virtual double L(double x);
    virtual double L(RealVector& x);
    virtual void output(FILE* stream);
    virtual void output();

    int nFeatures;
    double pi;
};

// n independent Gaussian features. P and L use the normalisation of the last start().
class SeparateGaussianClassifier : public ASeparateFeatureClassifier {
  public:
    explicit SeparateGaussianClassifier(int features);
    ~SeparateGaussianClassifier() override;

    using ASeparateFeatureClassifier::distance2;
    using ASeparateFeatureClassifier::L;
    using ASeparateFeatureClassifier::P;
    // Refreshes sumLogSigma and prodSigma from the current sigma.
    void start() override;
    // Squared Euclidean distance to the mean, not scaled by sigma.
    double distance2(RealVector& x) override;
    // 0 once the squared reduced distance reaches 1e6.
    double P(RealVector& x) override;
    double L(RealVector& x) override;
    void output(FILE* stream) override;
    void output() override;
    // (v - mean[i]) / (1e-12 + sigma[i]).
    virtual double reducedValue(int i, double v);

    std::unique_ptr<RealVector> mean;
    std::unique_ptr<RealVector> sigma;
    double norm;
    double logNorm;
    double sumLogSigma = 0.0;
    double prodSigma = 1.0;

  protected:
    // Sum of the squared reduced values of x.
    double reducedSquare(RealVector& x);
};

// One Gaussian feature.
class MonoGaussianClassifier : public ASeparateFeatureClassifier {
  public:
    MonoGaussianClassifier();
    ~MonoGaussianClassifier() override;

    using ASeparateFeatureClassifier::distance2;
    using ASeparateFeatureClassifier::L;
    using ASeparateFeatureClassifier::P;
    double distance2(double v) override;
    // 0 once the squared reduced value reaches 1e4.
    double P(double v) override;
    double L(double v) override;
    void output(FILE* stream) override;
    void output() override;
    // (v - mean) / (1e-12 + sigma).
    virtual double reducedValue(double v);

    double mean = 0.0;
    double sigma = 0.0;
    double norm;
};
