// Structuring elements: the shapes' masks and origins, the disc's lattice points, copies,
// mask replacement and the factory's model numbers.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/elements/SEFactory.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Collects the pixels whose mask value is exactly 1, as (column, row) pairs over the width ×
// height box.
Pixels members(const StructuredElement& e) {
    Pixels p;
    for (int i = 0; i < e.width; ++i) {
        for (int j = 0; j < e.height; ++j) {
            if (e.mask->get(i, j) == 1) {
                p.insert({i, j});
            }
        }
    }
    return p;
}

TEST(StructuredElements, CircleHoldsTheDiscLatticePointsButTheCentre) {
    // Lattice points with x² + y² <= r² number 1, 5, 13, 29, 49, 81 and 113 for r = 0 to 6; each
    // count here is one less, because the centre is left out.
    const int counts[] = {0, 4, 12, 28, 48, 80, 112};
    for (int r = 0; r <= 6; ++r) {
        CircleSE c(r);
        EXPECT_EQ(c.width, 2 * r + 1);
        EXPECT_EQ(c.x0, r);
        EXPECT_EQ(c.y0, r);
        EXPECT_EQ(members(c).size(), size_t(counts[r])) << "r = " << r;
        EXPECT_EQ(c.mask->get(r, r), 0);
    }
    // At radius 1 the disc without its centre is the four neighbours.
    EXPECT_EQ(members(CircleSE(1)), members(FourConnectedSE()));
}

TEST(StructuredElements, ShapeTable) {
    struct Case {
        const char* name;
        std::unique_ptr<StructuredElement> e;
        int x0, y0, w, h;
        Pixels pixels;
    };
    // RectangleSE(0, 0) is a 1×1 box with no member, its centre left out as for the circle. The
    // line shapes keep their origin pixel, e.g. (2, 0) in the horizontal line. Thickness 1 widens
    // a diagonal to every pixel with |i - j| <= 1, and a negative thickness leaves an empty but
    // present mask.
    Case cases[] = {
        {"rectangle 0", std::make_unique<RectangleSE>(0, 0), 0, 0, 1, 1, {}},
        {"hline",
         std::make_unique<HLineSE>(2, 0, 5, 1),
         2,
         0,
         5,
         1,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"vline",
         std::make_unique<VLineSE>(0, 7, 5, 1),
         0,
         7,
         1,
         5,
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {"dub t0", std::make_unique<DubLineSE>(1, 1, 3, 0), 1, 1, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"dbu t0", std::make_unique<DbuLineSE>(1, 1, 3, 0), 1, 1, 3, 3, {{0, 2}, {1, 1}, {2, 0}}},
        {"dub t1",
         std::make_unique<DubLineSE>(0, 0, 3, 1),
         0,
         0,
         3,
         3,
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"dub negative t", std::make_unique<DubLineSE>(0, 0, 3, -1), 0, 0, 3, 3, {}},
        {"four", std::make_unique<FourConnectedSE>(), 1, 1, 3, 3, {{0, 1}, {2, 1}, {1, 0}, {1, 2}}},
        {"negative radius", std::make_unique<CircleSE>(-2), -2, -2, 0, 0, {}},
        {"negative length", std::make_unique<HLineSE>(0, 0, -4, 2), 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e->x0, c.x0) << c.name;
        EXPECT_EQ(c.e->y0, c.y0) << c.name;
        EXPECT_EQ(c.e->width, c.w) << c.name;
        EXPECT_EQ(c.e->height, c.h) << c.name;
        // A mask exists exactly when the width is non-zero, as the negative radius and negative
        // length show.
        EXPECT_EQ(c.e->mask == nullptr, c.w == 0) << c.name;
        if (c.e->mask != nullptr) {
            EXPECT_EQ(members(*c.e), c.pixels) << c.name;
        }
    }
    RectangleSE r(1, 1);
    EightConnectedSE eight;
    // RectangleSE(1, 1) is the 3×3 ring around the centre, the same pixels as the eight-connected
    // element.
    EXPECT_EQ(members(r), members(eight));
    EXPECT_EQ(r.x0, eight.x0);
    EXPECT_EQ(r.halfWidth, 1);
}

TEST(StructuredElements, CopiesAreIndependentPlainElements) {
    auto rect = std::make_unique<RectangleSE>(2, 1);
    std::unique_ptr<StructuredElement> copy(rect->copy());
    // copy() yields a plain StructuredElement, not the subclass, with the same origin and size.
    EXPECT_EQ(dynamic_cast<RectangleSE*>(copy.get()), nullptr);
    EXPECT_EQ(copy->x0, 2);
    EXPECT_EQ(copy->y0, 1);
    EXPECT_EQ(copy->width, 5);
    EXPECT_EQ(copy->height, 3);
    // The mask is duplicated, so changing or destroying the original leaves the copy intact.
    EXPECT_NE(copy->mask, rect->mask);
    copy->mask->set(0, 0, 0);
    EXPECT_EQ(rect->mask->get(0, 0), 1);
    rect.reset();
    EXPECT_EQ(copy->mask->get(1, 0), 1);
    StructuredElement empty;
    std::unique_ptr<StructuredElement> emptyCopy(empty.copy());
    // An element with no mask copies to one with no mask.
    EXPECT_EQ(emptyCopy->mask, nullptr);
}

TEST(StructuredElements, SetDataReplacesOrKeepsTheMask) {
    StructuredElement e(0, 0, 2, 2);
    e.setData(1, 1, new ByteImage(4, 3, 1));
    // Width and height follow the new mask, 4×3, not the 2×2 given to the constructor.
    EXPECT_EQ(e.width, 4);
    EXPECT_EQ(e.height, 3);
    AnImage* same = e.mask;
    e.setData(3, 2, same);  // the current mask: only the origin changes
    EXPECT_EQ(e.mask, same);
    EXPECT_EQ(e.x0, 3);
    // The kept mask still holds the 1s it was filled with.
    EXPECT_EQ(e.mask->get(3, 2), 1);
}

TEST(StructuredElements, FactoryModels) {
    SEFactory f;
    struct Case {
        int model, w, h, x0;
    };
    const Case cases[] = {
        {0, 7, 7, 3}, {1, 9, 11, 4}, {2, 4, 5, 3}, {3, 5, 4, 3},
        {4, 4, 4, 3}, {5, 4, 4, 3},  {7, 7, 7, 3}, {-1, 7, 7, 3},
    };
    // Models -1 and 7 give the same size and origin as model 0, and the check below shows model 7
    // builds a CircleSE.
    for (const Case& c : cases) {
        std::unique_ptr<StructuredElement> e(f.createModel(c.model, 3, 2, 4, 5));
        EXPECT_EQ(e->width, c.w) << c.model;
        EXPECT_EQ(e->height, c.h) << c.model;
        EXPECT_EQ(e->x0, c.x0) << c.model;
    }
    std::unique_ptr<StructuredElement> circle(f.createModel(7, 3, 0, 0, 0));
    EXPECT_NE(dynamic_cast<CircleSE*>(circle.get()), nullptr);
    // Model 0 has no parameter information.
    EXPECT_EQ(f.infoParameters(0), nullptr);
}

}  // namespace
