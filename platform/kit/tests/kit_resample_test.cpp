// Resample and Resample2 against PIL's resize and a plain separable loop.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Builds a PIL resize command for width w and height h with the named filter, run on a copy of the
// input pixels.
Pixels pilResize(const Pixels& input, uint32_t w, uint32_t h, const char* filter) {
    return ops_test::runPixels("out = Image.fromarray(a).resize((" + std::to_string(w) + ", " +
                                   std::to_string(h) + "), Image." + filter + ")",
                               input);
}

// Resample2 methods 2, 5 and 6 are compared with PIL's bilinear, bicubic and Lanczos filters, away
// from the borders where edge handling may differ.
TEST(KitResample, Resample2MatchesPilInside) {
    const KitImage source = ops_test::makeColorImage(57, 41);
    const Pixels input = ops_test::colorsOf(source);
    struct Case {
        int32_t method;
        const char* filter;
    } cases[] = {{2, "BILINEAR"}, {5, "BICUBIC"}, {6, "LANCZOS"}};
    for (const Case& c : cases) {
        for (auto [w, h] : {std::pair{97u, 70u}, std::pair{34u, 25u}, std::pair{20u, 60u}}) {
            KitImage image(source);
            ASSERT_TRUE(image.Resample2(w, h, c.method));
            // A border of 4 pixels is skipped when the width shrinks and 6 otherwise; e.g. 20x60
            // uses 4 even though its height grows.
            const uint32_t margin = w < 57 ? 4 : 6;
            EXPECT_LE(ops_test::interiorDifference(ops_test::colorsOf(image),
                                                   pilResize(input, w, h, c.filter), margin),
                      1)
                << c.filter << " " << w << "x" << h;
        }
    }
}

// Method 1 of Resample is nearest neighbour and must match PIL byte for byte at every size.
TEST(KitResample, NearestMatchesPil) {
    const KitImage source = ops_test::makeColorImage(23, 17);
    const Pixels input = ops_test::colorsOf(source);
    for (auto [w, h] : {std::pair{50u, 31u}, std::pair{10u, 9u}, std::pair{23u, 40u}}) {
        KitImage image(source);
        ASSERT_TRUE(image.Resample(w, h, 1));
        EXPECT_EQ(ops_test::colorsOf(image).data, pilResize(input, w, h, "NEAREST").data)
            << w << "x" << h;
    }
}

// The kernels written out once more, plainly.
double plainKernel(int32_t method, double t) {
    // The kernels are symmetric, so only the distance matters.
    t = std::fabs(t);
    // Cubic convolution with parameter a: at t = 0 it gives 1, and at t = 1 and t = 2 both pieces
    // give 0, e.g. the outer piece at t = 1 is a - 5a + 8a - 4a = 0.
    auto keys = [t](double a) {
        return t < 1   ? (a + 2) * t * t * t - (a + 3) * t * t + 1
               : t < 2 ? a * t * t * t - 5 * a * t * t + 8 * a * t - 4 * a
                       : 0.0;
    };
    switch (method) {
        case 3:
            // Cubic B-spline: 4/6 at the centre and 1/6 at t = 1 from both pieces, so it blurs
            // rather than passing through the samples.
            return t < 1 ? (3 * t * t * t - 6 * t * t + 4) / 6 : t < 2 ? std::pow(2 - t, 3) / 6 : 0;
        case 4:
            return keys(-0.75);
        default:
            // Every method not handled above, method 8 among them, uses this kernel, which is 1 at
            // t = 0 and falls to 0 at t = 1.
            return t < 1 ? 2 * t * t * t - 3 * t * t + 1 : 0;  // Hermite
    }
}

// One axis of a separable resampling: `at(i)` reads input i (clamped by the caller).
template <class At>
double plainAxis(int32_t method, uint32_t inSize, uint32_t outSize, uint32_t o, At&& at) {
    // Shrinking (scale > 1) stretches the kernel by the scale so that every input pixel
    // contributes; growing keeps it at width 1.
    const double scale = static_cast<double>(inSize) / outSize;
    const double widen = std::max(scale, 1.0);
    // Maps the centre of output pixel o to input coordinates, e.g. 31 inputs to 50 outputs gives
    // scale 0.62 and o = 0 lands at 0.31 - 0.5 = -0.19.
    const double centre = (o + 0.5) * scale - 0.5;
    // Method 8 reaches one pixel each side and the cubics reach two, both scaled by widen.
    const double radius = (method == 8 ? 1.0 : 2.0) * widen;
    double sum = 0, weights = 0;
    // Walks every input index the kernel can reach, including indexes off either end.
    for (int64_t i = static_cast<int64_t>(std::floor(centre - radius)); i <= centre + radius; ++i) {
        const double w = plainKernel(method, (centre - static_cast<double>(i)) / widen);
        // Indexes off the edge repeat the first or last pixel.
        const int64_t c = std::clamp<int64_t>(i, 0, static_cast<int64_t>(inSize) - 1);
        sum += w * at(static_cast<uint32_t>(c));
        weights += w;
    }
    // Dividing by the sum of weights keeps a flat area flat even where clamped taps repeat the
    // edge pixel.
    return sum / weights;
}

// Methods 3, 4 and 8 on a grey picture, growing and shrinking, against a two-pass reference; one
// level of difference is allowed.
TEST(KitResample, OtherKernelsMatchAPlainLoop) {
    const KitImage source = ops_test::makeGreyImage(31, 23);
    const Pixels in = ops_test::greyOf(source);
    for (int32_t method : {3, 4, 8}) {
        for (auto [w, h] : {std::pair{50u, 40u}, std::pair{17u, 11u}}) {
            KitImage image(source);
            ASSERT_TRUE(image.Resample2(w, h, method));
            // A grey picture must stay 8-bit so greyOf reads single bytes.
            ASSERT_EQ(image.GetBpp(), 8u);
            const Pixels got = ops_test::greyOf(image);
            // Rows first, rounded to bytes, then columns.
            std::vector<double> rows(static_cast<size_t>(w) * in.height);
            for (uint32_t y = 0; y < in.height; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    double v =
                        plainAxis(method, in.width, w, x, [&](uint32_t i) { return in.at(i, y); });
                    // Rounded and clamped like a byte, matching an implementation that stores the
                    // intermediate rows as bytes.
                    rows[y * w + x] = std::clamp(std::round(v), 0.0, 255.0);
                }
            }
            int worst = 0;
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    // The vertical pass reads the rounded rows of column x.
                    double v = plainAxis(method, in.height, h, y,
                                         [&](uint32_t i) { return rows[i * w + x]; });
                    worst = std::max(
                        worst, std::abs(int(std::clamp(std::round(v), 0.0, 255.0)) - got.at(x, y)));
                }
            }
            EXPECT_LE(worst, 1) << "method " << method << " " << w << "x" << h;
        }
    }
}

TEST(KitResample, RefusesBadSizesAndMethods) {
    KitImage image = ops_test::makeColorImage(8, 6);
    // A zero width is refused.
    EXPECT_FALSE(image.Resample(0, 5));
    EXPECT_FALSE(image.Resample2(5, -1));
    // A width of 70000 is refused.
    EXPECT_FALSE(image.Resample2(70000, 5));
    // Resample2 does not accept method 7.
    EXPECT_FALSE(image.Resample2(5, 5, 7));
    // Resample does not accept method 2.
    EXPECT_FALSE(image.Resample(5, 5, 2));
    EXPECT_STRNE(image.GetLastError(), "");
    // After the refusals the image keeps its width of 8.
    EXPECT_EQ(image.GetWidth(), 8u);
}

TEST(KitResample, NearestKeepsPaletteAndDestinationGetsTheRecord) {
    KitImage image = ops_test::makeColorImage(8, 6);
    // 4-bit palette picture; the return value is not checked.
    image.DecreaseBpp(4, false);
    image.GetRawScan().dpi = 2900;
    // Nearest resampling keeps the palette depth instead of widening.
    ASSERT_TRUE(image.Resample(16, 12, 1));
    EXPECT_EQ(image.GetBpp(), 4u);
    KitImage into;
    // With a destination given, the result goes into `into`, which also gets the raw-scan record,
    // while the image itself keeps its 16x12 size.
    ASSERT_TRUE(image.Resample2(4, 3, 2, 5, &into));
    EXPECT_EQ(into.GetWidth(), 4u);
    EXPECT_EQ(into.GetRawScan().dpi, 2900);
    EXPECT_EQ(image.GetWidth(), 16u);
}

}  // namespace
