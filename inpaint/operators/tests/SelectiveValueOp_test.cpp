// Value selection: the pure-red defect mask of the raw-scan inpainting, grey selection into a
// given destination, and the two writers a colour destination sees.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/operators/point/SelectiveValueOp.h"

namespace {

TEST(SelectiveValueOp, PureRedBecomesA255MaskBorderIncluded) {
    // 4 x 3 interleaved buffer as the viewer hands it over: red at two corners, an edge and the
    // interior; near-reds elsewhere.
    const int red = 0xFF0000;
    const std::vector<int> colours = {red,      0xFE0000, 0xFF0100, red,      0xFF0001, red,
                                      0x000000, 0x808080, 0x00FF00, 0xFFFFFF, 0x0000FF, red};
    std::vector<unsigned char> buffer;
    for (int c : colours)
        for (int shift : {16, 8, 0})
            buffer.push_back(static_cast<unsigned char>(c >> shift));
    RGBImage image(4, 3, buffer.data());

    SelectiveValueOp op(255, 0, 0, 255);
    std::unique_ptr<AnImage> mask(op.filter(&image, nullptr));
    ASSERT_NE(dynamic_cast<ByteImage*>(mask.get()), nullptr);
    ASSERT_EQ(mask->width, 4);
    ASSERT_EQ(mask->height, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(mask->get(x, y),
                      colours[static_cast<std::size_t>(y * 4 + x)] == red ? 255 : 0)
                << x << "," << y;

    // The inpainting then blackens exactly those pixels.
    image.replace(255, 0, 0, 0, 0, 0);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            const int before = colours[static_cast<std::size_t>(y * 4 + x)];
            EXPECT_EQ(image.getRGB(x, y) & 0xFFFFFF, before == red ? 0 : before);
        }
    std::unique_ptr<AnImage> selected(op.selectedFilter(mask.get(), &image, nullptr));
    EXPECT_EQ(selected->get(3, 2), 0);  // no red is left
}

TEST(SelectiveValueOp, GreySelectionWritesOnlyMatchingPixelsOfAGivenDestination) {
    ByteImage src(3, 2);
    src.set(0, 0, 10);
    src.set(2, 1, 10);
    src.set(1, 1, 11);
    ByteImage dst(3, 2, static_cast<unsigned char>(7));
    SelectiveValueOp op(10, 200);
    EXPECT_EQ(op.filter(&src, &dst), &dst);
    const int expected[2][3] = {{200, 7, 7}, {7, 7, 200}};
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(dst.get(x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(src.get(0, 0), 10);
}

TEST(SelectiveValueOp, ColourDestinationSeesTheValueWriterOrTheGreyWriter) {
    // Grey source: set() splits the output as 0xRRGGBB.
    ByteImage grey(1, 1, static_cast<unsigned char>(3));
    RGBImage fromGrey(1, 1);
    SelectiveValueOp(3, 0x123456).filter(&grey, &fromGrey);
    EXPECT_EQ(fromGrey.getRGB(0, 0) & 0xFFFFFF, 0x123456);
    // Colour source: setGrey() stores the low byte in all three channels.
    RGBImage colour(1, 1, 1, 2, 3);
    RGBImage fromColour(1, 1);
    SelectiveValueOp(1, 2, 3, 0x123456).filter(&colour, &fromColour);
    EXPECT_EQ(fromColour.getRGB(0, 0) & 0xFFFFFF, 0x565656);
}

}  // namespace
