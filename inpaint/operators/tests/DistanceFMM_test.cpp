// Fast-marching distance: the first-order update, the step budget, the distance map, the
// sorted area, and the arrival times against an independently computed eikonal solution.
#include "inpaint/operators/fmm/DistanceFMM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RImage.h"

namespace {

// Exposes the grid for the tests that set arrival values by hand.
class OpenDistanceFMM : public DistanceFMM {
  public:
    using DistanceFMM::domain;
};

std::unique_ptr<ByteImage> maskOf(int w, int h, const std::vector<std::pair<int, int>>& cells) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (const auto& c : cells) {
        m->setGrey(c.first, c.second, 255);
    }
    return m;
}

std::unique_ptr<ByteImage> rectanglesMask(int w, int h, const std::vector<std::vector<int>>& rs) {
    auto m = std::make_unique<ByteImage>(w, h);
    for (const auto& r : rs) {  // x0, y0, x1, y1 inclusive
        for (int x = r[0]; x <= r[2]; ++x) {
            for (int y = r[1]; y <= r[3]; ++y) {
                m->setGrey(x, y, 255);
            }
        }
    }
    return m;
}

// First-order upwind eikonal solution with unit speed and T = 0 outside the mask, solved by
// Gauss-Seidel sweeps in the four diagonal orders until nothing changes.
std::vector<double> eikonalReference(ByteImage& mask) {
    const int w = mask.width;
    const int h = mask.height;
    std::vector<double> t(static_cast<size_t>(w) * h, 0.0);
    auto at = [&](int x, int y) -> double& { return t[static_cast<size_t>(y) * w + x]; };
    auto val = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 1e30 : at(x, y); };
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (mask.getGrey(x, y) > 0) {
                at(x, y) = 1e30;
            }
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int sweep = 0; sweep < 4; ++sweep) {
            for (int i = 0; i < w; ++i) {
                const int x = (sweep & 1) ? w - 1 - i : i;
                for (int j = 0; j < h; ++j) {
                    const int y = (sweep & 2) ? h - 1 - j : j;
                    if (mask.getGrey(x, y) == 0) {
                        continue;
                    }
                    const double a = std::min(val(x - 1, y), val(x + 1, y));
                    const double b = std::min(val(x, y - 1), val(x, y + 1));
                    const double u = std::fabs(a - b) >= 1.0
                                         ? std::min(a, b) + 1.0
                                         : (a + b + std::sqrt(2.0 - (a - b) * (a - b))) / 2;
                    if (u < at(x, y) - 1e-12) {
                        at(x, y) = u;
                        changed = true;
                    }
                }
            }
        }
    }
    return t;
}

}  // namespace

TEST(DistanceFMM, FirstOrderUpdateFromOneAndTwoNeighbours) {
    OpenDistanceFMM fmm;
    auto mask = maskOf(6, 6, {{2, 2}, {3, 2}, {2, 3}, {3, 3}});
    fmm.setData(mask.get());
    // (2, 2): left and upper neighbours are the ring (T 0); right and lower get no value.
    fmm.domain->node(3, 2)->T = static_cast<float>(FMM_NO_VALUE);
    fmm.domain->node(2, 3)->T = static_cast<float>(FMM_NO_VALUE);
    fmm.resolve(2, 2);
    EXPECT_EQ(0.70710677f, fmm.domain->node(2, 2)->T);
    fmm.domain->node(2, 1)->T = static_cast<float>(FMM_NO_VALUE);
    fmm.resolve(2, 2);
    EXPECT_EQ(1.0f, fmm.domain->node(2, 2)->T);
}

TEST(DistanceFMM, DistanceMapOfASinglePixelTakesNoStep) {
    DistanceFMM fmm;
    auto mask = maskOf(5, 5, {{2, 2}});
    mask->setGrey(0, 0, 77);  // border pixel: not a cell, keeps its value
    std::unique_ptr<AnImage> map(fmm.filter(mask.get(), nullptr));
    EXPECT_EQ(1, fmm.getMaxIterations());
    EXPECT_EQ(255, map->getGrey(2, 2));
    EXPECT_EQ(0, map->getGrey(1, 2));
    EXPECT_EQ(0, map->getGrey(2, 3));
    EXPECT_EQ(77, map->getGrey(0, 0));
    EXPECT_EQ(0, map->getGrey(4, 4));
}

TEST(DistanceFMM, DistanceMapOfAFullMaskIsAllFar) {
    DistanceFMM fmm;
    ByteImage mask(6, 6, static_cast<unsigned char>(255));
    ByteImage dst(6, 6, static_cast<unsigned char>(3));
    EXPECT_EQ(&dst, fmm.filter(&mask, &dst));
    EXPECT_EQ(255, dst.getGrey(2, 3));
    EXPECT_EQ(3, dst.getGrey(0, 3));
}

TEST(DistanceFMM, SortedAreaOfThreePixelsLeavesTheMiddleOneUntaken) {
    DistanceFMM fmm;
    auto mask = maskOf(7, 5, {{2, 2}, {3, 2}, {4, 2}});
    int n = 0;
    int* xs = nullptr;
    int* ys = nullptr;
    double* ts = nullptr;
    fmm.sortedArea(mask.get(), &n, &xs, &ys, &ts, true);
    ASSERT_EQ(2, n);
    EXPECT_EQ(2, xs[0]);
    EXPECT_EQ(4, xs[1]);
    EXPECT_EQ(2, ys[1]);
    EXPECT_EQ(1.0, ts[0]);
    EXPECT_EQ(1.0, ts[1]);
    delete[] xs;
    delete[] ys;
    delete[] ts;
    fmm.sortedArea(mask.get(), &n, &xs, &ys, false);
    ASSERT_EQ(2, n);
    EXPECT_EQ(4, xs[0]);  // reversed: the first cell taken ends last
    EXPECT_EQ(2, xs[1]);
    delete[] xs;
    delete[] ys;
}

TEST(DistanceFMM, SortedAreaReportsOnlyCellsTaken) {
    DistanceFMM fmm;
    ByteImage empty(6, 6);
    int n = -7;
    int* xs = nullptr;
    int* ys = nullptr;
    fmm.sortedArea(&empty, &n, &xs, &ys, true);
    EXPECT_EQ(0, n);
    delete[] xs;
    delete[] ys;
    // A full mask has no candidate: nothing is taken, nothing reported.
    ByteImage full(6, 6, static_cast<unsigned char>(255));
    fmm.sortedArea(&full, &n, &xs, &ys, false);
    EXPECT_EQ(0, n);
    delete[] xs;
    delete[] ys;
}

TEST(DistanceFMM, DestroyedBeforeAnyDataIsHarmless) {
    auto fmm = std::make_unique<DistanceFMM>();
    fmm.reset();
    SUCCEED();
}

TEST(DistanceFMM, ComputeWritesTimesOverMinusOne) {
    DistanceFMM fmm;
    auto mask = rectanglesMask(9, 7, {{2, 2, 6, 4}});
    fmm.setData(mask.get());
    std::unique_ptr<RImage> t(fmm.compute(nullptr));
    EXPECT_EQ(-1.0, t->columns[0][0]);
    EXPECT_EQ(0.0, t->columns[1][3]);  // ring
    EXPECT_EQ(1.0, t->columns[2][3]);  // edge cell
    EXPECT_GT(t->columns[4][3], 1.0);  // centre
}

TEST(DistanceFMM, SetIterationExhaustsTheBudget) {
    DistanceFMM fmm;
    auto mask = rectanglesMask(9, 7, {{2, 2, 6, 4}});
    fmm.setData(mask.get());
    EXPECT_TRUE(fmm.iterate());
    fmm.setIteration(fmm.getMaxIterations() - 1);
    EXPECT_FALSE(fmm.iterate());
}

TEST(DistanceFMM, ArrivalTimesLieWithinTheFirstOrderEikonalBand) {
    const std::vector<std::vector<std::vector<int>>> shapes = {
        {{3, 3, 16, 9}},                 // rectangle
        {{2, 2, 12, 5}, {2, 2, 5, 13}},  // L
        {{4, 3, 9, 12}, {2, 6, 17, 8}},  // cross
        {{2, 2, 2, 12}},                 // one-pixel line
    };
    for (const auto& shape : shapes) {
        auto mask = rectanglesMask(20, 16, shape);
        const std::vector<double> ref = eikonalReference(*mask);
        DistanceFMM fmm;
        fmm.setData(mask.get());
        std::unique_ptr<RImage> t(fmm.compute(nullptr));
        for (int x = 1; x < 19; ++x) {
            for (int y = 1; y < 15; ++y) {
                if (mask->getGrey(x, y) == 0) {
                    continue;
                }
                const double r = ref[static_cast<size_t>(y) * 20 + x];
                EXPECT_GE(t->columns[x][y], r - 1e-5) << x << "," << y;
                EXPECT_LE(t->columns[x][y], r + 1.0 - std::sqrt(2.0) / 2 + 1e-5) << x << "," << y;
            }
        }
    }
}

// Listed points on the grid's outer rows and columns, or off the grid, are no cells: they
// never enter the domain, so the march over the interior points neither reads nor re-sorts a
// heap position they never had.
TEST(DistanceFMM, PointListLeavesOutPointsOffTheInterior) {
    int xs[] = {0, 1, 2, 4, 9, -3};
    int ys[] = {2, 2, 2, 2, 2, 1};
    OpenDistanceFMM fmm;
    fmm.setData(5, 5, 6, xs, ys);
    EXPECT_EQ(6, fmm.domain->cellCount);
    EXPECT_EQ(CELL_ALIVE, fmm.domain->state(0, 2));  // an outside neighbour: part of the ring
    EXPECT_EQ(0.0f, fmm.domain->node(0, 2)->T);
    EXPECT_EQ(CELL_OUTSIDE, fmm.domain->state(4, 2));  // next to no interior point
    EXPECT_EQ(CELL_TRIAL, fmm.domain->state(1, 2));
    std::vector<std::pair<int, int>> taken;
    int x = 0;
    int y = 0;
    while (fmm.iterate(&x, &y)) {
        taken.emplace_back(x, y);
    }
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {2, 2}};
    EXPECT_EQ(expected, taken);
    EXPECT_EQ(0.70710677f, fmm.domain->node(2, 2)->T);  // ring on three sides, (1, 2) at 1
}
