// Vectors: storage layout (base and start pointers), statistics, sub-vectors, arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "inpaint/model/numerics/FMathOperations.h"
#include "inpaint/model/numerics/Float4Vector.h"
#include "inpaint/model/numerics/RMathOperations.h"

namespace {

// Sends output() to a memory stream and returns the text. buf and len hold the final text only
// after fclose, so the copy into the string has to come after it; the buffer is freed once it is
// copied.
template <class V>
std::string printed(const V& v) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    v.output(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

// Builds a RealVector of the list's length and fills it through data, the zero-based view.
RealVector realOf(const std::vector<double>& xs) {
    RealVector v(static_cast<int>(xs.size()));
    for (size_t i = 0; i < xs.size(); ++i) {
        v.data[i] = xs[i];
    }
    return v;
}

// True when the address is a multiple of 16.
bool aligned16(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 16 == 0;
}

}  // namespace

// Checks that base sits one element before data: base[2] is data[1], so positions through base
// count from 1.
TEST(RealVector, ElementsCountFromOneThroughBase) {
    RealVector v(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0.0, v.data[i]);
    }
    v.base[2] = 7.0;
    EXPECT_EQ(7.0, v.data[1]);
    EXPECT_EQ(v.base + 1, v.data);
}

// With no elements, the sums and norm are 0 but sigma is NaN.
TEST(RealVector, EmptyVectorStatistics) {
    RealVector v(0);
    EXPECT_EQ(0.0, v.sum());
    EXPECT_EQ(0.0, v.vT_v());
    EXPECT_EQ(0.0, v.norme2());
    EXPECT_TRUE(std::isnan(v.sigma()));
    EXPECT_EQ("v(0): []\n", printed(v));
}

// Expected sigma is the population deviation: the mean is 2 and the squared deviations 1, 0, 1 add
// to 2, so sqrt(2 / 3) = 0.8165. log takes the base: log10(100) = 2.
TEST(RealVector, StatisticsAndOutputOfOneTwoThree) {
    RealVector v = realOf({1, 2, 3});
    EXPECT_EQ("v(3): [  1.000   2.000   3.000 ]\n", printed(v));
    EXPECT_EQ("vT(3): [  1.000   2.000   3.000 ]\n", printed(v.t()));
    EXPECT_NEAR(0.8165, v.sigma(), 5e-5);
    EXPECT_DOUBLE_EQ(std::sqrt(14.0), v.norme2());
    EXPECT_EQ(6.0, v.sum());
    RealVector hundred(1, 100.0);
    EXPECT_NEAR(2.0, hundred.log(10.0).data[0], 1e-15);
    EXPECT_EQ(1.0, realOf({2, 1, 1}).minimum());
    EXPECT_EQ(5.0, realOf({5}).maximum());
}

// sub(from, step, to) takes inclusive positions counted from 1. For example, (2, 2, 6) visits
// positions 2, 4 and 6, giving values 2, 4 and 6. The caller deletes the returned vector.
TEST(RealVector, SubVectorsFollowPositionsCountedFromOne) {
    RealVector v = realOf({1, 2, 3, 4, 5, 6, 7});
    struct Case {
        int from, step, to;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {2, 2, 6, {2, 4, 6}}, {6, -2, 2, {6, 4, 2}}, {4, 1, 4, {4}}, {1, 3, 7, {1, 4, 7}}};
    for (const Case& c : cases) {
        RealVector* s = v.sub(c.from, c.step, c.to);
        ASSERT_EQ(static_cast<int>(c.expected.size()), s->n);
        for (int i = 0; i < s->n; ++i) {
            EXPECT_EQ(c.expected[i], s->data[i]) << c.from << "," << c.step << "," << c.to;
        }
        delete s;
    }
}

// Mismatched sizes do nothing. A 3-by-4 product returns 0, and load from a vector of another
// length leaves the target's size and values as they were.
TEST(RealVector, SizeMismatchesChangeNothing) {
    RealVectorT r(3, 1.0);
    RealVector c(4, 1.0);
    EXPECT_EQ(0.0, r * c);
    RealVector target = realOf({1, 2, 3});
    target.load(&c);
    EXPECT_EQ("v(3): [  1.000   2.000   3.000 ]\n", printed(target));
    RealVector same = realOf({1, 2});
    same.load(&target);  // other size: unchanged
    EXPECT_EQ(2, same.n);
}

// Assignment copies the elements, so changing a afterwards leaves b alone. Self-assignment keeps
// the same storage pointer and the same values.
TEST(RealVector, AssignmentIsDeepAndSelfAssignmentKeepsStorage) {
    RealVector a = realOf({1, 2, 3});
    RealVector b(1);
    b = a;
    a.data[0] = 9.0;
    EXPECT_EQ(3, b.n);
    EXPECT_EQ(1.0, b.data[0]);
    double* storage = a.data;
    a = a;
    EXPECT_EQ(storage, a.data);
    EXPECT_EQ(9.0, a.data[0]);
}

// The dot product is 3 + 10 + 32 = 45, and w / 2 must equal w * 0.5 exactly.
TEST(RealVector, ArithmeticMatchesElementwiseComputation) {
    RealVector u = realOf({1, 2, 4});
    RealVector w = realOf({3, 5, 8});
    EXPECT_EQ(1.0 * 3 + 2.0 * 5 + 4.0 * 8, u.t() * w);
    RealVector s = (u + w) - 1.0;
    RealVector d = 2.0 - u;
    RealVector q = w / 2.0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(u.data[i] + w.data[i] - 1.0, s.data[i]);
        EXPECT_EQ(2.0 - u.data[i], d.data[i]);
        EXPECT_EQ(w.data[i] * 0.5, q.data[i]);
    }
    u /= w;
    // Elementwise division: u[2] = 4 / 8 = 0.5.
    EXPECT_EQ((1.0 / 8.0) * 4.0, u.data[2]);
}

TEST(FloatVector, SinglePrecisionTwinBehavesAlike) {
    FloatVector v(3);
    for (int i = 0; i < 3; ++i) {
        v.data[i] = static_cast<float>(i + 1);
    }
    EXPECT_EQ("v(3): [  1.000   2.000   3.000 ]\n", printed(v));
    EXPECT_EQ("vT(3): [  1.000   2.000   3.000 ]\n", printed(v.t()));
    EXPECT_NEAR(0.8165f, v.sigma(), 1e-4f);
    // 1 + 4 + 9 = 14. The next line gives 2 * 3 + 1 = 7 for the third element.
    EXPECT_EQ(14.0f, v.t() * v);
    FloatVector p = 2.0f * v + 1.0f;
    EXPECT_EQ(7.0f, p.data[2]);
}

TEST(Float4Vector, LanesInterleavedOnSixteenByteBoundaries) {
    // Two elements of four lanes each: count is 8 floats, and start is one element (4 floats)
    // before data, both 16-byte aligned.
    Float4Vector v(2);
    EXPECT_EQ(8, v.count);
    EXPECT_TRUE(aligned16(v.data));
    EXPECT_TRUE(aligned16(v.start));
    EXPECT_EQ(v.data - 4, v.start);
    for (int i = 0; i < 8; ++i) {
        v.data[i] = static_cast<float>(i);
    }
    // Lane k of element e is data[4 * e + k]. Lane 1 holds 1 and 5, summing to 6, and lane 3 holds
    // 3 and 7.
    EXPECT_EQ(1.0f + 5.0f, v.sum(1));
    EXPECT_EQ(3.0f, v.minimum(3));
    EXPECT_EQ(7.0f, v.maximum(3));
    // Elements -1 and n are inside the storage (written here; the sanitizer build checks).
    v.start[0] = 1.0f;
    // data[8] to data[11] are element n, one past the last.
    v.data[8] = 1.0f;
    v.data[11] = 1.0f;
    Float4Vector zeros(2);
    EXPECT_EQ("v4(2): [(  0.000,  0.000,  0.000,  0.000) (  0.000,  0.000,  0.000,  0.000) ]\n",
              printed(zeros));
    Float4Vector hundred(1, 100.0f);
    EXPECT_NEAR(2.0f, hundred.log(10.0f).data[2], 1e-6f);
}

TEST(Vectors, MinimumAndMaximumOfAnEmptyVectorAreNaN) {
    RealVector r(0);
    FloatVector f(0);
    Float4Vector f4(0);
    EXPECT_TRUE(std::isnan(r.minimum()));
    EXPECT_TRUE(std::isnan(r.maximum()));
    EXPECT_TRUE(std::isnan(f.minimum()));
    EXPECT_TRUE(std::isnan(f.maximum()));
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(std::isnan(f4.minimum(lane)));
        EXPECT_TRUE(std::isnan(f4.maximum(lane)));
    }
}

namespace {

// Sub-vector positions visited, or none for the malformed requests; run under the sanitizer
// build, a read outside the storage fails the test.
template <class V>
void checkSubTable() {
    V v(7);
    for (int i = 0; i < 7; ++i) {
        // decltype(v.data[0] + 0) is the element type (double or float), so each value is stored
        // in that type.
        v.data[i] = static_cast<decltype(v.data[0] + 0)>(i + 1);
    }
    struct Case {
        int from, step, to;
        std::vector<int> positions;
        const char* what;
    };
    // Malformed requests (step 0, a step leading away from to, a position outside 1..7) are
    // expected to give a non-null vector with n 0.
    const Case cases[] = {
        {2, 2, 6, {2, 4, 6}, "forward"},
        {6, -2, 2, {6, 4, 2}, "backward"},
        {4, 1, 4, {4}, "one position"},
        {4, -1, 4, {4}, "one position, step back"},
        {1, 3, 7, {1, 4, 7}, "to the last position"},
        {1, 0, 7, {}, "step 0"},
        {4, 0, 4, {}, "step 0, same position"},
        {2, -1, 6, {}, "step away from `to`"},
        {6, 1, 2, {}, "step away from `to`"},
        {0, 1, 3, {}, "before the first position"},
        {5, 1, 8, {}, "past the last position"},
    };
    for (const Case& c : cases) {
        V* s = v.sub(c.from, c.step, c.to);
        ASSERT_NE(nullptr, s);
        ASSERT_EQ(static_cast<int>(c.positions.size()), s->n) << c.what;
        for (int i = 0; i < s->n; ++i) {
            // Values are 1..7 at positions 1..7, so base[p] is the element at position p.
            EXPECT_EQ(v.base[c.positions[i]], s->data[i]);
        }
        delete s;
    }
}

}  // namespace

// The same table runs for the double and float vectors and for their transposed forms.
TEST(Vectors, SubVectorTableIncludingMalformedSteps) {
    checkSubTable<RealVector>();
    checkSubTable<FloatVector>();
    checkSubTable<RealVectorT>();
    checkSubTable<FloatVectorT>();
}
