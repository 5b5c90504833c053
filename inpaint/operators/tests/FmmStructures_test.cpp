// Fast-marching grid, candidate heap and neighbour set.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/CandidateHeapList.h"
#include "inpaint/operators/fmm/DomainOfAction.h"
#include "inpaint/operators/fmm/NeigbourSet.h"

namespace {

// FMM_NO_VALUE as a float, so it compares exactly with a node's float T.
constexpr float kNoValue = static_cast<float>(FMM_NO_VALUE);

// Checks both heap rules at every slot: each node's heapIndex names its slot, and no parent has a
// larger T than its child.
void expectHeapValid(const CandidateHeapList& h) {
    for (int i = 0; i < h.count; ++i) {
        ASSERT_EQ(i, h.entries[i]->heapIndex);
        if (i > 0) {
            ASSERT_LE(h.entries[(i - 1) / 2]->T, h.entries[i]->T);
        }
    }
}

}  // namespace

TEST(CandidateHeapList, EqualKeysKeepInsertionOrderAndSinkWhenMoved) {
    Psi2DValue a(1, 0, 1.0f);
    Psi2DValue b(2, 0, 1.0f);
    Psi2DValue c(3, 0, 1.0f);
    CandidateHeapList h(8);
    h.insertData(&a);
    h.insertData(&b);
    h.insertData(&c);
    // Equal keys never rise past earlier ones, so three inserts of T 1 stay in slot order a, b, c.
    EXPECT_EQ(&a, h.entries[0]);
    EXPECT_EQ(&b, h.entries[1]);
    EXPECT_EQ(&c, h.entries[2]);
    // c moves to the root and, being equal to its only child b, sinks below it.
    h.removeFirstValue();
    ASSERT_EQ(2, h.count);
    EXPECT_EQ(&b, h.entries[0]);
    EXPECT_EQ(&c, h.entries[1]);
    EXPECT_EQ(0, a.heapIndex);  // the removed node keeps its index
}

TEST(CandidateHeapList, RemovesInKeyOrder) {
    Psi2DValue n3(0, 0, 3.0f);
    Psi2DValue n1(0, 0, 1.0f);
    Psi2DValue n2(0, 0, 2.0f);
    // The capacity is exactly the number of nodes inserted.
    CandidateHeapList h(3);
    h.removeFirstValue();  // empty: nothing
    EXPECT_EQ(nullptr, h.first());
    // Inserted out of order. The coordinates are all 0 and play no part in the order.
    h.insertData(&n3);
    h.insertData(&n1);
    h.insertData(&n2);
    EXPECT_EQ(&n1, h.first());
    h.removeFirstValue();
    EXPECT_EQ(&n2, h.first());
    h.removeFirstValue();
    EXPECT_EQ(&n3, h.first());
}

TEST(CandidateHeapList, RandomInsertsUpdatesAndRemovalsKeepTheInvariant) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> key(0.0f, 100.0f);
    // Five hundred default nodes get random keys and all go in, filling the capacity.
    std::vector<Psi2DValue> nodes(500);
    CandidateHeapList h(500);
    std::vector<Psi2DValue*> inHeap;
    for (auto& n : nodes) {
        n.T = key(rng);
        h.insertData(&n);
        inHeap.push_back(&n);
    }
    expectHeapValid(h);
    for (int i = 0; i < 300; ++i) {
        Psi2DValue* p = inHeap[rng() % inHeap.size()];
        p->T = key(rng);  // raised or lowered
        // updateData must restore the order after a key is raised or lowered.
        h.updateData(p);
        expectHeapValid(h);
    }
    float last = -1.0f;
    // Draining the heap must yield keys that never decrease.
    while (h.count > 0) {
        ASSERT_GE(h.first()->T, last);
        last = h.first()->T;
        h.removeFirstValue();
        expectHeapValid(h);
    }
}

TEST(NeigbourSet, HoldsAtMostFourAndWritesItsCount) {
    NeigbourSet s;
    Psi2DValue n;
    // The fifth add finds the set full and leaves the count at 4.
    for (int i = 0; i < 5; ++i) {
        s.add(&n);
    }
    EXPECT_EQ(4, s.count);
    char* buf = nullptr;
    size_t len = 0;
    // open_memstream collects what write prints into buf, which is released with free after
    // fclose.
    FILE* f = open_memstream(&buf, &len);
    s.write(f);
    std::fclose(f);
    EXPECT_EQ("NeigbourSet(4)\n\n", std::string(buf, len));
    std::free(buf);
}

TEST(DomainOfAction, MaskWithOneCentrePixel) {
    ByteImage mask(5, 5);
    mask.setGrey(2, 2, 255);
    DomainOfAction d(&mask);
    EXPECT_EQ(1, d.cellCount);
    EXPECT_EQ(CELL_TRIAL, d.state(2, 2));
    EXPECT_EQ(1.0f, d.node(2, 2)->T);
    const int ring[4][2] = {{1, 2}, {3, 2}, {2, 1}, {2, 3}};
    for (const auto& r : ring) {
        EXPECT_EQ(CELL_ALIVE, d.state(r[0], r[1]));
        EXPECT_EQ(0.0f, d.node(r[0], r[1])->T);
    }
    // Diagonal pixels are neither cell nor ring and hold no node.
    EXPECT_EQ(CELL_OUTSIDE, d.state(1, 1));
    EXPECT_EQ(nullptr, d.node(1, 1));
    // One cell plus its four ring pixels.
    EXPECT_EQ(5, d.nodeCount());
    ASSERT_EQ(1u, d.startCandidates().size());
}

TEST(DomainOfAction, FullMaskHasNoCandidates) {
    ByteImage mask(6, 5, static_cast<unsigned char>(255));
    DomainOfAction d(&mask);
    // Every mask pixel is 255. Only the 4 x 3 interior pixels are cells, and since none of their
    // neighbours is background, all of them are far.
    EXPECT_EQ(12, d.cellCount);
    for (int x = 1; x <= 4; ++x) {
        for (int y = 1; y <= 3; ++y) {
            EXPECT_EQ(CELL_FAR, d.state(x, y));
            EXPECT_EQ(kNoValue, d.node(x, y)->T);
        }
    }
    EXPECT_EQ(CELL_OUTSIDE, d.state(0, 0));
    // No cell touches background, so there is no candidate.
    EXPECT_TRUE(d.startCandidates().empty());
}

TEST(DomainOfAction, BorderMaskPixelsAreCellsOnlyWhenAsked) {
    // Mask pixels (0, 2) on the border and (1, 2) inside.
    ByteImage mask(5, 5);
    mask.setGrey(0, 2, 255);
    mask.setGrey(1, 2, 255);
    DomainOfAction interior(&mask);
    EXPECT_EQ(1, interior.cellCount);
    EXPECT_EQ(CELL_TRIAL, interior.state(1, 2));  // (2, 2) is 0
    EXPECT_EQ(CELL_ALIVE, interior.state(0, 2));  // the border mask pixel joins the ring
    DomainOfAction whole(&mask, true);
    EXPECT_EQ(2, whole.cellCount);
    EXPECT_EQ(CELL_TRIAL, whole.state(0, 2));  // (0, 1) is 0
    EXPECT_EQ(CELL_TRIAL, whole.state(1, 2));
    EXPECT_EQ(CELL_ALIVE, whole.state(0, 1));
}

TEST(DomainOfAction, CandidatesAreOrderedByColumnThenRow) {
    ByteImage mask(8, 8);
    // Five isolated pixels listed out of order; each touches background and becomes a candidate.
    const int cells[][2] = {{5, 1}, {2, 3}, {5, 4}, {2, 6}, {3, 1}};
    for (const auto& c : cells) {
        mask.setGrey(c[0], c[1], 9);
    }
    DomainOfAction d(&mask);
    std::vector<std::pair<int, int>> order;
    for (const Psi2DValue* p : d.startCandidates()) {
        order.emplace_back(p->x, p->y);
    }
    // Sorted by x, then by y within a column.
    const std::vector<std::pair<int, int>> expected = {{2, 3}, {2, 6}, {3, 1}, {5, 1}, {5, 4}};
    EXPECT_EQ(expected, order);
}

TEST(DomainOfAction, PointListAndSeedForms) {
    const int xs[] = {2, 3, 4, 3, 3};
    const int ys[] = {3, 3, 3, 2, 4};  // a plus sign centred on (3, 3)
    DomainOfAction list(7, 7, 5, xs, ys);
    EXPECT_EQ(5, list.cellCount);
    EXPECT_EQ(CELL_TRIAL, list.state(3, 3));
    EXPECT_EQ(kNoValue, list.node(3, 3)->T);  // all four neighbours listed
    // (2, 3) has the unlisted (1, 3) beside it, so it gets T 1.
    EXPECT_EQ(1.0f, list.node(2, 3)->T);
    EXPECT_EQ(CELL_ALIVE, list.state(1, 3));
    // (2, 2) is unlisted and borders listed points, so it joins the ring.
    EXPECT_EQ(CELL_ALIVE, list.state(2, 2));
    EXPECT_EQ(0.0f, list.node(2, 2)->T);
    // Every listed point is a start candidate, with or without a value.
    EXPECT_EQ(5u, list.startCandidates().size());

    // In the seed form, pixel (2, 3) of a 6 x 6 frame is the one alive start.
    DomainOfAction seed(6, 6, 2, 3);
    // The cells number 5 * 5 less the seed, while (0, 3) stays outside.
    EXPECT_EQ(5 * 5 - 1, seed.cellCount);
    EXPECT_EQ(CELL_ALIVE, seed.state(2, 3));
    EXPECT_EQ(0.0f, seed.node(2, 3)->T);
    EXPECT_EQ(CELL_TRIAL, seed.state(3, 3));
    EXPECT_EQ(1.0f, seed.node(1, 3)->T);
    EXPECT_EQ(CELL_FAR, seed.state(4, 4));
    EXPECT_EQ(CELL_OUTSIDE, seed.state(0, 3));
    // The seed's four edge neighbours are the candidates.
    EXPECT_EQ(4u, seed.startCandidates().size());
}

TEST(DomainOfAction, ArraysReadRowWiseNodesAndColumnWiseStates) {
    DomainOfAction d(7, 5, 3, 2);  // wider than high, so the two orders differ
    for (int x = 0; x < d.width; ++x) {
        for (int y = 0; y < d.height; ++y) {
            // Nodes are stored row by row (y * width + x) and states column by column (x * height
            // + y); columns(x) points at column x of the state array.
            EXPECT_EQ(d.node(x, y), d.nodes(y * d.width + x)) << x << "," << y;
            EXPECT_EQ(d.state(x, y), d.states(x * d.height + y)) << x << "," << y;
            EXPECT_EQ(d.state(x, y), d.columns(x)[y]) << x << "," << y;
        }
    }
    // The seed (3, 2) is alive with T 0 at node index 2 * 7 + 3 = 17. Its right neighbour (4, 2)
    // is a candidate at state index 4 * 5 + 2 = 22, and the corner has no node.
    EXPECT_EQ(CELL_ALIVE, d.columns(3)[2]);
    EXPECT_EQ(0.0f, d.nodes(2 * 7 + 3)->T);
    EXPECT_EQ(CELL_TRIAL, d.states(4 * 5 + 2));
    EXPECT_EQ(nullptr, d.nodes(0));
}

// A domain hands its grid to the next one cleared: after a march over a frame full of cells,
// a domain of one pixel on a smaller frame sees only its own cell and ring.
TEST(DomainOfAction, ALaterDomainFindsTheGridClean) {
    // Three rounds, so each reuse follows a march over the full 300 x 200 frame.
    for (int round = 0; round < 3; ++round) {
        {
            ByteImage full(300, 200, static_cast<unsigned char>(255));
            DomainOfAction big(&full);
            ASSERT_GT(big.nodeCount(), 0);
            DomainOfAction seeded(120, 90, 60, 45);  // a second grid in use at the same time
            ASSERT_EQ(seeded.state(60, 45), CELL_ALIVE);
        }
        ByteImage mask(100, 80);
        // getData is row-major, so byte 40 * 100 + 50 is pixel (50, 40).
        mask.getData()[40 * 100 + 50] = 255;
        DomainOfAction small(&mask);
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 100; ++x) {
                const int distance = std::abs(x - 50) + std::abs(y - 40);
                // Manhattan distance 0 is the candidate and 1 is the ring; every other pixel must
                // be outside with no node.
                const int expected = distance == 0   ? CELL_TRIAL
                                     : distance == 1 ? CELL_ALIVE
                                                     : CELL_OUTSIDE;
                ASSERT_EQ(small.state(x, y), expected) << x << ", " << y << " round " << round;
                ASSERT_EQ(small.node(x, y) != nullptr, distance <= 1) << x << ", " << y;
            }
        }
    }
}

// A grid whose cell words cannot be counted in memory is refused before anything is written,
// also when an earlier domain has left a grid for reuse.
TEST(DomainOfAction, AGridTooLargeToHoldIsRefused) {
    { DomainOfAction earlier(40, 30, 20, 15); }
    // INT_MAX - 2 is the largest coordinate with a neighbour on each side inside an INT_MAX-wide
    // frame, so the listed point itself is interior.
    const int corner = INT_MAX - 2;
    EXPECT_THROW(DomainOfAction(INT_MAX, INT_MAX, 1, &corner, &corner), std::bad_alloc);
}
