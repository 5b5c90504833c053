/*
 * Combines one owned evaluator per object index into a naive-Bayes classifier. Each evaluator
 * supplies a prior (Po), a likelihood (Pxo) and a log-likelihood (Lxo), and the classifier sums,
 * compares and takes ratios of these across objects. Training runs per object as start(o),
 * learn(o, ...), end(o). A DataSample is instead routed by its object field to that object's
 * evaluator. Posteriors and the most probable object are computed fresh on each call from the
 * evaluators' current state; nothing is cached between calls.
 */
#include "inpaint/model/classifiers/IndependentBayesClassifier.h"

#include <cmath>

IndependentBayesClassifier::IndependentBayesClassifier(int capacity, int features)
    : nFeatures(features),
      maxObjects(capacity),
      objects(std::make_unique<AMultiClassObjectEvaluator*[]>(capacity > 0 ? capacity : 0)) {}

// Slots past nObjects are null, since make_unique value-initialises the pointer array, so deleting
// all maxObjects slots only frees added evaluators.
IndependentBayesClassifier::~IndependentBayesClassifier() {
    for (int o = 0; o < maxObjects; ++o) {
        delete objects[o];
    }
    objects.reset();
    nObjects = 0;
    maxObjects = 0;
}

void IndependentBayesClassifier::add(AMultiClassObjectEvaluator* evaluator) {
    // Objects get consecutive indices in the order they are added; those indices are the o of
    // every other method.
    if (nObjects < maxObjects) {
        objects[nObjects++] = evaluator;
    }
}

AMultiClassObjectEvaluator* IndependentBayesClassifier::get(int o) {
    return objects[o];
}

int IndependentBayesClassifier::numberOfObjects() {
    return nObjects;
}

int IndependentBayesClassifier::maxSize() {
    return maxObjects;
}

bool IndependentBayesClassifier::known(const DataSample* sample) const {
    // Rejects negative indices and indices of slots not yet filled, so DataSample learning and
    // initialisation silently skip unknown objects.
    return sample->object >= 0 && sample->object < nObjects;
}

void IndependentBayesClassifier::initializeClasses(DataSample* sample) {
    if (known(sample)) {
        objects[sample->object]->initializeClasses(sample);
    }
}

void IndependentBayesClassifier::start(int o) {
    objects[o]->start();
}

void IndependentBayesClassifier::learn(DataSample* sample) {
    if (known(sample)) {
        objects[sample->object]->learn(sample);
    }
}

void IndependentBayesClassifier::learn(int o, double v) {
    objects[o]->learn(v);
}

void IndependentBayesClassifier::learn(int o, RealVector& v) {
    objects[o]->learn(v);
}

void IndependentBayesClassifier::end(int o) {
    objects[o]->end();
}

double IndependentBayesClassifier::PX_O(double v, int o) {
    return objects[o]->Pxo(v);
}

double IndependentBayesClassifier::PX_O(RealVector& v, int o) {
    return objects[o]->Pxo(v);
}

double IndependentBayesClassifier::PO(int o) {
    return objects[o]->Po();
}

template <class V>
double IndependentBayesClassifier::px(V& v) {
    // Total probability of v: the sum over objects of prior times likelihood.
    double s = 0.0;
    for (int o = 0; o < nObjects; ++o) {
        s += PO(o) * PX_O(v, o);
    }
    return s;
}

double IndependentBayesClassifier::PX(double v) {
    return px(v);
}

double IndependentBayesClassifier::PX(RealVector& v) {
    return px(v);
}

template <class V>
double IndependentBayesClassifier::posterior(int o, V& v) {
    double s = 0.0;
    for (int k = 0; k < nObjects; ++k) {
        if (k != o) {
            // Each other object adds exp(Lk - Lo) times Pk / Po to s. With two objects of equal
            // prior, Lo = -1 and Lk = -3, s = e^-2 ≈ 0.135 and the posterior is about 0.881. A
            // single object gives s = 0 and posterior 1.
            s += std::exp(LX_O(v, k) - LX_O(v, o)) * (PO(k) / PO(o));
        }
    }
    return 1.0 / (1.0 + s);
}

double IndependentBayesClassifier::PO_X(int o, double v) {
    return posterior(o, v);
}

double IndependentBayesClassifier::PO_X(int o, RealVector& v) {
    return posterior(o, v);
}

template <class V>
int IndependentBayesClassifier::mostProbable(V& v) {
    int best = 0;
    double bestP = PO_X(0, v);
    for (int o = 1; o < nObjects; ++o) {
        const double p = PO_X(o, v);
        // Only a strictly greater posterior replaces the best, so ties keep the lower index. A NaN
        // on either side also takes the slot, so a NaN best is always replaced by the next object.
        if (bestP < p || std::isnan(bestP) || std::isnan(p)) {
            best = o;
            bestP = p;
        }
    }
    return best;
}

int IndependentBayesClassifier::objectName(double v) {
    return mostProbable(v);
}

int IndependentBayesClassifier::objectName(RealVector& v) {
    return mostProbable(v);
}

double IndependentBayesClassifier::PO_X(double v) {
    // Two passes over the objects: one to pick the winner, one to recompute its posterior.
    return PO_X(objectName(v), v);
}

double IndependentBayesClassifier::PO_X(RealVector& v) {
    return PO_X(objectName(v), v);
}

double IndependentBayesClassifier::LX_O(double v, int o) {
    return objects[o]->Lxo(v);
}

double IndependentBayesClassifier::LX_O(RealVector& v, int o) {
    return objects[o]->Lxo(v);
}

template <class V>
double IndependentBayesClassifier::ratio(int o1, int o2, V& v) {
    // Prior times likelihood of o1 divided by the same for o2, e.g. (0.5 × 0.2) / (0.5 × 0.05) =
    // 4.
    return (PO(o1) * PX_O(v, o1)) * (1.0 / (PO(o2) * PX_O(v, o2)));
}

template <class V>
double IndependentBayesClassifier::logRatio(int o1, int o2, V& v) {
    // Log-likelihood difference plus the log-prior difference, so no product of small likelihoods
    // is formed.
    return (LX_O(v, o1) - LX_O(v, o2)) + std::log(PO(o1)) - std::log(PO(o2));
}

double IndependentBayesClassifier::PO_Xratio(int o1, int o2, double v) {
    return ratio(o1, o2, v);
}

double IndependentBayesClassifier::LO_Xratio(int o1, int o2, double v) {
    return logRatio(o1, o2, v);
}

double IndependentBayesClassifier::PO_Xratio(int o1, int o2, RealVector& v) {
    return ratio(o1, o2, v);
}

double IndependentBayesClassifier::LO_Xratio(int o1, int o2, RealVector& v) {
    return logRatio(o1, o2, v);
}

void IndependentBayesClassifier::output(FILE* stream) {
    // Header line first, then each added evaluator's own report in index order.
    std::fprintf(stream, "nObject= %d, nfeature=%d\n", numberOfObjects(), nFeatures);
    for (int o = 0; o < nObjects; ++o) {
        std::fprintf(stream, "Object %d\n", o);
        objects[o]->output(stream);
    }
}

void IndependentBayesClassifier::output() {
    std::printf("IndependentBayesClassifier");
}
