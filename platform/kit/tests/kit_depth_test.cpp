// Bit depth: IncreaseBpp, DecreaseBpp (nearest colours, error diffusion, standard palettes),
// Dither and the octree quantiser.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/kit/ops/CColorQuantizer.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Returns the palette index with the smallest squared RGB distance; the strict comparison means
// ties go to the lowest index, and the -1 sentinel makes the first entry the initial best.
int nearestPlain(const std::vector<KitRGBQuad>& pal, int r, int g, int b) {
    int best = 0;
    long bestD = -1;
    for (size_t i = 0; i < pal.size(); ++i) {
        const long dr = pal[i].red - r, dg = pal[i].green - g, db = pal[i].blue - b;
        const long d = dr * dr + dg * dg + db * db;
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Indexes top-down, by plain search and plain Floyd-Steinberg (errors times 16, each
// adjusted value = value + error / 16 truncated, clamped).
std::vector<uint8_t> plainMap(const Pixels& in, const std::vector<KitRGBQuad>& pal, bool diffuse) {
    const int w = static_cast<int>(in.width), h = static_cast<int>(in.height);
    // The error grid has one padding column on each side and one extra row, so the x-1, x+1 and
    // y+1 taps at the image edges land in padding instead of needing bounds checks.
    std::vector<int> err(static_cast<size_t>((w + 2) * (h + 1) * 3), 0);
    // Column x is stored at offset x + 1, so x = -1 maps to the left padding column.
    auto e = [&](int x, int y, int c) -> int& {
        return err[static_cast<size_t>(((y * (w + 2)) + x + 1) * 3 + c)];
    };
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                v[c] = in.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                             static_cast<uint32_t>(c));
                if (diffuse) {
                    // C++ integer division truncates toward zero, so an accumulated error of -20
                    // adds -1, not -2; the sum is clamped before the palette search.
                    v[c] = std::clamp(v[c] + e(x, y, c) / 16, 0, 255);
                }
            }
            const int i = nearestPlain(pal, v[0], v[1], v[2]);
            out.push_back(static_cast<uint8_t>(i));
            // The quantisation error comes from the clamped, adjusted value, so clamped-off error
            // is not passed on.
            const int q[3] = {v[0] - pal[static_cast<size_t>(i)].red,
                              v[1] - pal[static_cast<size_t>(i)].green,
                              v[2] - pal[static_cast<size_t>(i)].blue};
            for (int c = 0; c < 3 && diffuse; ++c) {
                // The weights 7, 3, 5 and 1 sum to 16, matching the /16 applied when the error is
                // read back.
                e(x + 1, y, c) += 7 * q[c];
                e(x - 1, y + 1, c) += 3 * q[c];
                e(x, y + 1, c) += 5 * q[c];
                e(x + 1, y + 1, c) += q[c];
            }
        }
    }
    return out;
}

std::vector<KitRGBQuad> paletteOf(const KitImage& image) {
    // Copies only the first GetNumColors entries, so a palette shorter than 1 << bpp compares at
    // its real length.
    return {image.GetPalette(), image.GetPalette() + image.GetNumColors()};
}

TEST(KitDepth, DecreaseBppMatchesAPlainLoop) {
    const KitImage source =
        ops_test::makeColorImage(1300, 900);  // large enough for the colour table
    const Pixels input = ops_test::colorsOf(source);
    for (uint32_t bits : {1u, 4u, 8u}) {
        for (bool diffuse : {false, true}) {
            KitImage image(source);
            // Every depth and diffusion setting starts from a fresh copy of the same source, so no
            // run sees another's output.
            ASSERT_TRUE(image.DecreaseBpp(bits, diffuse));
            ASSERT_EQ(image.GetBpp(), bits);
            // The reference mapping runs against the palette the image chose itself, so this
            // checks only index assignment and diffusion, not palette choice.
            EXPECT_EQ(ops_test::indexesOf(image).data, plainMap(input, paletteOf(image), diffuse))
                << bits << " bits, diffusion " << diffuse;
        }
    }
}

TEST(KitDepth, StandardPalettes) {
    KitImage colour = ops_test::makeColorImage(8, 8);
    KitImage one(colour), four(colour), eight(colour);
    one.DecreaseBpp(1, false);
    // One bit gives exactly two entries, black then white.
    EXPECT_EQ(paletteOf(one), (std::vector<KitRGBQuad>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
    four.DecreaseBpp(4, false);
    EXPECT_EQ(four.GetPaletteColor(1), (KitRGBQuad{0, 0, 128, 0})) << "maroon";
    EXPECT_EQ(four.GetPaletteColor(7), (KitRGBQuad{192, 192, 192, 0})) << "silver";
    EXPECT_EQ(four.GetPaletteColor(12), (KitRGBQuad{255, 0, 0, 0})) << "blue";
    eight.DecreaseBpp(8, false);
    // Index 51 = 36·1 + 6·2 + 3; the expected components are these three digits times 51, in the
    // order 3, 2, 1.
    EXPECT_EQ(eight.GetPaletteColor(36 * 1 + 6 * 2 + 3), (KitRGBQuad{153, 102, 51, 0}));
    EXPECT_EQ(eight.GetPaletteColor(216).red, 6);
    EXPECT_EQ(eight.GetPaletteColor(255).red, 249);
    KitImage grey = ops_test::makeGreyImage(8, 8);
    grey.DecreaseBpp(4, false);
    EXPECT_EQ(grey.GetPaletteColor(15).red, 255);
    // A four-bit grey ramp steps by 255 / 15 = 17, so entry 1 is 17 and entry 15 is 255.
    EXPECT_EQ(grey.GetPaletteColor(1).red, 17);
}

TEST(KitDepth, GivenPalettesAreClampedAndTransparencyIsDropped) {
    KitImage image = ops_test::makeColorImage(10, 10);
    image.SetTransIndex(3);
    image.AlphaCreate();
    std::array<KitRGBQuad, 256> pal{};
    for (size_t i = 0; i < pal.size(); ++i) {
        pal[i] = KitRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77, 0};
    }
    KitImage few(image);
    // A given palette of 5 entries is kept at its own length rather than padded to 16.
    ASSERT_TRUE(few.DecreaseBpp(4, false, pal.data(), 5));
    EXPECT_EQ(few.GetNumColors(), 5u);
    // Reducing with a given palette clears the transparent index but keeps the alpha channel.
    EXPECT_EQ(few.GetTransIndex(), -1);
    EXPECT_TRUE(few.AlphaIsValid());
    ASSERT_TRUE(image.DecreaseBpp(4, false, pal.data(), 200));
    // 200 given entries are cut to the 16 a four-bit image can hold.
    EXPECT_EQ(image.GetNumColors(), 16u);
    // A depth of 2 is rejected.
    EXPECT_FALSE(image.DecreaseBpp(2, false));
}

TEST(KitDepth, IncreaseBpp) {
    KitImage image = ops_test::makeColorImage(9, 5);
    image.DecreaseBpp(1, false);
    const Pixels colours = ops_test::colorsOf(image);
    ASSERT_TRUE(image.IncreaseBpp(4));
    // Widening from 1 to 4 bits must reproduce every pixel's colour exactly.
    EXPECT_EQ(ops_test::colorsOf(image).data, colours.data);
    ASSERT_TRUE(image.IncreaseBpp(24));
    EXPECT_EQ(image.GetBpp(), 24u);
    EXPECT_EQ(ops_test::colorsOf(image).data, colours.data);
    // IncreaseBpp refuses a target below the current depth and leaves the depth at 24.
    EXPECT_FALSE(image.IncreaseBpp(8));
    EXPECT_EQ(image.GetBpp(), 24u);
    // Sixteen bits is rejected as a target even though it is below 24.
    EXPECT_FALSE(image.IncreaseBpp(16));
}

// One error-diffusion kernel: the method number passed to Dither, the divisor applied when error
// is read back, and the taps relative to the current pixel; in each kernel below the divisor
// equals the sum of its weights, for example 7 + 3 + 5 + 1 = 16.
struct Kernel {
    int32_t method;
    int divisor;
    std::vector<std::array<int, 3>> taps;  // dx, dy, weight
};

TEST(KitDither, DiffusionMatchesAPlainLoop) {
    const std::vector<Kernel> kernels = {
        {0, 16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}},
        {2, 32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}},
        {3,
         42,
         {{1, 0, 8},
          {2, 0, 4},
          {-2, 1, 2},
          {-1, 1, 4},
          {0, 1, 8},
          {1, 1, 4},
          {2, 1, 2},
          {-2, 2, 1},
          {-1, 2, 2},
          {0, 2, 4},
          {1, 2, 2},
          {2, 2, 1}}},
        {4,
         48,
         {{1, 0, 7},
          {2, 0, 5},
          {-2, 1, 3},
          {-1, 1, 5},
          {0, 1, 7},
          {1, 1, 5},
          {2, 1, 3},
          {-2, 2, 1},
          {-1, 2, 3},
          {0, 2, 5},
          {1, 2, 3},
          {2, 2, 1}}},
        {5,
         32,
         {{1, 0, 5},
          {2, 0, 3},
          {-2, 1, 2},
          {-1, 1, 4},
          {0, 1, 5},
          {1, 1, 4},
          {2, 1, 2},
          {-1, 2, 2},
          {0, 2, 3},
          {1, 2, 2}}},
        {6,
         200,
         {{2, 0, 32},
          {-3, 1, 12},
          {-1, 1, 26},
          {1, 1, 30},
          {3, 1, 16},
          {-2, 2, 12},
          {0, 2, 26},
          {2, 2, 12},
          {-3, 3, 5},
          {-1, 3, 12},
          {1, 3, 12},
          {3, 3, 5}}},
    };
    const KitImage source = ops_test::makeColorImage(53, 37);
    const Pixels grey = ops_test::greyOf(source);
    const int w = 53, h = 37;
    for (const Kernel& k : kernels) {
        // The accumulator is three columns wider on each side and three rows taller, covering the
        // widest taps (dx from -3 to 3, dy up to 3 in the last kernel) without bounds checks.
        std::vector<int> acc(static_cast<size_t>((w + 6) * (h + 3)), 0);
        std::vector<uint8_t> want;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int value = grey.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) +
                                  acc[static_cast<size_t>(y * (w + 6) + x + 3)] / k.divisor;
                // Threshold 128 with index 1 as white; the error is the value minus 255 or 0.
                const bool white = value >= 128;
                want.push_back(white ? 1 : 0);
                for (const auto& t : k.taps) {
                    acc[static_cast<size_t>((y + t[1]) * (w + 6) + x + 3 + t[0])] +=
                        (value - (white ? 255 : 0)) * t[2];
                }
            }
        }
        KitImage image(source);
        ASSERT_TRUE(image.Dither(k.method));
        EXPECT_EQ(image.GetBpp(), 1u);
        EXPECT_EQ(ops_test::indexesOf(image).data, want) << "method " << k.method;
    }
}

TEST(KitDither, FlatGreysGiveTheirShareOfWhite) {
    // Method 1 has no plain-loop reference, so this share check is its only coverage, along with
    // method 7.
    for (int32_t method : {0, 1, 2, 3, 4, 5, 6, 7}) {
        for (int share : {25, 50, 75}) {
            KitImage image;
            image.Create(200, 200, 8);
            std::fill(
                image.GetBits(0), image.GetBits(0) + image.GetSize(),
                static_cast<uint8_t>(std::lround(share * 255 / 100.0 + (share == 50 ? 0.5 : 0))));
            ASSERT_TRUE(image.Dither(method));
            int white = 0;
            for (uint8_t i : ops_test::indexesOf(image).data) {
                // Output indexes are 0 or 1, so the sum counts white pixels out of 200 × 200 =
                // 40000.
                white += i;
            }
            // The share of white must be within one percentage point of the grey level's share of
            // 255.
            EXPECT_NEAR(white * 100.0 / 40000, share, 1.0)
                << "method " << method << " share " << share;
        }
    }
    KitImage image = ops_test::makeColorImage(4, 4);
    // Method numbers stop at 7; 8 is rejected.
    EXPECT_FALSE(image.Dither(8));
}

TEST(KitDither, OrderedMatchesTheBayerRule) {
    const KitImage source = ops_test::makeGreyImage(21, 13);
    const Pixels grey = ops_test::greyOf(source);
    const int b4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    KitImage image(source);
    ASSERT_TRUE(image.Dither(7));
    const Pixels got = ops_test::indexesOf(image);
    for (uint32_t y = 0; y < 13; ++y) {
        for (uint32_t x = 0; x < 21; ++x) {
            // The test is grey ≥ 16 × b + 8: with b = 0 any grey of 8 or more is white, with b =
            // 15 only 248 or more.
            EXPECT_EQ(got.at(x, y), 16 * grey.at(x, y) >= 256 * b4[y % 4][x % 4] + 128 ? 1 : 0);
        }
    }
}

double meanSquaredError(const Pixels& a, const Pixels& b) {
    double sum = 0;
    // Assumes both images have the same number of samples.
    for (size_t i = 0; i < a.data.size(); ++i) {
        const double d = a.data[i] - b.data[i];
        sum += d * d;
    }
    return sum / static_cast<double>(a.data.size());
}

TEST(KitQuantizer, KeepsTheLimitAndBeatsPilsOctree) {
    const KitImage source = ops_test::makeColorImage(120, 90, 7);
    const Pixels input = ops_test::colorsOf(source);
    for (uint32_t colours : {2u, 16u, 64u, 256u}) {
        CColorQuantizer quantizer(colours, 8);
        ASSERT_TRUE(quantizer.ProcessImage(source));
        // The quantiser may produce fewer colours than asked for but never more.
        EXPECT_LE(quantizer.GetColorCount(), colours);
        std::vector<KitRGBQuad> pal(256);
        // SetColorTable fills the first GetColorCount entries of a 256-entry buffer, and only that
        // many are passed on.
        quantizer.SetColorTable(pal.data());
        KitImage image(source);
        ASSERT_TRUE(image.DecreaseBpp(8, false, pal.data(), quantizer.GetColorCount()));
        const Pixels pil = ops_test::runPixels(
            "out = np.asarray(Image.fromarray(a).quantize(" + std::to_string(colours) +
                ", method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE).convert('RGB'))",
            input);
        const double ours = meanSquaredError(ops_test::colorsOf(image), input);
        const double theirs = meanSquaredError(pil, input);
        // The error after mapping to the quantiser's palette must be at most 1.5 times that of the
        // Python imaging library's fast octree with dithering off.
        EXPECT_LE(ours, 1.5 * theirs) << colours << " colours";
    }
}

TEST(KitQuantizer, FewColoursAreKeptExactly) {
    KitImage image;
    image.Create(30, 20, 24);
    const KitRGBQuad colours[5] = {
        {1, 2, 3, 0}, {200, 10, 10, 0}, {10, 200, 10, 0}, {9, 9, 250, 0}, {128, 128, 129, 0}};
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 30; ++x) {
            // (7x + 3y) mod 5 puts all five colours in each row and each column.
            image.SetPixelColor(x, y, colours[(x * 7 + y * 3) % 5]);
        }
    }
    const Pixels before = ops_test::colorsOf(image);
    for (uint32_t limit : {5u, 6u, 256u}) {
        CColorQuantizer quantizer(limit, 8);
        ASSERT_TRUE(quantizer.ProcessImage(image));
        // With a limit of at least five, exactly the five distinct colours come back and map every
        // pixel to its original value.
        EXPECT_EQ(quantizer.GetColorCount(), 5u);
        KitImage mapped(image);
        mapped.DecreaseBpp(8, false, quantizer.GetPalette().data(), quantizer.GetColorCount());
        EXPECT_EQ(ops_test::colorsOf(mapped).data, before.data) << limit;
    }
    // The second argument is 3 here, against 8 elsewhere; only the colour limit is checked.
    CColorQuantizer coarse(4, 3);
    ASSERT_TRUE(coarse.ProcessImage(image));
    EXPECT_LE(coarse.GetColorCount(), 4u);
    KitImage empty;
    // An image that was never created is rejected.
    EXPECT_FALSE(coarse.ProcessImage(empty));
}

}  // namespace
