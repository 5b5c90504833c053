// Mix: the ten operations at offsets inside, negative and past the edge against a plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Rounds v / 255 to the nearest integer for non-negative v, e.g. 19500 / 255 = 76.47 gives (19500
// + 127) / 255 = 76, while 128 / 255 rounds up to 1.
int div255(int v) { return (v + 127) / 255; }

// Reference result for one channel of operation op, with destination byte d, source byte s and
// source alpha a; only case 8 reads a, giving d at a = 0 and s at a = 255. The default case is
// operation 9, e.g. d = s = 128 gives 255 - div255(127 * 127) = 255 - 63 = 192.
int mixed(int op, int d, int s, int a) {
    switch (op) {
        case 0: return std::min(d + s, 255);
        case 1: return d & s;
        case 2: return d ^ s;
        case 3: return d | s;
        case 4: return div255(d * s);
        case 5: return s;
        case 6: return d;
        case 7: return std::max(d - s, 0);
        case 8: return div255(s * a + d * (255 - a));
        default: return 255 - div255((255 - d) * (255 - s));
    }
}

// Source alpha (display x, y) of the test's source image.
uint8_t sourceAlpha(uint32_t x, uint32_t y) { return static_cast<uint8_t>((x * 29 + y * 53) % 256); }

// Compares every colour byte of Mix with the reference for each of the ten operations and each
// offset.
TEST(KitMix, TenOperationsAtEveryKindOfOffset) {
    const KitImage dst = ops_test::makeColorImage(13, 9, 1);
    KitImage src = ops_test::makeColorImage(7, 5, 2);
    src.AlphaCreate();
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
            // Alpha rows are stored bottom-up, so display row y of this 5-high source is alpha row
            // 4 - y.
            src.AlphaSet(static_cast<int32_t>(x), static_cast<int32_t>(4 - y), sourceAlpha(x, y));
        }
    }
    const Pixels d = ops_test::colorsOf(dst), s = ops_test::colorsOf(src);
    // An offset places the source's top-left at that display position. {3, 2} lies inside, {-2,
    // -3} is clipped at the top-left, and {10, 6} is clipped past the right and bottom. {20, 1}
    // and {-7, 0} overlap nothing, so the expected picture equals d.
    const int offsets[][2] = {{3, 2}, {-2, -3}, {10, 6}, {0, 0}, {20, 1}, {-7, 0}};
    for (int op = 0; op <= 9; ++op) {
        for (const auto& o : offsets) {
            // A fresh copy for every case keeps one operation's result from feeding the next.
            KitImage image(dst);
            ASSERT_TRUE(image.Mix(src, op, o[0], o[1])) << op;
            Pixels expected = d;
            for (uint32_t y = 0; y < d.height; ++y) {
                for (uint32_t x = 0; x < d.width; ++x) {
                    // Destination pixel (x, y) reads source pixel (x - ox, y - oy), e.g. offset
                    // {10, 6} sends destination (12, 8) to source (2, 2).
                    const int sx = static_cast<int>(x) - o[0], sy = static_cast<int>(y) - o[1];
                    if (sx < 0 || sy < 0 || sx >= 7 || sy >= 5) {
                        continue;
                    }
                    for (uint32_t c = 0; c < 3; ++c) {
                        // Three bytes per pixel; only the colour channels are predicted, alpha is
                        // not compared here.
                        expected.data[(size_t{y} * d.width + x) * 3 + c] = static_cast<uint8_t>(
                            mixed(op, d.at(x, y, c), s.at(sx, sy, c), sourceAlpha(sx, sy)));
                    }
                }
            }
            EXPECT_EQ(ops_test::colorsOf(image).data, expected.data) << "op " << op << " at " << o[0] << "," << o[1];
        }
    }
}

TEST(KitMix, AlphaGreyTransparencyAndItself) {
    // Blend with mixAlpha composites the alphas "over"; other ops mix them (255 without plane).
    KitImage dst = ops_test::makeColorImage(4, 4, 3);
    dst.AlphaCreate();
    dst.AlphaSet(1, 1, 100);
    KitImage src = ops_test::makeColorImage(4, 4, 4);
    src.AlphaCreate();
    src.AlphaSet(1, 1, 60);
    KitImage blended(dst);
    ASSERT_TRUE(blended.Mix(src, 8, 0, 0, true));
    // The composite is source alpha plus destination alpha scaled by 255 - 60 = 195: 60 +
    // div255(19500) = 60 + 76 = 136.
    EXPECT_EQ(blended.AlphaGet(1, 1), 60 + div255(100 * 195));
    KitImage anded(dst);
    ASSERT_TRUE(anded.Mix(src, 1, 0, 0, true));
    // Non-blend operations apply the same operation to the alphas: 100 & 60 = 36.
    EXPECT_EQ(anded.AlphaGet(1, 1), 100 & 60);
    KitImage plain = ops_test::makeColorImage(4, 4, 5);
    ASSERT_TRUE(plain.Mix(src, 1, 0, 0, true));
    EXPECT_EQ(plain.AlphaGet(1, 1), 60);  // 255 and 60

    // Grey with grey stays 8-bit grey; grey with colour becomes 24-bit.
    KitImage grey = ops_test::makeGreyImage(6, 6, 1);
    const KitImage greySrc = ops_test::makeGreyImage(6, 6, 2);
    ASSERT_TRUE(grey.Mix(greySrc, 0, 1, 1));
    EXPECT_EQ(grey.GetBpp(), 8u);
    KitImage widened = ops_test::makeGreyImage(6, 6, 1);
    // Operation 5 copies the 24-bit colour source, so the grey destination is widened.
    ASSERT_TRUE(widened.Mix(src, 5, 0, 0));
    EXPECT_EQ(widened.GetBpp(), 24u);

    // Source pixels of the transparent index are skipped.
    KitImage indexed = ops_test::makeColorImage(4, 4, 6);
    // Makes a palette image so that it has a transparent index; the return value is not checked.
    indexed.DecreaseBpp(8, false);
    // Every pixel with this index becomes transparent, but only (2, 2) is checked.
    indexed.SetTransIndex(indexed.GetPixelIndex(2, 2));
    KitImage target = ops_test::makeColorImage(4, 4, 7);
    const KitRGBQuad kept = target.GetPixelColor(2, 2, false);
    ASSERT_TRUE(target.Mix(indexed, 5, 0, 0));
    EXPECT_EQ(target.GetPixelColor(2, 2, false), kept);

    // Mixing an image with itself reads from a copy: a shifted source copy.
    KitImage self = ops_test::makeColorImage(8, 8, 8);
    const Pixels before = ops_test::colorsOf(self);
    // Copying with a shift of 2 to the right: if the copy ran in place from left to right, (7, 3)
    // would get the already overwritten value from (3, 3) instead of the original (5, 3).
    ASSERT_TRUE(self.Mix(self, 5, 2, 0));
    EXPECT_EQ(ops_test::colorsOf(self).at(7, 3, 0), before.at(5, 3, 0));

    // Operations run from 0 to 9, so 10 is refused.
    EXPECT_FALSE(self.Mix(src, 10, 0, 0));
    // An empty source is refused.
    EXPECT_FALSE(self.Mix(KitImage(), 0, 0, 0));
}

}  // namespace
