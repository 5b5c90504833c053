// Marches driven by a potential: region growing from an initiator, stops at ruled-out pixels
// and at the terminator, ownership of the potential, and the marches that cannot start.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/PathTrackingFMM.h"
#include "inpaint/model/images/RImage.h"
#include "inpaint/operators/fmm/SimilarPixelFMM.h"

namespace {

// Speed from a function; records what it is told and counts the live potentials.
class FunctionPotential : public ImagePotential {
  public:
    // Each constructor call raises the shared count and each destructor call lowers it, so alive
    // is the number of potentials not yet deleted; the ownership test relies on this.
    explicit FunctionPotential(std::function<double(int, int)> f) : f(std::move(f)) { ++alive; }
    ~FunctionPotential() override { --alive; }
    // setInitiator and setTerminator append a tagged entry ('i' or 't') in call order, so a test
    // can compare the whole sequence with the defaulted operator==.
    void setInitiator(int x, int y) override { told.push_back({'i', x, y}); }
    void setTerminator(int x, int y) override { told.push_back({'t', x, y}); }
    double getPotential(int x, int y) override { return f(x, y); }
    struct Told {
        char what;
        int x, y;
        bool operator==(const Told&) const = default;
    };
    std::function<double(int, int)> f;
    std::vector<Told> told;
    static int alive;
};
int FunctionPotential::alive = 0;

// Exposes the march state.
template <class Base>
class Open : public Base {
  public:
    using Base::Base;
    int stateOf(int x, int y) { return this->domain->state(x, y); }
};

// Counts the iterate calls that return true and records each reported position. After the loop it
// also records the position left by the final, false call, so taken.back() is where the march
// ended.
int march(DistanceFMM& op, std::vector<std::pair<int, int>>* taken = nullptr) {
    int steps = 0;
    int x = 0, y = 0;
    while (op.iterate(&x, &y)) {
        ++steps;
        if (taken != nullptr) {
            taken->push_back({x, y});
        }
    }
    if (taken != nullptr) {
        taken->push_back({x, y});
    }
    return steps;
}

// With a constant speed of 1 from (3,3), the map is 0 at the initiator and grows with distance
// along the row. The farthest interior cell is at least 250. The one-pixel border is never marched
// and keeps the source value 9.
TEST(SimilarPixelFMM, UniformPotentialGivesTheDistanceMap) {
    SimilarPixelFMM op;
    op.setPotential(new FunctionPotential([](int, int) { return 1.0; }));
    op.setInitiator(3, 3);
    ByteImage src(20, 16, 9);
    std::unique_ptr<AnImage> map(op.filter(&src, nullptr));
    EXPECT_EQ(map->getGrey(3, 3), 0);
    EXPECT_GE(map->getGrey(18, 14), 250);  // the farthest interior cell
    EXPECT_LT(map->getGrey(4, 3), map->getGrey(8, 3));
    EXPECT_EQ(map->getGrey(0, 0), 9);  // the border is no cell
}

// Speed is 1 only inside the square 4..8 and 1e12 elsewhere. Every cell inside must come out at
// most 1, and every interior cell outside must come out at least 254.
TEST(SimilarPixelFMM, RuledOutRegionStaysFar) {
    SimilarPixelFMM op;
    op.setPotential(new FunctionPotential(
        [](int x, int y) { return x >= 4 && x <= 8 && y >= 4 && y <= 8 ? 1.0 : 1e12; }));
    op.setInitiator(6, 6);
    ByteImage src(20, 20);
    std::unique_ptr<AnImage> map(op.filter(&src, nullptr));
    for (int x = 1; x <= 18; ++x) {
        for (int y = 1; y <= 18; ++y) {
            const bool inside = x >= 4 && x <= 8 && y >= 4 && y <= 8;
            if (inside) {
                EXPECT_LE(map->getGrey(x, y), 1) << x << "," << y;
            } else {
                EXPECT_GE(map->getGrey(x, y), 254) << x << "," << y;
            }
        }
    }
}

// The right-hand neighbour of the initiator is given speed 1e10. The test expects 11*11-1 = 120
// for the iteration limit of a 12x12 source, a march of at most 3 steps, and that neighbour ending
// CELL_ALIVE.
TEST(SimilarPixelFMM, ARuledOutStartingCandidateEndsTheMarch) {
    Open<SimilarPixelFMM> op;
    op.setPotential(
        new FunctionPotential([](int x, int y) { return x == 6 && y == 5 ? 1e10 : 1.0; }));
    op.setInitiator(5, 5);
    ByteImage src(12, 12);
    op.setData(&src);
    EXPECT_EQ(op.getMaxIterations(), 11 * 11 - 1);
    EXPECT_LE(march(op), 3);
    EXPECT_EQ(op.stateOf(6, 5), CELL_ALIVE);
}

// Two terminators are tried: the initiator's neighbour, limited to 4 steps, and a far cell,
// limited to 1000. Each march must end on its terminator with that cell alive, while the far
// corner (14,12) is never reached.
TEST(PathTrackingFMM, EndsOnItsTerminator) {
    struct Case {
        int tx, ty;
        int maxSteps;
    };
    for (const Case k : {Case{6, 5, 4}, Case{12, 9, 1000}}) {
        Open<PathTrackingFMM> op(k.tx, k.ty);
        op.setPotential(new FunctionPotential([](int, int) { return 1.0; }));
        op.setInitiator(5, 5);
        ByteImage src(16, 14);
        op.setData(&src);
        std::vector<std::pair<int, int>> taken;
        const int steps = march(op, &taken);
        EXPECT_LT(steps, k.maxSteps);
        EXPECT_EQ(taken.back(), std::make_pair(k.tx, k.ty));
        EXPECT_EQ(op.stateOf(k.tx, k.ty), CELL_ALIVE);
        EXPECT_NE(op.stateOf(14, 12), CELL_ALIVE);  // the march stopped before the far corner
    }
}

// Passing the held potential again does not delete it. Passing a different one deletes the old
// one, so alive stays 1. Destroying the operator deletes the current one, so alive is 0 after the
// scope. Initiator and terminator are forwarded to the potential in call order.
TEST(SimilarPixelFMM, PotentialOwnershipAndWhatItIsTold) {
    {
        PathTrackingFMM op(0, 0);
        auto* first = new FunctionPotential([](int, int) { return 1.0; });
        op.setPotential(first);
        op.setPotential(first);  // the same potential again is kept
        EXPECT_EQ(FunctionPotential::alive, 1);
        auto* second = new FunctionPotential([](int, int) { return 2.0; });
        op.setPotential(second);
        EXPECT_EQ(FunctionPotential::alive, 1);
        EXPECT_EQ(op.getPotential(), second);
        EXPECT_EQ(op.getPotential(4, 4), 2.0);
        op.setInitiator(3, 4);
        op.setTerminator(7, 8);
        using T = FunctionPotential::Told;
        EXPECT_EQ(second->told, (std::vector<T>{{'i', 3, 4}, {'t', 7, 8}}));
    }
    EXPECT_EQ(FunctionPotential::alive, 0);
}

// Without a potential, filter returns the source value 42 at (5,6). For each initiator the test
// treats as border or outside, both filter and selectedFilter return the given destination
// unchanged. compute, run with the last one (-3,5), yields -1.0 at (4,4).
TEST(SimilarPixelFMM, NoMarchWithoutPotentialOrWithABorderInitiator) {
    ByteImage src(10, 10, 42);
    SimilarPixelFMM none;
    none.setInitiator(5, 5);
    std::unique_ptr<AnImage> a(none.filter(&src, nullptr));
    EXPECT_EQ(a->getGrey(5, 6), 42);
    SimilarPixelFMM border;
    border.setPotential(new FunctionPotential([](int, int) { return 1.0; }));
    for (auto [x, y] : {std::pair{1, 1}, std::pair{1, 5}, std::pair{5, 8}, std::pair{-3, 5}}) {
        border.setInitiator(x, y);
        ByteImage given(10, 10, 5);
        EXPECT_EQ(border.filter(&src, &given), &given);
        EXPECT_EQ(given.getGrey(4, 4), 5) << x << "," << y;
        EXPECT_EQ(border.selectedFilter(&src, &src, &given), &given);
    }
    border.setData(&src);
    std::unique_ptr<RImage> t(border.compute(nullptr));
    EXPECT_EQ(t->columns[4][4], -1.0);
}

}  // namespace
