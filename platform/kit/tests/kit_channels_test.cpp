// Split and Combine against PIL, colorsys and numpy, and the round trip per colour space.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Every colour of a 17-level cube (levels 0, 16, ..., 255), 289 x 17 pixels.
Pixels cube() {
    Pixels p{289, 17, 3, {}};
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                auto level = [](int i) { return static_cast<uint8_t>(std::min(255, 16 * i)); };
                p.data.insert(p.data.end(), {level(r), level(g), level(b)});
            }
        }
    }
    return p;
}

// The channels of a split as one 3- or 4-channel array.
Pixels split(const KitImage& image, int space) {
    KitImage c[4];
    EXPECT_TRUE(image.Split(space, &c[0], &c[1], &c[2], space == 5 ? &c[3] : nullptr)) << space;
    const int n = space == 5 ? 4 : 3;
    Pixels out{image.GetWidth(), image.GetHeight(), static_cast<uint32_t>(n), {}};
    Pixels planes[4];
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(c[k].GetBpp(), 8u);
        EXPECT_TRUE(c[k].IsGrayScale());
        planes[k] = ops_test::greyOf(c[k]);
    }
    for (size_t i = 0; i < size_t{out.width} * out.height; ++i) {
        for (int k = 0; k < n; ++k) {
            out.data.push_back(planes[k].data[i]);
        }
    }
    return out;
}

int largestDifference(const Pixels& a, const Pixels& b) {
    EXPECT_EQ(a.data.size(), b.data.size());
    int worst = 0;
    for (size_t i = 0; i < std::min(a.data.size(), b.data.size()); ++i) {
        worst = std::max(worst, std::abs(a.data[i] - b.data[i]));
    }
    return worst;
}

struct OutsideCase {
    int space;
    const char* python;  // fills `out` from `a`
    int tolerance;
};

const OutsideCase kOutside[] = {
    {0, "out = a", 0},
    {2, "out = Image.fromarray(a).convert('YCbCr')", 1},
    {1, "f = a.reshape(-1, 3) / 255.0\n"
        "hls = np.array([colorsys.rgb_to_hls(*c) for c in f])\n"
        "out = np.floor(hls[:, [0, 2, 1]] * 255 + 0.5).reshape(a.shape)", 1},
    {3, "f = a.reshape(-1, 3) / 255.0\n"
        "y = np.array([colorsys.rgb_to_yiq(*c) for c in f])\n"
        "y = np.stack([255 * y[:, 0], 127.5 * (1 + y[:, 1] / .599), 127.5 * (1 + y[:, 2] / .5251)], 1)\n"
        "out = np.clip(np.floor(y + 0.5), 0, 255).reshape(a.shape)", 1},
    {4, "c = a / 255.0\n"
        "l = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)\n"
        "m = np.array([[.4124, .3576, .1805], [.2126, .7152, .0722], [.0193, .1192, .9505]])\n"
        "x = l @ m.T * 255 / np.array([.9505, 1, 1.089])\n"
        "out = np.clip(np.floor(x + 0.5), 0, 255)", 1},
    {5, "f = a.astype(np.float64)\n"
        "m = f.max(axis=2, keepdims=True)\n"
        "cmy = np.where(m > 0, 255 * (m - f) / np.where(m > 0, m, 1), 0)\n"
        "out = np.concatenate([np.floor(cmy + 0.5), 255 - m], axis=2)", 0},
};

TEST(KitChannels, SplitMatchesOutsideConversions) {
    const Pixels colours = cube();
    const KitImage image = ops_test::imageFrom(colours);
    for (const OutsideCase& c : kOutside) {
        const Pixels expected = ops_test::runPixels(c.python, colours);
        EXPECT_LE(largestDifference(split(image, c.space), expected), c.tolerance) << c.space;
    }
}

TEST(KitChannels, SplitThenCombineRestoresTheColours) {
    const Pixels colours = cube();
    const KitImage image = ops_test::imageFrom(colours);
    // Bounds per space; XYZ at 8 bits loses most in dark saturated colours.
    const int bound[] = {0, 4, 1, 2, 24};
    for (int space = 0; space <= 4; ++space) {
        KitImage c0, c1, c2;
        ASSERT_TRUE(image.Split(space, &c0, &c1, &c2));
        KitImage combined;
        ASSERT_TRUE(combined.Combine(&c0, &c1, &c2, nullptr, space)) << space;
        EXPECT_EQ(combined.GetBpp(), 24u);
        EXPECT_LE(largestDifference(ops_test::colorsOf(combined), colours), bound[space]) << space;
    }
}

// Hue, saturation and lightness of one colour in whole numbers and float reciprocals, written
// plainly: the split must give these bytes for every colour, at every position of a row.
std::array<uint8_t, 3> plainHsl(int r, int g, int b) {
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int sum = hi + lo, range = hi - lo;
    const int denominator = sum <= 255 ? sum : 510 - sum;
    const float toSat = denominator == 0 ? 0.0f : 1.0f / static_cast<float>(denominator);
    const float toHue = range == 0 ? 0.0f : 1.0f / static_cast<float>(6 * range);
    int sector = r == hi ? g - b : g == hi ? 2 * range + b - r : 4 * range + r - g;
    if (sector < 0) {
        sector += 6 * range;
    }
    return {static_cast<uint8_t>(255.0f * static_cast<float>(sector) * toHue + 0.5f),
            static_cast<uint8_t>(255.0f * static_cast<float>(range) * toSat + 0.5f),
            static_cast<uint8_t>((sum + 1) >> 1)};
}

// Splits `image` into HSL and counts the pixels that differ from plainHsl.
size_t hslMismatches(const KitImage& image) {
    KitImage c[3];
    EXPECT_TRUE(image.Split(1, &c[0], &c[1], &c[2]));
    size_t wrong = 0;
    for (uint32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* in = image.GetBits(y);
        for (uint32_t x = 0; x < image.GetWidth(); ++x) {
            const auto want = plainHsl(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            for (int k = 0; k < 3; ++k) {
                wrong += c[k].GetBits(y)[x] != want[static_cast<size_t>(k)] ? 1 : 0;
            }
        }
    }
    return wrong;
}

TEST(KitChannels, SplitHslGivesTheWholeNumberConversionForEveryColour) {
    // All 2^24 colours twice: in rows of 4096, a whole number of sixteen-pixel groups, so every
    // colour goes through the grouped arithmetic, and in rows of the odd width 4099, where some
    // colours fall in the pixels left at the end of a row.
    for (uint32_t width : {4096u, 4099u}) {
        const uint32_t height = ((1u << 24) + width - 1) / width;
        KitImage image;
        ASSERT_NE(image.Create(width, height, 24), nullptr);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = image.GetBits(y);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t colour = (y * width + x) & 0xFFFFFF;
                row[3 * x] = static_cast<uint8_t>(colour);
                row[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(colour >> 16);
            }
        }
        EXPECT_EQ(hslMismatches(image), 0u) << width;
    }
    // Every width up to 40 (the ends of rows that do not fill a whole group of pixels).
    std::mt19937 random(7);
    for (uint32_t width = 1; width <= 40; ++width) {
        KitImage small;
        ASSERT_NE(small.Create(width, 3, 24), nullptr);
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 3 * width; ++x) {
                small.GetBits(y)[x] = static_cast<uint8_t>(random());
            }
        }
        EXPECT_EQ(hslMismatches(small), 0u) << width;
    }
}

TEST(KitChannels, CombineTakesAlphaAndRefusesMismatches) {
    const KitImage image = ops_test::makeColorImage(12, 8);
    KitImage r, g, b;
    ASSERT_TRUE(image.Split(0, &r, &g, &b));
    KitImage combined;
    ASSERT_TRUE(combined.Combine(&r, &g, &b, &g, 0));
    ASSERT_TRUE(combined.AlphaIsValid());
    EXPECT_EQ(combined.AlphaGet(3, 4), image.GetPixelColor(3, 4).green);
    // Null channels are skipped.
    KitImage onlyRed;
    ASSERT_TRUE(image.Split(0, &onlyRed, nullptr, nullptr));
    EXPECT_TRUE(onlyRed.IsValid());

    KitImage small = ops_test::makeGreyImage(5, 5);
    KitImage target = ops_test::makeColorImage(4, 4);
    const Pixels before = ops_test::colorsOf(target);
    EXPECT_FALSE(target.Combine(&r, &small, &b, nullptr, 0));
    EXPECT_FALSE(std::string(target.GetLastError()).empty());
    EXPECT_FALSE(target.Combine(nullptr, &g, &b, nullptr, 0));
    EXPECT_FALSE(target.Combine(&r, &g, &b, nullptr, 5));
    EXPECT_FALSE(image.Split(9, &r, &g, &b));
    EXPECT_EQ(ops_test::colorsOf(target).data, before.data);
}

}  // namespace
