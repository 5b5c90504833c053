/*
 * An evaluator for one object treats its owned feature models as clusters. Each value goes to the
 * model that gives it the highest L, both when learning (learn, unlearn) and when scoring (Pxo,
 * Lxo), so scores come from a single model, not a mixture. A learning cycle is start(), then learn
 * calls, then end(). initializeClasses runs one such cycle with a fixed split, which seeds the
 * models before the routed cycles. The S and M subclasses fill each slot with a MonoKMean or a
 * MultiKMean.
 */
#include "inpaint/model/classifiers/ObjectEvaluators.h"

#include "inpaint/model/classifiers/KMeanClassifiers.h"

AMultiClassObjectEvaluator::AMultiClassObjectEvaluator(int capacity, int size)
    : featureSize(size),
      maxClasses(capacity),
      classes(std::make_unique<ASeparateFeatureClassifier*[]>(capacity > 0 ? capacity : 0)) {}

AMultiClassObjectEvaluator::~AMultiClassObjectEvaluator() {
    // Only the nClasses added models are deleted, matching the pointers stored.
    for (int i = 0; i < nClasses; ++i) {
        delete classes[i];
    }
}

void AMultiClassObjectEvaluator::add(ASeparateFeatureClassifier* model) {
    if (nClasses < maxClasses) {
        classes[nClasses++] = model;
    }
}

int AMultiClassObjectEvaluator::getFeatureSize() {
    return featureSize;
}

int AMultiClassObjectEvaluator::numberOfClasses() {
    return nClasses;
}

int AMultiClassObjectEvaluator::maxSize() {
    return maxClasses;
}

template <class One, class Vector>
void AMultiClassObjectEvaluator::forEachSample(DataSample* sample, int from, int to, One learnOne,
                                               Vector learnVector) {
    // Feature f of sample j is rows[f][j]. Any feature size other than 1 or 3 reads nothing.
    if (featureSize == 1) {
        for (int j = from; j < to; ++j) {
            learnOne(j, sample->rows[0][j]);
        }
    } else if (featureSize == 3) {
        // One vector is refilled for every sample and passed by reference to each call.
        RealVector v(3);
        for (int j = from; j < to; ++j) {
            for (int f = 0; f < 3; ++f) {
                v.data[f] = sample->rows[f][j];
            }
            learnVector(j, v);
        }
    }
}

void AMultiClassObjectEvaluator::initializeClasses(DataSample* sample) {
    start();
    const int n = sample->count;
    // For n = 10 and 3 models: chunk 3, learned 9, samples 0–2 go to model 0, 3–5 to model 1, 6–8
    // to model 2, and sample 9 is skipped. With more models than samples chunk is 0 and learned 0,
    // so the loop never divides.
    const int chunk = nClasses > 1 ? n / nClasses : n;
    const int learned = nClasses > 1 ? chunk * nClasses : (nClasses == 1 ? n : 0);
    forEachSample(
        sample, 0, learned, [&](int j, double v) { classes[j / chunk]->learn(v); },
        [&](int j, RealVector& v) { classes[j / chunk]->learn(v); });
    end();
}

template <class V>
int AMultiClassObjectEvaluator::bestOf(V& v) {
    int best = 0;
    double bestL = classes[0]->L(v);
    for (int i = 1; i < nClasses; ++i) {
        const double l = classes[i]->L(v);
        if (!(l < bestL)) {  // ties and NaN go to the later model
            best = i;
            bestL = l;
        }
    }
    return best;
}

int AMultiClassObjectEvaluator::getBestClassifier(double v) {
    return bestOf(v);
}

int AMultiClassObjectEvaluator::getBestClassifier(RealVector& v) {
    return bestOf(v);
}

void AMultiClassObjectEvaluator::start() {
    for (int i = 0; i < nClasses; ++i) {
        classes[i]->start();
    }
}

void AMultiClassObjectEvaluator::learn(DataSample* sample) {
    forEachSample(
        sample, 0, sample->count, [&](int, double v) { learn(v); },
        [&](int, RealVector& v) { learn(v); });
}

void AMultiClassObjectEvaluator::learn(double v) {
    // Hard assignment: the value updates only the single best model.
    classes[getBestClassifier(v)]->learn(v);
}

void AMultiClassObjectEvaluator::unlearn(double v) {
    classes[getBestClassifier(v)]->unlearn(v);
}

void AMultiClassObjectEvaluator::learn(RealVector& v) {
    classes[getBestClassifier(v)]->learn(v);
}

void AMultiClassObjectEvaluator::unlearn(RealVector& v) {
    classes[getBestClassifier(v)]->unlearn(v);
}

void AMultiClassObjectEvaluator::end() {
    for (int i = 0; i < nClasses; ++i) {
        classes[i]->end();
    }
}

double AMultiClassObjectEvaluator::Pxo(double v) {
    // The best model's own P, chosen by L, not a weighted sum over models.
    return classes[getBestClassifier(v)]->P(v);
}

double AMultiClassObjectEvaluator::Lxo(double v) {
    return classes[getBestClassifier(v)]->L(v);
}

double AMultiClassObjectEvaluator::Pxo(RealVector& v) {
    return classes[getBestClassifier(v)]->P(v);
}

double AMultiClassObjectEvaluator::Lxo(RealVector& v) {
    return classes[getBestClassifier(v)]->L(v);
}

double AMultiClassObjectEvaluator::Po() {
    // Depends only on the number of models, e.g. 4 models give 0.25 whatever was learned.
    return 1.0 / nClasses;
}

void AMultiClassObjectEvaluator::output() {
    std::printf("AMultiClassObjectEvaluator\n");
}

void AMultiClassObjectEvaluator::output(FILE* stream) {
    std::fprintf(stream, "AMultiClassObjectEvaluator classes= %d, featureDim= %d\n", nClasses,
                 getFeatureSize());
    for (int i = 0; i < nClasses; ++i) {
        classes[i]->output(stream);
    }
}

SMultiClassObjectEvaluator::SMultiClassObjectEvaluator(int k) : AMultiClassObjectEvaluator(k, 1) {
    for (int i = 0; i < k; ++i) {
        // Capacity is k, so these k models fill the evaluator and any later add is ignored.
        add(new MonoKMean());
    }
}

SMultiClassObjectEvaluator::~SMultiClassObjectEvaluator() = default;

void SMultiClassObjectEvaluator::output() {
    std::printf("SMultiClassObjectEvaluator\n");
}

MMultiClassObjectEvaluator::MMultiClassObjectEvaluator(int k, int n)
    : AMultiClassObjectEvaluator(k, n) {
    for (int i = 0; i < k; ++i) {
        add(new MultiKMean(n));
    }
}

MMultiClassObjectEvaluator::~MMultiClassObjectEvaluator() = default;

void MMultiClassObjectEvaluator::output() {
    std::printf("MMultiClassObjectEvaluator\n");
}
