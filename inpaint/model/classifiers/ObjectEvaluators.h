// An object (one kind of pixel) described by several class models of its feature values,
// learned k-means style: each sample goes to the model that gives it the highest
// log-likelihood. The evaluator owns its models.
#pragma once

#include <cstdio>
#include <memory>

#include "inpaint/model/classifiers/DataSample.h"
#include "inpaint/model/classifiers/FeatureClassifiers.h"

class AMultiClassObjectEvaluator {
  public:
    AMultiClassObjectEvaluator(int capacity, int featureSize);
    virtual ~AMultiClassObjectEvaluator();
    AMultiClassObjectEvaluator(const AMultiClassObjectEvaluator&) = delete;
    AMultiClassObjectEvaluator& operator=(const AMultiClassObjectEvaluator&) = delete;

    // Takes ownership; ignored (and not deleted) when the evaluator is full.
    virtual void add(ASeparateFeatureClassifier* model);
    virtual int getFeatureSize();
    virtual int numberOfClasses();
    virtual int maxSize();
    // First cycle: the table split into nClasses equal chunks, chunk i learned directly by
    // model i (the remainder of the division is not learned).
    virtual void initializeClasses(DataSample* sample);
    // The model of highest L; equal values go to the higher index.
    virtual int getBestClassifier(double v);
    virtual int getBestClassifier(RealVector& v);
    virtual void start();
    // Every sample of the table through learn(double) or learn(RealVector&); only tables of
    // one or three features are read.
    virtual void learn(DataSample* sample);
    virtual void learn(double v);
    virtual void unlearn(double v);
    virtual void learn(RealVector& v);
    virtual void unlearn(RealVector& v);
    virtual void end();
    virtual double Pxo(double v);
    virtual double Lxo(double v);
    virtual double Pxo(RealVector& v);
    virtual double Lxo(RealVector& v);
    virtual double Po();
    virtual void output();
    // The counts and every model's report.
    void output(FILE* stream);

    int featureSize;
    int nClasses = 0;
    int maxClasses;
    std::unique_ptr<ASeparateFeatureClassifier*[]> classes;

  private:
    template <class V>
    int bestOf(V& v);
    // Sample j of a one- or three-feature table through learnOne / learnVector.
    template <class One, class Vector>
    void forEachSample(DataSample* sample, int from, int to, One learnOne, Vector learnVector);
};

// k one-feature models (MonoKMean).
class SMultiClassObjectEvaluator : public AMultiClassObjectEvaluator {
  public:
    explicit SMultiClassObjectEvaluator(int k);
    ~SMultiClassObjectEvaluator() override;
    using AMultiClassObjectEvaluator::output;
    void output() override;
};

// k models of n features (MultiKMean).
class MMultiClassObjectEvaluator : public AMultiClassObjectEvaluator {
  public:
    MMultiClassObjectEvaluator(int k, int n);
    ~MMultiClassObjectEvaluator() override;
    using AMultiClassObjectEvaluator::output;
    void output() override;
};
