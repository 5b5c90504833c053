// Object evaluators and the independent Bayes classifier: chunked first cycle, k-means cycles,
// ties, posteriors, ratios and object names.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "inpaint/model/classifiers/IndependentBayesClassifier.h"
#include "inpaint/model/classifiers/KMeanClassifiers.h"
#include "inpaint/model/tests/support/CaptureStream.h"

namespace {

// This builds a one-feature table for the given object, sized to the values. Each value goes into
// rows[0] at the current count, and increment() then advances the count.
DataSample* greySamples(int object, const std::vector<double>& values) {
    auto* s = new DataSample(object, static_cast<int>(values.size()), 1);
    for (double v : values) {
        s->rows[0][s->count] = v;
        s->increment();
    }
    return s;
}

// The SMultiClassObjectEvaluator models used in these tests are read back as MonoKMean through
// this cast.
MonoKMean* mono(AMultiClassObjectEvaluator& e, int i) {
    return static_cast<MonoKMean*>(e.classes[i]);
}

// initializeClasses gives each model a chunk of samples / models samples and drops the rest. With
// 10 samples, model 0 gets 0..2 (sum 3), model 1 gets 3..5 (sum 12) and model 2 gets 6..8 (sum
// 21). With 2 samples the chunk size is 0, so every model stays empty with mean 0. The expected
// means show the divisor as count + 0.0001.
TEST(ObjectEvaluator, FirstCycleSplitsTheTableIntoChunks) {
    struct Case {
        int samples;
        std::vector<int> counts;
        std::vector<double> means;  // sums of the chunks over 3.0001, or 0 when empty
    };
    const Case cases[] = {
        {10, {3, 3, 3}, {3 / 3.0001, 12 / 3.0001, 21 / 3.0001}},  // sample 9 left out
        {2, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        SMultiClassObjectEvaluator e(3);
        std::vector<double> values;
        for (int j = 0; j < k.samples; ++j) {
            values.push_back(j);
        }
        std::unique_ptr<DataSample> s(greySamples(0, values));
        e.initializeClasses(s.get());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(mono(e, i)->numberOfCounts(), k.counts[i]) << k.samples << " model " << i;
            EXPECT_DOUBLE_EQ(mono(e, i)->mean, k.means[i]) << k.samples << " model " << i;
        }
    }
}

TEST(ObjectEvaluator, KMeansCycleSendsEachSampleToItsBestModel) {
    SMultiClassObjectEvaluator e(2);
    std::unique_ptr<DataSample> s(greySamples(0, {10, 200, 12, 198, 11, 202}));
    // The chunks {10, 200, 12} and {198, 11, 202} each mix the dark and bright values.
    e.initializeClasses(s.get());  // chunks mix both groups
    // Each start/learn/end cycle moves every sample to its best model. The result settles on {10,
    // 12, 11} with sum 33 and {200, 198, 202} with sum 600, and each model holds 3 of the 6
    // samples, so Po is 0.5.
    for (int cycle = 0; cycle < 4; ++cycle) {
        e.start();
        e.learn(s.get());
        e.end();
    }
    const double lo = std::min(mono(e, 0)->mean, mono(e, 1)->mean);
    const double hi = std::max(mono(e, 0)->mean, mono(e, 1)->mean);
    EXPECT_NEAR(lo, 33 / 3.0001, 1e-9);
    EXPECT_NEAR(hi, 600 / 3.0001, 1e-9);
    EXPECT_DOUBLE_EQ(e.Po(), 0.5);
}

// When likelihoods tie, the model with the higher index wins. With three identical models model 2
// is chosen; once model 2 is moved to mean 50, models 0 and 1 still tie and model 1 is chosen.
TEST(ObjectEvaluator, EqualLikelihoodsGoToTheHigherModel) {
    SMultiClassObjectEvaluator e(3);
    for (int i = 0; i < 3; ++i) {
        mono(e, i)->mean = 5.0;
        mono(e, i)->sigma = 1.0;
    }
    EXPECT_EQ(e.getBestClassifier(4.0), 2);
    mono(e, 2)->mean = 50.0;
    EXPECT_EQ(e.getBestClassifier(4.0), 1);
}

// learn(DataSample*) skips this two-feature table, so the count stays 0. learn(RealVector) adds
// the vector directly.
TEST(ObjectEvaluator, OnlyOneAndThreeFeatureTablesAreRead) {
    MMultiClassObjectEvaluator e(1, 2);
    DataSample s(0, 4, 2);
    for (int j = 0; j < 4; ++j) {
        s.rows[0][j] = j;
        s.rows[1][j] = j;
        s.increment();
    }
    auto* model = static_cast<MultiKMean*>(e.classes[0]);
    e.start();
    e.learn(&s);
    EXPECT_EQ(model->numberOfCounts(), 0);
    RealVector v(2, 3.0);
    e.learn(v);
    EXPECT_EQ(model->numberOfCounts(), 1);
}

// An object whose every value has the same given likelihood.
class FixedObject : public AMultiClassObjectEvaluator {
  public:
    // The likelihood p is the same for every x and the prior is 1, so posteriors depend only on
    // the p values.
    explicit FixedObject(double p) : AMultiClassObjectEvaluator(1, 1), p(p) {}
    double Pxo(double) override { return p; }
    double Lxo(double) override { return std::log(p); }
    double Po() override { return 1.0; }
    double p;
};

// The likelihoods 0.2, 0.5 and 0.3 sum to PX = 1.0, and object 1 has posterior 0.5 / 1.0 = 0.5.
TEST(BayesClassifier, MostProbableObjectAndItsPosterior) {
    IndependentBayesClassifier c(3, 1);
    for (double p : {0.2, 0.5, 0.3}) {
        c.add(new FixedObject(p));
    }
    FixedObject extra(0.9);
    // extra lives on the stack, so the classifier must neither keep it nor delete it.
    c.add(&extra);  // beyond the capacity: ignored, still the caller's
    ASSERT_EQ(c.numberOfObjects(), 3);
    EXPECT_EQ(c.objectName(7.0), 1);
    EXPECT_NEAR(c.PO_X(7.0), 0.5, 1e-12);
    EXPECT_NEAR(c.PX(7.0), 1.0, 1e-12);
    IndependentBayesClassifier equal(3, 1);
    for (int i = 0; i < 3; ++i) {
        equal.add(new FixedObject(0.25));
    }
    // Equal posteriors resolve to object 0, the lowest index. The evaluator above resolves ties
    // the other way, towards the highest model.
    EXPECT_EQ(equal.objectName(7.0), 0);
}

// Two objects trained on dark and bright grey values.
class TwoObjects : public ::testing::Test {
  protected:
    // Object 0 gets two models and object 1 gets one. initializeClasses also sees a table labelled
    // object 2, which has no matching object. Each object then learns its own table plus the stray
    // table, and the later test checks that object 1 still counts only its own 4 samples.
    void SetUp() override {
        c.add(new SMultiClassObjectEvaluator(2));
        c.add(new SMultiClassObjectEvaluator(1));
        std::unique_ptr<DataSample> dark(greySamples(0, {10, 20, 30, 40, 50, 60}));
        std::unique_ptr<DataSample> bright(greySamples(1, {180, 200, 220, 190}));
        std::unique_ptr<DataSample> stray(greySamples(2, {1000}));
        for (DataSample* s : {dark.get(), bright.get(), stray.get()}) {
            c.initializeClasses(s);
        }
        for (int o = 0; o < 2; ++o) {
            c.start(o);
            c.learn(o == 0 ? dark.get() : bright.get());
            c.learn(stray.get());
            c.end(o);
        }
    }
    IndependentBayesClassifier c{2, 1};
};

TEST_F(TwoObjects, PosteriorsSumToOneAndRatiosAgree) {
    for (double v : {0.0, 35.0, 100.0, 120.0, 140.0, 205.0}) {
        EXPECT_NEAR(c.PO_X(0, v) + c.PO_X(1, v), 1.0, 1e-12) << v;
        EXPECT_NEAR(c.LO_Xratio(0, 1, v), std::log(c.PO_Xratio(0, 1, v)), 1e-9) << v;
        // objectName prefers object 0 when the two posteriors are equal, which matches the >=
        // here.
        EXPECT_EQ(c.objectName(v), c.PO_X(0, v) >= c.PO_X(1, v) ? 0 : 1) << v;
    }
    EXPECT_EQ(c.objectName(25.0), 0);
    EXPECT_EQ(c.objectName(210.0), 1);
    EXPECT_DOUBLE_EQ(c.PO(0), 0.5);
    EXPECT_DOUBLE_EQ(c.PO(1), 1.0);
}

TEST_F(TwoObjects, StrayTableChangesNothingAndReportsList) {
    EXPECT_EQ(mono(*c.get(1), 0)->numberOfCounts(), 4);
    // rfind(prefix, 0) == 0 checks that the text starts with the header and the opening of object
    // 0's block.
    const std::string text = captureStream([&](FILE* f) { c.output(f); });
    EXPECT_EQ(text.rfind("nObject= 2, nfeature=1\nObject 0\n"
                         "AMultiClassObjectEvaluator classes= 2, featureDim= 1\n"
                         "A Separate Feature Classifier(1), counts= ",
                         0),
              0u);
    EXPECT_NE(text.find("Object 1\nAMultiClassObjectEvaluator classes= 1, featureDim= 1\n"),
              std::string::npos);
    // The argument-less output() prints only the class name: the classifier's name without a
    // newline, and each evaluator's name followed by one.
    testing::internal::CaptureStdout();
    c.output();
    c.get(0)->output();
    MMultiClassObjectEvaluator(1, 3).output();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "IndependentBayesClassifierSMultiClassObjectEvaluator\nMMultiClassObjectEvaluator\n");
}

// rows[f][j] is feature f of sample j, and each object's three-row table is learned through its
// own start/learn/end cycle.
TEST(BayesClassifier, ColourObjectsFromThreeFeatureTables) {
    BiPartitionBayesClassifier c(3);
    c.add(new MMultiClassObjectEvaluator(1, 3));
    c.add(new MMultiClassObjectEvaluator(1, 3));
    const double reds[][3] = {{250, 10, 5}, {240, 20, 15}, {230, 5, 25}};
    const double greys[][3] = {{120, 118, 125}, {100, 104, 98}, {140, 135, 138}};
    for (int o = 0; o < 2; ++o) {
        DataSample s(o, 3, 3);
        for (int j = 0; j < 3; ++j) {
            for (int f = 0; f < 3; ++f) {
                s.rows[f][j] = (o == 0 ? reds : greys)[j][f];
            }
            s.increment();
        }
        c.initializeClasses(&s);
        c.start(o);  // refreshes the normalisation from the learned deviations
        c.learn(&s);
        c.end(o);
    }
    RealVector v(3);
    v.data[0] = 245;
    v.data[1] = 12;
    v.data[2] = 10;
    // The vector close to the red samples goes to object 0, and the one close to the greys goes to
    // object 1.
    EXPECT_EQ(c.objectName(v), 0);
    v.data[0] = 122;
    v.data[1] = 120;
    v.data[2] = 119;
    EXPECT_EQ(c.objectName(v), 1);
    EXPECT_NEAR(c.PO_X(0, v) + c.PO_X(1, v), 1.0, 1e-12);
}

}  // namespace
