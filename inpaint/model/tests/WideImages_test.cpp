// Integer, short and unsigned-short images: storage, the 16-bit wrap, constructors and the
// transforms shared with the byte image.
#include <gtest/gtest.h>

#include <memory>

#include "inpaint/model/images/IntegerImage.h"
#include "inpaint/model/images/ShortImage.h"
#include "inpaint/model/images/UShortImage.h"
#include "inpaint/model/tests/support/CaptureStream.h"

namespace {

// Each wide type has one channel and mask value 1, starts zeroed, and returns null from both
// rotations.
TEST(WideImages, KindsAndStorage) {
    IntegerImage i(3, 2);
    ShortImage s(3, 2);
    UShortImage u(3, 2);
    for (AnImage* image :
         {static_cast<AnImage*>(&i), static_cast<AnImage*>(&s), static_cast<AnImage*>(&u)}) {
        EXPECT_EQ(image->channels, 1);
        EXPECT_EQ(image->getMaskValue(), 1);
        EXPECT_EQ(image->get(2, 1), 0);
        EXPECT_EQ(image->rotate90Left(), nullptr);
        EXPECT_EQ(image->rotate90Right(), nullptr);
    }
    EXPECT_EQ(i.bytesPerPixel, 4);
    EXPECT_EQ(s.bytesPerPixel, 2);
    i.set(2, 1, 99);
    // Row-major storage: (2, 1) is index 1 * 3 + 2 = 5 in the int block. getRGB reads 0 on this
    // image even though get reads 99.
    EXPECT_EQ(reinterpret_cast<int*>(i.getData())[5], 99);
    EXPECT_EQ(i.getRGB(2, 1), 0);
    EXPECT_EQ(i.get(2, 1), 99);
}

TEST(WideImages, SixteenBitWrap) {
    struct Case {
        int stored, asShort, asUShort;
    };
    // Values wrap modulo 65536. 70000 - 65536 = 4464, and -70000 + 2 * 65536 = 61072, which as a
    // signed 16-bit value is 61072 - 65536 = -4464. IntegerImage keeps the full int.
    const Case cases[] = {
        {70000, 4464, 4464}, {-2, -2, 65534}, {-1, -1, 65535},        {32768, -32768, 32768},
        {65536, 0, 0},       {123, 123, 123}, {-70000, -4464, 61072},
    };
    for (const Case& c : cases) {
        ShortImage s(1, 1);
        UShortImage u(1, 1);
        s.set(0, 0, c.stored);
        u.setGrey(0, 0, c.stored);
        EXPECT_EQ(s.getGrey(0, 0), c.asShort) << c.stored;
        EXPECT_EQ(u.getGrey(0, 0), c.asUShort) << c.stored;
        IntegerImage i(1, 1, c.stored);
        EXPECT_EQ(i.getRed(0, 0), c.stored);
    }
    EXPECT_EQ(ShortImage(2, 2, -5).getGrey(1, 1), -5);
    EXPECT_EQ(UShortImage(2, 2, -1).getGrey(1, 1), 65535);
    EXPECT_EQ(IntegerImage(2, 2, 1000).getGrey(1, 0), 1000);
}

TEST(WideImages, BufferAndPlaneConstructors) {
    int ints[] = {1, -2, 3, 4, 5, 6};
    IntegerImage i(3, 2, ints);
    EXPECT_EQ(i.get(1, 0), -2);
    EXPECT_EQ(i.get(0, 1), 4);
    // Row 0 is the first int: 5 at x 0 and 7 at x 1. Row 1 is the second int: 9 at x 0 and -3 at x
    // 1.
    int packed[] = {(7 << 16) | 5, (-3 << 16) | 9};  // two pixels per int, low half first
    ShortImage s(2, 2, packed);
    EXPECT_EQ(s.get(0, 0), 5);
    EXPECT_EQ(s.get(1, 0), 7);
    EXPECT_EQ(s.get(1, 1), -3);
    RImage plane(3, 2);
    // The plane is indexed columns[x][y]. Conversion truncates toward zero: 2.7 becomes 2, -2.7
    // becomes -2 (65534 once wrapped to unsigned 16 bits) and 40000.9 becomes 40000.
    plane.columns[0][0] = 2.7;
    plane.columns[1][0] = -2.7;
    plane.columns[2][1] = 40000.9;
    UShortImage u(plane);
    IntegerImage wide(plane);
    EXPECT_EQ(u.width, 3);
    EXPECT_EQ(wide.get(0, 0), 2);
    EXPECT_EQ(wide.get(1, 0), -2);
    EXPECT_EQ(u.get(1, 0), 65534);
    EXPECT_EQ(wide.get(2, 1), 40000);
}

TEST(WideImages, TransformsKeepWideValues) {
    ShortImage line(2, 1);
    line.set(0, 0, 5);
    line.set(1, 0, -7);
    // scaleUp(2) repeats each pixel over a 2-by-2 block: width 2 becomes 4 and height 1 becomes 2.
    std::unique_ptr<AnImage> up(line.scaleUp(2));
    ASSERT_EQ(up->width, 4);
    ASSERT_EQ(up->height, 2);
    const int row[] = {5, 5, -7, -7};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(up->get(x, y), row[x]);
        }
    }
    IntegerImage big(5, 4);
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 4; ++y) {
            big.set(x, y, 100000 * x + y);
        }
    }
    // scaleDown(2) of width 5 gives width 2. Pixel (1, 1) equals big(2, 2) = 200002, not the mean
    // 250002.5 of its 2-by-2 block.
    std::unique_ptr<AnImage> down(big.scaleDown(2));
    EXPECT_EQ(down->width, 2);
    EXPECT_EQ(down->get(1, 1), 200002);
    // subImage(1, 1, 2, 3) is a 2-by-3 window whose origin is 1. Its (0, 0) is big(1, 1) = 100001.
    std::unique_ptr<AnImage> sub(big.subImage(1, 1, 2, 3));
    EXPECT_EQ(sub->width, 2);
    EXPECT_EQ(sub->height, 3);
    EXPECT_EQ(sub->getX0(), 1);
    EXPECT_EQ(sub->get(0, 0), 100001);
    std::unique_ptr<AnImage> small(big.smallImage(0.5, 0.5));
    EXPECT_EQ(small->width, 2);
    EXPECT_EQ(small->get(1, 1), 200002);
    big.setOrigin(4, 4);
    // copy keeps the dynamic type and the pixels but resets the origin to 0; (4, 3) holds 400003.
    std::unique_ptr<AnImage> copy(big.copy());
    EXPECT_EQ(copy->getX0(), 0);
    EXPECT_EQ(copy->get(4, 3), 400003);
    EXPECT_NE(dynamic_cast<IntegerImage*>(copy.get()), nullptr);
}

TEST(WideImages, ReportsAndRestorationsDoNothingElse) {
    UShortImage u(2, 2, 9);
    EXPECT_EQ(captureStream([&](FILE* f) { u.report(f); }), "UShort DiscreteImage(2,2) c=1\n");
    IntegerImage i(2, 2);
    EXPECT_EQ(captureStream([&](FILE* f) { i.report(f); }), "Integer DiscreteImage(2,2) c=1\n");
    // The restaure overloads and set(plane, channel) leave the pixels as they were, so (1, 1)
    // still reads 9.
    u.restaure(1, 5, 0.5);
    u.restaure(5, 0.5);
    u.restaure(1, 1, 5, 0.5);
    RImage plane(2, 2, 100);
    u.set(plane, 1);
    EXPECT_EQ(u.get(1, 1), 9);
}

}  // namespace
