/*
 * Implements the Gaussian likelihood models. The base class supplies neutral defaults: learning
 * does nothing, distances are 0, P is the constant 1e-8 and L is its log. The separate and mono
 * Gaussian classes compute P from the reduced value (v - mean) / (1e-12 + sigma) and cut P to 0
 * for far samples. They compute L directly in log form, so L stays finite for finite input where P
 * has been cut to 0.
 */
#include "inpaint/model/classifiers/FeatureClassifiers.h"

#include <cmath>

ASeparateFeatureClassifier::ASeparateFeatureClassifier(int features)
    : nFeatures(features), pi(4.0 * std::atan(1.0)) {}

ASeparateFeatureClassifier::~ASeparateFeatureClassifier() = default;

int ASeparateFeatureClassifier::numberOfFeatures() {
    return nFeatures;
}

void ASeparateFeatureClassifier::learn(double) {}
void ASeparateFeatureClassifier::unlearn(double) {}
void ASeparateFeatureClassifier::learn(RealVector&) {}
void ASeparateFeatureClassifier::unlearn(RealVector&) {}

double ASeparateFeatureClassifier::distance2(RealVector&) {
    return 0.0;
}

double ASeparateFeatureClassifier::distance2(double) {
    return 0.0;
}

double ASeparateFeatureClassifier::P(RealVector&) {
    return 1e-8;
}

double ASeparateFeatureClassifier::P(double) {
    return 1e-8;
}

double ASeparateFeatureClassifier::L(double x) {
    // The call goes through the virtual P, so a subclass that overrides only P gets a matching L.
    return std::log(P(x));
}

double ASeparateFeatureClassifier::L(RealVector& x) {
    return std::log(P(x));
}

void ASeparateFeatureClassifier::output(FILE* stream) {
    std::fprintf(stream, "A Separate Feature Classifier(%d)", nFeatures);
}

void ASeparateFeatureClassifier::output() {
    // The qualified call prints the base text even in subclasses that override output(FILE*).
    ASeparateFeatureClassifier::output(stdout);
}

// --- SeparateGaussianClassifier ---

SeparateGaussianClassifier::SeparateGaussianClassifier(int features)
    : ASeparateFeatureClassifier(features),
      mean(std::make_unique<RealVector>(features, 0.0)),
      sigma(std::make_unique<RealVector>(features, 0.0)),
      norm(std::pow(2.0 * pi, features * 0.5)),
      logNorm(std::log(2.0 * pi) * features * 0.5) {}

SeparateGaussianClassifier::~SeparateGaussianClassifier() = default;

// This must run after sigma is set and before P or L are used. A zero sigma makes sumLogSigma
// minus infinity and prodSigma 0.
void SeparateGaussianClassifier::start() {
    sumLogSigma = 0.0;
    prodSigma = 1.0;
    for (int i = 0; i < nFeatures; ++i) {
        sumLogSigma += std::log(sigma->data[i]);
        prodSigma *= sigma->data[i];
    }
}

double SeparateGaussianClassifier::reducedValue(int i, double v) {
    return (v - mean->data[i]) / (1e-12 + sigma->data[i]);
}

double SeparateGaussianClassifier::distance2(RealVector& x) {
    double s = 0.0;
    for (int i = 0; i < nFeatures; ++i) {
        const double d = x.data[i] - mean->data[i];
        s += d * d;
    }
    return s;
}

double SeparateGaussianClassifier::reducedSquare(RealVector& x) {
    double s = 0.0;
    for (int i = 0; i < nFeatures; ++i) {
        const double r = reducedValue(i, x.data[i]);
        s += r * r;
    }
    return s;
}

double SeparateGaussianClassifier::P(RealVector& x) {
    const double s = reducedSquare(x);
    // A reduced square of 1e6 or more returns 0 directly. A NaN takes the first branch, so NaN
    // passes through to the result.
    if (s < 1e6 || std::isnan(s)) {
        return std::exp(-0.5 * s) / (prodSigma * norm);
    }
    return 0.0;
}

double SeparateGaussianClassifier::L(RealVector& x) {
    const double s = reducedSquare(x);
    // L has no cutoff: -(Σ ln σᵢ + (n/2) ln 2π + s/2) is the log of P without the limit.
    return -((sumLogSigma + logNorm) + 0.5 * s);
}

void SeparateGaussianClassifier::output(FILE* stream) {
    ASeparateFeatureClassifier::output(stream);
    std::fprintf(stream, " counts= %d\n", numberOfCounts());
    std::fprintf(stream, "mean: ");
    mean->output(stream);
    std::fprintf(stream, "sigma: ");
    sigma->output(stream);
}

void SeparateGaussianClassifier::output() {
    std::printf("A Separate Gaussian Classifier(%d)", nFeatures);
}

// --- MonoGaussianClassifier ---

MonoGaussianClassifier::MonoGaussianClassifier()
    : ASeparateFeatureClassifier(1), norm(std::sqrt(2.0 * pi)) {}

MonoGaussianClassifier::~MonoGaussianClassifier() = default;

double MonoGaussianClassifier::reducedValue(double v) {
    return (v - mean) / (1e-12 + sigma);
}

double MonoGaussianClassifier::distance2(double v) {
    return (v - mean) * (v - mean);
}

// Unlike the separate class, this uses sigma directly on each call, so nothing has to be refreshed
// first.
double MonoGaussianClassifier::P(double v) {
    const double r = reducedValue(v);
    const double s = r * r;
    // For example, sigma = 1, mean = 0 and v = 100 give s = 10000, which is not below the limit,
    // so P is 0.
    if (s < 10000.0 || std::isnan(s)) {
        return std::exp(-0.5 * s) / (sigma * norm);
    }
    return 0.0;
}

double MonoGaussianClassifier::L(double v) {
    const double r = reducedValue(v);
    // This is -r²/2 - ln(sigma·√(2π)), the log of P without the cutoff.
    return -0.5 * (r * r) - std::log(sigma * norm);
}

void MonoGaussianClassifier::output(FILE* stream) {
    ASeparateFeatureClassifier::output(stream);
    std::fprintf(stream, ", counts= %d, mean: %f, sigma= %f\n", numberOfCounts(), mean, sigma);
}

void MonoGaussianClassifier::output() {
    std::printf("A Mono Gaussian Classifier");
}
