// Copies, flips, rotations, scalings and cuts of the grey and colour images, checked pixel by
// pixel against the mapping each transform promises.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "inpaint/model/tests/support/ImagePatterns.h"

namespace {

// Width and height of a source or result image.
struct Size {
    int width, height;
};

// Source pixel that lands at (x, y) of the result, for a source of size s.
using SourceOf = std::function<std::pair<int, int>(Size s, int x, int y)>;

// The name labels failures. apply returns a new image that the test then owns. resultSize gives
// the expected dimensions, and sourceOf maps each result pixel back to its source pixel.
struct Transform {
    std::string name;
    std::function<AnImage*(const AnImage&)> apply;
    std::function<Size(Size)> resultSize;
    SourceOf sourceOf;
};

const Transform transforms[] = {
    {"copy", [](const AnImage& i) { return i.copy(); }, [](Size s) { return s; },
     [](Size, int x, int y) {
         return std::pair{x, y};
     }},
    {"flipHorizontal", [](const AnImage& i) { return i.flipHorizontal(); },
     [](Size s) { return s; },
     [](Size s, int x, int y) {
         // For a width of 5, result column 0 comes from source column 4.
         return std::pair{s.width - 1 - x, y};
     }},
    {"flipVertical", [](const AnImage& i) { return i.flipVertical(); }, [](Size s) { return s; },
     [](Size s, int x, int y) {
         return std::pair{x, s.height - 1 - y};
     }},
    {"rotate180", [](const AnImage& i) { return i.rotate180(); }, [](Size s) { return s; },
     [](Size s, int x, int y) {
         return std::pair{s.width - 1 - x, s.height - 1 - y};
     }},
    // Clockwise: result (x, y) shows source (y, height - 1 - x).
    {"rotate90Right", [](const AnImage& i) { return i.rotate90Right(); },
     [](Size s) {
         return Size{s.height, s.width};
     },
     [](Size s, int x, int y) {
         // For a 3x2 source the result is 2x3. Result (1, 0) maps to source (0, 2 - 1 - 1) = (0,
         // 0), and result (0, 2) maps to source (2, 1), as the sample test also checks.
         return std::pair{y, s.height - 1 - x};
     }},
    {"rotate90Left", [](const AnImage& i) { return i.rotate90Left(); },
     [](Size s) {
         return Size{s.height, s.width};
     },
     [](Size s, int x, int y) {
         // For a 3x2 source, result (0, 0) maps to source (2, 0), the top-right corner.
         return std::pair{s.width - 1 - y, x};
     }},
    {"scaleDown2", [](const AnImage& i) { return i.scaleDown(2); },
     [](Size s) {
         // Integer halves: 5x1 gives 2x0, which the test then skips.
         return Size{s.width / 2, s.height / 2};
     },
     [](Size, int x, int y) {
         return std::pair{2 * x, 2 * y};
     }},
    {"scaleUp3", [](const AnImage& i) { return i.scaleUp(3); },
     [](Size s) {
         return Size{3 * s.width, 3 * s.height};
     },
     [](Size, int x, int y) {
         // Each source pixel fills a 3x3 block, so result x = 4 maps to source x = 1.
         return std::pair{x / 3, y / 3};
     }},
    {"subImage",
     [](const AnImage& i) {
         // The corners are inclusive. For 10x7 the cut runs from (5, 2) to (9, 6), giving 5x5,
         // which is 10 - 5 by 7 - 2.
         return i.subImage(i.width / 2, i.height / 3, i.width - 1, i.height - 1);
     },
     [](Size s) {
         return Size{s.width - s.width / 2, s.height - s.height / 3};
     },
     [](Size s, int x, int y) {
         return std::pair{s.width / 2 + x, s.height / 3 + y};
     }},
    {"smallImage2", [](const AnImage& i) { return i.smallImage(2); },
     [](Size s) {
         // At most 2 pixels each way, sampled every max(1, size / 2). For 7x5 the steps are 3 and
         // 2; for 1x4 the result is 1x2 with a y step of 2.
         return Size{std::min(s.width, 2), std::min(s.height, 2)};
     },
     [](Size s, int x, int y) {
         return std::pair{x * std::max(1, s.width / 2), y * std::max(1, s.height / 2)};
     }},
    {"smallImageHalf", [](const AnImage& i) { return i.smallImage(0.5, 0.5); },
     [](Size s) {
         // A fractional factor of one half is expected to sample like scaleDown(2).
         return Size{s.width / 2, s.height / 2};
     },
     [](Size, int x, int y) {
         return std::pair{2 * x, 2 * y};
     }},
};

// The sizes include single rows, single columns and odd dimensions, where integer division leaves
// remainders or empty results.
const Size sizes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 1}, {1, 4}, {7, 5}, {10, 7}};

TEST(ImageTransforms, EveryPixelComesFromItsMappedSource) {
    for (bool colour : {false, true})
        for (const Size& s : sizes)
            for (const Transform& t : transforms) {
                SCOPED_TRACE(t.name + (colour ? " rgb " : " byte ") + std::to_string(s.width) +
                             "x" + std::to_string(s.height));
                const Size expected = t.resultSize(s);
                // A zero dimension is skipped, because such a result is not produced.
                if (expected.width < 1 || expected.height < 1)
                    continue;  // an empty result is refused, see ImageSizes
                auto source = patternImage(colour, s.width, s.height);
                // A non-default origin and mask value are set first, so that the checks show what
                // the result does or does not carry over.
                source->setOrigin(5, 5);
                source->setMaskValue(255);
                std::unique_ptr<AnImage> res(t.apply(*source));
                ASSERT_NE(res, nullptr);
                EXPECT_EQ(res->channels, source->channels);
                EXPECT_EQ(res->bytesPerPixel, source->bytesPerPixel);
                ASSERT_EQ(res->width, expected.width);
                ASSERT_EQ(res->height, expected.height);
                // The result's mask value is 1 whatever the source held (here 255).
                EXPECT_EQ(res->getMaskValue(), 1);
                for (int x = 0; x < res->width; x++)
                    for (int y = 0; y < res->height; y++) {
                        // Every result pixel must equal the source pixel that sourceOf names.
                        const auto [sx, sy] = t.sourceOf(s, x, y);
                        ASSERT_EQ(colourAt(*res, x, y), colourAt(*source, sx, sy)) << x << "," << y;
                    }
                // The source is never changed.
                auto pristine = patternImage(colour, s.width, s.height);
                // A freshly built pattern shows whether the transform wrote into its source.
                for (int x = 0; x < s.width; x++)
                    for (int y = 0; y < s.height; y++)
                        ASSERT_EQ(colourAt(*source, x, y), colourAt(*pristine, x, y));
            }
}

// copy() drops the source's origin (4, 4), while a 1x1 cut at (2, 3) takes that corner as its
// origin, without adding the source's origin.
TEST(ImageTransforms, OriginIsResetExceptForSubImages) {
    for (bool colour : {false, true}) {
        auto source = patternImage(colour, 6, 6);
        source->setOrigin(4, 4);
        std::unique_ptr<AnImage> copy(source->copy());
        EXPECT_EQ(copy->getX0(), 0);
        EXPECT_EQ(copy->getY0(), 0);
        std::unique_ptr<AnImage> cut(source->subImage(2, 3, 2, 3));
        EXPECT_EQ(cut->width, 1);
        EXPECT_EQ(cut->height, 1);
        EXPECT_EQ(cut->getX0(), 2);
        EXPECT_EQ(cut->getY0(), 3);
        EXPECT_EQ(colourAt(*cut, 0, 0), colourAt(*source, 2, 3));
    }
}

TEST(ImageTransforms, DocumentedSamplePositions) {
    for (bool colour : {false, true}) {
        auto ten = patternImage(colour, 10, 7);
        // 10x7 scaled down by 3 gives 3x2, and result (2, 1) samples source (6, 3), three times
        // its position.
        std::unique_ptr<AnImage> down(ten->scaleDown(3));
        EXPECT_EQ(down->width, 3);
        EXPECT_EQ(down->height, 2);
        EXPECT_EQ(colourAt(*down, 2, 1), colourAt(*ten, 6, 3));

        auto wide = patternImage(colour, 10, 3);
        // The width is 4, and the height stays at 3 because it is already below 4. The x step is
        // 10 / 4 = 2 and the y step is max(1, 0) = 1, so (3, 2) comes from (6, 2).
        std::unique_ptr<AnImage> thumb(wide->smallImage(4));
        EXPECT_EQ(thumb->width, 4);
        EXPECT_EQ(thumb->height, 3);
        EXPECT_EQ(colourAt(*thumb, 3, 2), colourAt(*wide, 6, 2));

        auto five = patternImage(colour, 5, 5);
        // 5x5 halved gives 2 pixels, and (1, 1) samples (2, 2).
        std::unique_ptr<AnImage> half(five->smallImage(0.5, 0.5));
        ASSERT_EQ(half->width, 2);
        EXPECT_EQ(colourAt(*half, 1, 1), colourAt(*five, 2, 2));

        auto small = patternImage(colour, 3, 2);
        std::unique_ptr<AnImage> right(small->rotate90Right());
        EXPECT_EQ(colourAt(*right, 1, 0), colourAt(*small, 0, 0));
        EXPECT_EQ(colourAt(*right, 0, 2), colourAt(*small, 2, 1));
    }
}

// A right turn undone by a left turn restores the source, and two right turns equal rotate180.
TEST(ImageTransforms, QuarterTurnsComposeToIdentity) {
    for (bool colour : {false, true}) {
        auto source = patternImage(colour, 7, 4);
        std::unique_ptr<AnImage> r1(source->rotate90Right());
        std::unique_ptr<AnImage> back(r1->rotate90Left());
        std::unique_ptr<AnImage> r2(r1->rotate90Right());
        std::unique_ptr<AnImage> half(source->rotate180());
        for (int x = 0; x < 7; x++)
            for (int y = 0; y < 4; y++) {
                ASSERT_EQ(colourAt(*back, x, y), colourAt(*source, x, y));
                ASSERT_EQ(colourAt(*r2, x, y), colourAt(*half, x, y));
            }
    }
}

TEST(ImageTransforms, GridEnlargementShowsEachPixelInItsCell) {
    RGBImage one(1, 1, 10, 20, 30);
    // With the three extra values, only the top-left pixel of each 3x3 cell shows the source
    // colour; the other pixels read 0.
    std::unique_ptr<AnImage> grid(one.scaleUp(3, 0, 0, 0));
    ASSERT_EQ(grid->width, 3);
    ASSERT_EQ(grid->height, 3);
    for (int x = 0; x < 3; x++)
        for (int y = 0; y < 3; y++)
            EXPECT_EQ(colourAt(*grid, x, y), x == 0 && y == 0 ? 0x0A141E : 0) << x << "," << y;

    ByteImage grey(2, 2);
    // The same four-argument call on a grey image returns null.
    EXPECT_EQ(grey.scaleUp(2, 1, 2, 3), nullptr);
}

}  // namespace
