// Naive-Bayes classifier over several objects, each described by an object evaluator (owned):
// likelihoods, posteriors, posterior ratios and the most probable object of a feature value
// or vector. Object indices outside 0 .. nObjects - 1 are the caller's to avoid, except in the
// two DataSample operations, which ignore them.
#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/model/classifiers/DataSample.h"
#include "inpaint/model/classifiers/ObjectEvaluators.h"

class IndependentBayesClassifier {
  public:
    IndependentBayesClassifier(int capacity, int features);
    virtual ~IndependentBayesClassifier();
    IndependentBayesClassifier(const IndependentBayesClassifier&) = delete;
    IndependentBayesClassifier& operator=(const IndependentBayesClassifier&) = delete;

    // Takes ownership; ignored (and not deleted) when the classifier is full.
    virtual void add(AMultiClassObjectEvaluator* evaluator);
    virtual AMultiClassObjectEvaluator* get(int o);
    virtual int numberOfObjects();
    virtual int maxSize();
    virtual void initializeClasses(DataSample* sample);
    virtual void start(int o);
    virtual void learn(DataSample* sample);
    virtual void learn(int o, double v);
    virtual void learn(int o, RealVector& v);
    virtual void end(int o);
    // P(v | o).
    virtual double PX_O(double v, int o);
    virtual double PX_O(RealVector& v, int o);
    // Prior of o.
    virtual double PO(int o);
    virtual double PX(double v);
    virtual double PX(RealVector& v);
    // Posterior of o given v, from log-likelihood differences.
    virtual double PO_X(int o, double v);
    virtual double PO_X(int o, RealVector& v);
    // The most probable object; equal posteriors keep the lower index.
    virtual int objectName(double v);
    virtual int objectName(RealVector& v);
    // Posterior of the most probable object.
    virtual double PO_X(double v);
    virtual double PO_X(RealVector& v);
    virtual double LX_O(double v, int o);
    virtual double LX_O(RealVector& v, int o);
    virtual double PO_Xratio(int o1, int o2, double v);
    virtual double LO_Xratio(int o1, int o2, double v);
    virtual double PO_Xratio(int o1, int o2, RealVector& v);
    virtual double LO_Xratio(int o1, int o2, RealVector& v);
    virtual void output(FILE* stream);
    virtual void output();

    int nFeatures;
    int nObjects = 0;
    int maxObjects;
    std::unique_ptr<AMultiClassObjectEvaluator*[]> objects;

  private:
    template <class V>
    double px(V& v);
    template <class V>
    double posterior(int o, V& v);
    template <class V>
    int mostProbable(V& v);
    template <class V>
    double ratio(int o1, int o2, V& v);
    template <class V>
    double logRatio(int o1, int o2, V& v);
    bool known(const DataSample* sample) const;
};

// A classifier of two objects.
class BiPartitionBayesClassifier : public IndependentBayesClassifier {
  public:
    explicit BiPartitionBayesClassifier(int features) : IndependentBayesClassifier(2, features) {}
};
