// Operators that ask a trained Bayes classifier which object each pixel belongs to, the
// pixel's own value being the feature: its grey value, or its colour as the vector
// (R, G, B). The classifier is not owned and must outlive the operator; the operators only
// call its objectName.
#pragma once

#include <cstdio>

#include "inpaint/operators/core/AnImageOp.h"
#include "inpaint/model/classifiers/IndependentBayesClassifier.h"

// Blacks out the pixels of object 0, classifying every pixel by its colour vector (a grey
// image gives (g, g, g)); the others are kept. dst NULL: a copy of src.
class IObjectPassFilter : public AnImageOp {
  public:
    explicit IObjectPassFilter(BiPartitionBayesClassifier* classifier);

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    BiPartitionBayesClassifier* classifier;
};

// Blacks out the pixels of object 0: grey images by their grey value, colour images by their
// colour vector; other channel counts are not filtered. dst NULL: a copy of src.
class IMultiObjectPassFilter : public AnImageOp {
  public:
    explicit IMultiObjectPassFilter(IndependentBayesClassifier* classifier);

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    IndependentBayesClassifier* classifier;
};

// Label image: each pixel receives its object's index. dst NULL: a new zero ByteImage.
class IPixelLabellingOp : public AnImageOp {
  public:
    explicit IPixelLabellingOp(IndependentBayesClassifier* classifier);

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    IndependentBayesClassifier* classifier;
};

// Two-level mask: `label` where the object is objectIndex, 0 elsewhere. dst NULL: a new zero
// ByteImage.
class IPixel2ClassLabellingOp : public AnImageOp {
  public:
    IPixel2ClassLabellingOp(BiPartitionBayesClassifier* classifier, int objectIndex, int label);

    using AnImageOp::filter;
    AnImage* filter(AnImage* src, AnImage* dst) override;
    void report(FILE* stream) override;

  protected:
    BiPartitionBayesClassifier* classifier;
    int objectIndex;
    int label;
};
