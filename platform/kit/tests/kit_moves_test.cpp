// Exact moves (Mirror, Flip, quarter turns) against numpy, at odd sizes and 4 bits.
#include <gtest/gtest.h>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// One whole-image move, with a name for failure messages and the numpy expression that gives the
// same result.
struct Move {
    const char* name;
    // Member function taking no arguments; it is called through .* on a copy of the image.
    bool (KitImage::*op)();
    const char* numpy;  // what numpy does to the top-down array
};

// np.rot90 with k = 1 turns counter-clockwise, matching RotateLeft; k = -1 matches RotateRight.
const Move kMoves[] = {{"Mirror", &KitImage::Mirror, "out = a[:, ::-1]"},
                       {"Flip", &KitImage::Flip, "out = a[::-1]"},
                       {"RotateLeft", &KitImage::RotateLeft, "out = np.rot90(a, 1)"},
                       {"RotateRight", &KitImage::RotateRight, "out = np.rot90(a, -1)"}};

// Sizes include a single column and a single row, whose quarter turns swap into a single row and a
// single column.
TEST(KitMoves, ColourImagesMoveLikeNumpy) {
    for (auto [w, h] :
         {std::pair{7u, 5u}, std::pair{1u, 9u}, std::pair{9u, 1u}, std::pair{130u, 67u}}) {
        const KitImage source = ops_test::makeColorImage(w, h);
        for (const Move& m : kMoves) {
            KitImage image(source);
            ASSERT_TRUE((image.*m.op)()) << m.name;
            // runPixels evaluates the expression with the pixels bound to `a` and returns `out`.
            const Pixels expected = ops_test::runPixels(m.numpy, ops_test::colorsOf(source));
            EXPECT_EQ(ops_test::colorsOf(image).data, expected.data)
                << m.name << " " << w << "x" << h;
            // For quarter turns this checks that width and height were swapped.
            EXPECT_EQ(image.GetWidth(), expected.width) << m.name;
        }
    }
}

// At 4 bits two pixels share a byte; with an odd width of 11 the last byte of each row holds one
// pixel.
TEST(KitMoves, FourBitIndexesAndPaletteStay) {
    KitImage source;
    source.Create(11, 5, 4);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 11; ++x) {
            // (3x + 5y) % 16 uses all sixteen indexes across the picture.
            source.SetPixelIndex(x, y, static_cast<uint8_t>((x * 3 + y * 5) % 16));
        }
    }
    // Changes one palette entry from its initial colour so that the check below proves the palette
    // is carried over, not rebuilt.
    source.SetPaletteColor(3, 200, 10, 20);
    for (const Move& m : kMoves) {
        KitImage image(source);
        ASSERT_TRUE((image.*m.op)());
        EXPECT_EQ(image.GetBpp(), 4u);
        EXPECT_EQ(image.GetPaletteColor(3), source.GetPaletteColor(3));
        // Indexes, not colours, are compared, so a changed index paired with a changed palette
        // could not pass.
        const Pixels expected = ops_test::runPixels(m.numpy, ops_test::indexesOf(source));
        EXPECT_EQ(ops_test::indexesOf(image).data, expected.data) << m.name;
    }
}

TEST(KitMoves, AlphaFollowsAndSelectionGoes) {
    KitImage image = ops_test::makeColorImage(4, 3);
    image.AlphaCreate();
    image.AlphaSet(0, 2, 7);  // top-left as displayed
    image.SelectionAddRect(KitRect{0, 3, 2, 0});
    image.GetRawScan().dpi = 4000;
    ASSERT_TRUE(image.RotateRight());
    // RotateRight turns the 4x3 picture into 3x4; the displayed top-right is column 2, which is
    // stored row 3 because rows are bottom-up.
    EXPECT_EQ(image.AlphaGet(2, 3), 7) << "top-left goes to top-right";
    EXPECT_FALSE(image.SelectionIsValid());
    // The raw-scan record survives the turn unchanged.
    EXPECT_EQ(image.GetRawScan().dpi, 4000);
    KitImage empty;
    EXPECT_FALSE(empty.Mirror());
    // A failed move leaves a non-empty error text.
    EXPECT_STRNE(empty.GetLastError(), "");
}

}  // namespace
