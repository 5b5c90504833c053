// Tone, colour and histogram operations against numpy, PIL and colorsys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Each case pairs an operation on a KitImage with the numpy expression that builds the same
// per-channel table from the float array f; rounded() wraps the expression, so it must not round
// or clip by itself.
struct TableCase {
    const char* name;
    std::function<bool(KitImage&)> op;
    const char* numpy;  // of float array f (0-255), rounded and clipped afterwards
};

// kTables is shared by both tone tests. By the numpy side, Light(20, 25) on a level of 200 gives
// 128 + 72 * 1.25 + 20 = 238, and Light(-20, -25) gives 128 + 72 * 0.75 - 20 = 162.
const TableCase kTables[] = {
    {"Negative", [](KitImage& i) { return i.Negative(); }, "255 - f"},
    {"Light", [](KitImage& i) { return i.Light(20, 25); }, "128 + (f - 128) * 1.25 + 20"},
    {"Darken", [](KitImage& i) { return i.Light(-20, -25); }, "128 + (f - 128) * 0.75 - 20"},
    {"Gamma", [](KitImage& i) { return i.Gamma(1.23); }, "255 * (f / 255) ** (1 / 1.23)"},
    {"Log", [](KitImage& i) { return i.HistogramLog(); }, "255 * np.log1p(f) / np.log(256)"},
    {"Root", [](KitImage& i) { return i.HistogramRoot(); }, "255 * np.sqrt(f / 255)"},
    {"ShiftRGB", [](KitImage& i) { return i.ShiftRGB(50, 0, -50); }, "f + np.array([50, 0, -50])"},
};

// The 0.5 is added before floor so that halves round up, not to even. The clip then brings back
// overshoot: Light on 250 gives 128 + 152.5 + 20 = 300.5, which is 301 and then 255.
std::string rounded(const std::string& expression) {
    return "f = a.astype(np.float64)\nout = np.clip(np.floor(" + expression + " + 0.5), 0, 255)";
}

// Every table runs on its own copy of one 40 x 30 colour image, and the whole interleaved pixel
// array must match numpy exactly, with no tolerance.
TEST(KitTone, TablesMatchNumpy) {
    const KitImage source = ops_test::makeColorImage(40, 30);
    const Pixels input = ops_test::colorsOf(source);
    for (const TableCase& c : kTables) {
        // A fresh copy per case, so the operations never stack on one another.
        KitImage image(source);
        ASSERT_TRUE(c.op(image)) << c.name;
        EXPECT_EQ(ops_test::colorsOf(image).data, ops_test::runPixels(rounded(c.numpy), input).data)
            << c.name;
    }
}

// On a palette image each operation may only rewrite palette entries. The indexes stay as they
// were, and the colours must equal those of running the same operation on a 24-bit copy.
TEST(KitTone, PaletteImagesChangeOnlyTheirPalette) {
    KitImage source = ops_test::makeColorImage(16, 9);
    // Reduces the source to 8 bits with a palette before the cases run.
    source.DecreaseBpp(8, false);
    for (const TableCase& c : kTables) {
        KitImage image(source);
        ASSERT_TRUE(c.op(image)) << c.name;
        EXPECT_EQ(image.GetBpp(), 8u);
        EXPECT_EQ(ops_test::indexesOf(image).data, ops_test::indexesOf(source).data) << c.name;
        // The reference widens the same palette image to 24 bits first, so its colours start
        // identical. Its return value is not checked; only its pixels are compared.
        KitImage wide(source);
        wide.IncreaseBpp(24);
        c.op(wide);
        EXPECT_EQ(ops_test::colorsOf(image).data, ops_test::colorsOf(wide).data) << c.name;
    }
}

// GrayScale must give an 8-bit image with an identity grey palette (entry 200 is 200), and indexes
// equal to PIL's 'L' conversion of the same colours.
TEST(KitTone, GrayScaleMatchesPil) {
    const KitImage source = ops_test::makeColorImage(37, 21);
    KitImage image(source);
    ASSERT_TRUE(image.GrayScale());
    EXPECT_EQ(image.GetBpp(), 8u);
    EXPECT_TRUE(image.IsGrayScale());
    EXPECT_EQ(image.GetPaletteColor(200).red, 200);
    EXPECT_EQ(
        ops_test::indexesOf(image).data,
        ops_test::runPixels("out = Image.fromarray(a).convert('L')", ops_test::colorsOf(source))
            .data);
}

// MeanGrey is checked against the plain average of the 20 x 10 = 200 grey levels. Threshold(100)
// must yield a 1-bit image whose bit is set only where grey is strictly above 100, so a level of
// exactly 100 gives 0.
TEST(KitTone, ThresholdAndMean) {
    KitImage image = ops_test::makeGreyImage(20, 10);
    const Pixels grey = ops_test::greyOf(image);
    double sum = 0;
    for (uint8_t g : grey.data) {
        sum += g;
    }
    EXPECT_NEAR(image.MeanGrey(), sum / 200.0, 1e-9);
    ASSERT_TRUE(image.Threshold(100));
    EXPECT_EQ(image.GetBpp(), 1u);
    const Pixels bits = ops_test::indexesOf(image);
    for (size_t i = 0; i < grey.data.size(); ++i) {
        EXPECT_EQ(bits.data[i], grey.data[i] > 100 ? 1 : 0);
    }
}

// Zero, negative, NaN and infinite exponents must each be refused, and each refusal must leave a
// non-empty error text.
TEST(KitTone, GammaRefusesBadExponents) {
    KitImage image = ops_test::makeColorImage(4, 4);
    for (double g : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(image.Gamma(g)) << g;
        EXPECT_STRNE(image.GetLastError(), "");
    }
}

// The cube holds 17 levels per channel (0, 16, ..., 240, and 256 clamped to 255), laid out as 289
// x 17 pixels, 4913 in all.
TEST(KitColour, HslMatchesColorsysOnACube) {
    Pixels cube;
    cube.width = 17 * 17;
    cube.height = 17;
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                cube.data.insert(cube.data.end(), {static_cast<uint8_t>(std::min(255, 16 * r)),
                                                   static_cast<uint8_t>(std::min(255, 16 * g)),
                                                   static_cast<uint8_t>(std::min(255, 16 * b))});
            }
        }
    }
    // colorsys returns (h, l, s) in 0..1. Columns [0, 2, 1] reorder them to H, S, L, which are
    // scaled to bytes with half-up rounding to match RGBtoHSL's layout.
    const Pixels hls = ops_test::runPixels(
        "f = a.reshape(-1, 3) / 255.0\n"
        "t = np.array([colorsys.rgb_to_hls(*p) for p in f])\n"
        "out = np.floor(t[:, [0, 2, 1]] * 255 + 0.5).reshape(a.shape)",
        cube);
    int worst = 0;
    int worstBack = 0;
    for (size_t i = 0; i < cube.data.size(); i += 3) {
        // KitRGBQuad's brace order is blue, green, red, alpha, so the cube's r, g, b bytes are
        // placed in reverse.
        const KitRGBQuad rgb{cube.data[i + 2], cube.data[i + 1], cube.data[i], 0};
        // The HSL result reuses the quad: red holds hue, green saturation, blue lightness.
        const KitRGBQuad hsl = KitImage::RGBtoHSL(rgb);
        int dh = std::abs(hsl.red - hls.data[i]);
        // Hue wraps at 255, so bytes 255 and 1 differ by min(254, 1) = 1, not 254.
        dh = std::min(dh, 255 - dh);  // hue is round
        worst = std::max({worst, dh, std::abs(hsl.green - hls.data[i + 1]),
                          std::abs(hsl.blue - hls.data[i + 2])});
        // The round trip is measured against the original colour, so it adds up the loss of
        // quantising H, S and L to bytes.
        const KitRGBQuad back = KitImage::HSLtoRGB(hsl);
        worstBack = std::max({worstBack, std::abs(back.red - rgb.red),
                              std::abs(back.green - rgb.green), std::abs(back.blue - rgb.blue)});
    }
    EXPECT_LE(worst, 1);
    EXPECT_LE(worstBack, 3) << "a round trip through bytes of H, S and L";
    EXPECT_EQ(KitImage::RGBtoHSL(KitRGBQuad{90, 90, 90, 0}).red, 0) << "grey has hue 0";
}

// A blend of 2.55 must give the same pixels as 1.0, and a blend of 0 must leave the image
// untouched. At full blend, a sample pixel's hue and saturation must land near the requested 12
// and 50.
TEST(KitColour, ColorizeBlendsAndClamps) {
    const KitImage source = ops_test::makeColorImage(10, 6);
    KitImage full(source), over(source), none(source);
    ASSERT_TRUE(full.Colorize(12, 50, 1.0));
    ASSERT_TRUE(over.Colorize(12, 50, 2.55));
    EXPECT_EQ(ops_test::colorsOf(full).data, ops_test::colorsOf(over).data) << "blend clamps to 1";
    ASSERT_TRUE(none.Colorize(12, 50, 0.0));
    EXPECT_EQ(ops_test::colorsOf(none).data, ops_test::colorsOf(source).data);
    const KitRGBQuad c = full.GetPixelColor(3, 2, false);
    const KitRGBQuad hsl = KitImage::RGBtoHSL(c);
    EXPECT_NEAR(hsl.red, 12, 3);
    EXPECT_NEAR(hsl.green, 50, 6);
}

// On a grey image, palette entry 0 must be the HSL colour (128, 255, 170) and entry 255 a pure
// red. A colour image is refused.
TEST(KitColour, HuePaletteRunsFromBlueToRed) {
    KitImage image = ops_test::makeGreyImage(8, 8);
    ASSERT_TRUE(image.HuePalette(1.0));
    EXPECT_EQ(image.GetPaletteColor(0), KitImage::HSLtoRGB(KitRGBQuad{128, 255, 170, 0}));
    EXPECT_EQ(image.GetPaletteColor(255).red, 255);
    EXPECT_LE(image.GetPaletteColor(255).green, 1);
    KitImage colour = ops_test::makeColorImage(4, 4);
    EXPECT_FALSE(colour.HuePalette(1.0));
}

// Histogram fills only the arrays that are not null and returns the largest count among them. The
// 12 x 8 image gives 96 counts in red.
TEST(KitHistogram, CountsTheSelectionAndSkipsNullArrays) {
    KitImage image = ops_test::makeColorImage(12, 8);
    int32_t red[256], grey[256];
    const int32_t largest = image.Histogram(red, nullptr, nullptr, grey);
    EXPECT_EQ(largest,
              std::max(*std::max_element(grey, grey + 256), *std::max_element(red, red + 256)));
    int total = 0;
    for (int v : red) {
        total += v;
    }
    EXPECT_EQ(total, 96);
    // Once a selection exists only selected pixels are counted: this rectangle yields 6.
    image.SelectionAddRect(KitRect{0, 3, 2, 0});
    image.Histogram(red);
    total = 0;
    for (int v : red) {
        total += v;
    }
    EXPECT_EQ(total, 6);
    EXPECT_EQ(image.Histogram(red, nullptr, nullptr, nullptr, 1), 0);

    // In a single-colour 5 x 4 image every filled array has one bin holding all 20 pixels, so the
    // largest count is 20.
    KitImage flat;
    flat.Create(5, 4, 24);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            flat.SetPixelColor(x, y, KitRGBQuad{30, 20, 10, 0});
        }
    }
    int32_t r[256], g[256], b[256], k[256];
    // The quad is blue-first, so red is 10 and blue is 30.
    EXPECT_EQ(flat.Histogram(r, g, b, k), 20);
    EXPECT_EQ(r[10], 20);
    EXPECT_EQ(b[30], 20);
}

TEST(KitHistogram, StretchNormaliseAndEqualiseMatchNumpy) {
    const KitImage source = ops_test::makeColorImage(30, 20);
    const Pixels input = ops_test::colorsOf(source);
    // Fixed-point luminance: the weights add up to 65536, and 32768 rounds before the shift, so
    // white maps to 255 and black to 0.
    const std::string grey =
        "g = (19595 * a[..., 0].astype(np.int64) + 38470 * a[..., 1] + 7471 * a[..., 2] + 32768) "
        ">> 16\n";
    // Stretch0 uses one min and max over all channels, Stretch1 one per channel, and Stretch2 the
    // grey range applied to each channel, which is why only it clips. Normalize skips 0.5% of
    // pixels at each end per channel (3 of 600 here). Equalize builds a table from the grey
    // cumulative count and applies it to every channel value.
    struct Case {
        const char* name;
        std::function<bool(KitImage&)> op;
        std::string numpy;
    } cases[] = {
        {"Stretch0", [](KitImage& i) { return i.HistogramStretch(0); },
         "lo, hi = a.min(), a.max()\nout = np.floor(255.0 * (a - lo) / (hi - lo) + 0.5)"},
        {"Stretch1", [](KitImage& i) { return i.HistogramStretch(1); },
         "lo, hi = a.min(axis=(0, 1)), a.max(axis=(0, 1))\nout = np.floor(255.0 * (a - lo) / (hi - "
         "lo) + 0.5)"},
        {"Stretch2", [](KitImage& i) { return i.HistogramStretch(2); },
         grey + "lo, hi = g.min(), g.max()\nout = np.clip(np.floor(255.0 * (a - lo) / (hi - lo) + "
                "0.5), 0, 255)"},
        {"Normalize", [](KitImage& i) { return i.HistogramNormalize(); },
         "n = a.shape[0] * a.shape[1]; skip = n * 5 // 1000\nout = np.empty_like(a, "
         "dtype=np.float64)\n"
         "for c in range(3):\n"
         "    cnt = np.bincount(a[..., c].ravel(), minlength=256); cs = np.cumsum(cnt); rs = "
         "np.cumsum(cnt[::-1])[::-1]\n"
         "    lo = int(np.argmax(cs > skip)); hi = 255 - int(np.argmax(rs[::-1] > skip))\n"
         "    out[..., c] = np.clip(np.floor(255.0 * (a[..., c] - lo) / (hi - lo) + 0.5), 0, 255)"},
        {"Equalize", [](KitImage& i) { return i.HistogramEqualize(); },
         grey + "cdf = np.cumsum(np.bincount(g.ravel(), minlength=256)); n = g.size; base = "
                "cdf[g.min()]\n"
                "lut = np.clip(np.floor(255.0 * (cdf.astype(np.float64) - base) / (n - base) + "
                "0.5), 0, 255)\nout = lut[a]"},
    };
    for (const Case& c : cases) {
        KitImage image(source);
        ASSERT_TRUE(c.op(image)) << c.name;
        // Widening to int64 keeps a - lo from wrapping, as uint8 arithmetic in numpy would.
        const Pixels want = ops_test::runPixels("a = a.astype(np.int64)\n" + c.numpy, input);
        EXPECT_EQ(ops_test::interiorDifference(ops_test::colorsOf(image), want, 0), 0) << c.name;
    }
}

// A flat image makes hi - lo zero. Every method must still succeed and leave the pixels as they
// were, while method 3 is refused.
TEST(KitHistogram, FlatImagesStayUnchanged) {
    KitImage flat;
    flat.Create(6, 5, 8);
    // Fills the whole buffer from row 0 with level 77.
    std::fill(flat.GetBits(0), flat.GetBits(0) + flat.GetSize(), 77);
    const Pixels before = ops_test::colorsOf(flat);
    for (int32_t method : {0, 1, 2}) {
        EXPECT_TRUE(flat.HistogramStretch(method));
    }
    EXPECT_TRUE(flat.HistogramNormalize());
    EXPECT_TRUE(flat.HistogramEqualize());
    EXPECT_EQ(ops_test::colorsOf(flat).data, before.data);
    EXPECT_FALSE(flat.HistogramStretch(3));
}

}  // namespace
