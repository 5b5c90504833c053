// Neighbourhood filters against plain loops written here, Median against PIL, and the
// random and diffusion operations against their invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/ops_support.h"

namespace {

using ops_test::Pixels;

// Value of channel c at display (x + dx, y + dy), the edge repeated.
uint8_t at(const Pixels& p, int64_t x, int64_t y, uint32_t c) {
    // Coordinates outside the picture take the nearest edge pixel, so windows near the border
    // repeat edge values.
    x = std::clamp<int64_t>(x, 0, p.width - 1);
    y = std::clamp<int64_t>(y, 0, p.height - 1);
    return p.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y), c);
}

// Applies fn(window values in row order) per pixel and channel over offsets first..last.
Pixels windowed(const Pixels& in, int size, const std::function<int(const std::vector<int>&)>& fn) {
    Pixels out = in;
    // Offsets run from first to last: -1..1 for size 3 and -2..2 for size 5. Even sizes lean left
    // and up, with -1..0 for size 2 and -2..1 for size 4.
    const int first = -(size / 2), last = size - 1 - size / 2;
    std::vector<int> v;
    for (uint32_t y = 0; y < in.height; ++y) {
        for (uint32_t x = 0; x < in.width; ++x) {
            for (uint32_t c = 0; c < in.channels; ++c) {
                v.clear();
                for (int dy = first; dy <= last; ++dy) {
                    for (int dx = first; dx <= last; ++dx) {
                        // Values are pushed row by row, so v[i] lines up with kernel[i] in
                        // row-major order.
                        v.push_back(at(in, int64_t{x} + dx, int64_t{y} + dy, c));
                    }
                }
                // The reference result is clamped to 0..255 before it is stored as a byte.
                out.data[(size_t{y} * in.width + x) * in.channels + c] =
                    static_cast<uint8_t>(std::clamp(fn(v), 0, 255));
            }
        }
    }
    return out;
}

struct KernelCase {
    // Label used only in failure messages.
    const char* name;
    int size;
    std::vector<int32_t> kernel;
    // A divisor of 0 is treated as 1 by both reference loops.
    int divisor;
    // Added after dividing and rounding, before clamping to 0..255.
    int offset;
};

const KernelCase kKernels[] = {
    {"Emboss", 3, {0, 0, -1, 0, 0, 0, 1, 0, 0}, 0, 127},
    {"Blur", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0},
    {"Soften", 3, {1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0},
    {"Sharpen", 3, {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0},
    {"Edge", 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, -1, 255},
    {"Gaussian3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},
    {"Gaussian5", 5, {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0}, 52, 0},
    {"Even", 2, {1, 2, 3, 4}, 10, 0},
};

TEST(KitFilters, KernelsEqualAPlainLoop) {
    for (const bool grey : {false, true}) {
        const KitImage source = grey ? ops_test::makeGreyImage(23, 17) : ops_test::makeColorImage(23, 17);
        const Pixels in = grey ? ops_test::greyOf(source) : ops_test::colorsOf(source);
        for (const KernelCase& k : kKernels) {
            KitImage image(source);
            ASSERT_TRUE(image.Filter(k.kernel.data(), k.size, k.divisor, k.offset)) << k.name;
            EXPECT_EQ(image.GetBpp(), grey ? 8u : 24u);
            const Pixels expected = windowed(in, k.size, [&](const std::vector<int>& v) {
                long sum = 0;
                for (size_t i = 0; i < v.size(); ++i) {
                    sum += v[i] * k.kernel[i];
                }
                const double d = k.divisor == 0 ? 1.0 : k.divisor;
                // floor(x + 0.5) rounds halves upward, so -2.5 becomes -2 and 2.5 becomes 3.
                return static_cast<int>(std::floor(sum / d + 0.5)) + k.offset;
            });
            EXPECT_EQ((grey ? ops_test::greyOf(image) : ops_test::colorsOf(image)).data, expected.data)
                << k.name << (grey ? " grey" : " colour");
        }
    }
}

// The plain loop's answer for one kernel: round(sum / divisor) + offset per pixel and channel.
Pixels correlated(const Pixels& in, const std::vector<int32_t>& kernel, int size, int divisor, int offset) {
    // This matches the loop in KernelsEqualAPlainLoop. The sum is held in 64 bits, and the result
    // is limited to -1..256 before the int cast, so offsets of five million cannot overflow.
    return windowed(in, size, [&](const std::vector<int>& v) {
        int64_t sum = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            sum += int64_t{v[i]} * kernel[i];
        }
        const double d = divisor == 0 ? 1.0 : divisor;
        const double r = std::floor(static_cast<double>(sum) / d + 0.5) + offset;
        return static_cast<int>(std::clamp(r, -1.0, 256.0));
    });
}

// Random kernels (negative weights, zero sums, weights whose sums need more than 16 bits),
// divisors of both signs and offsets far outside the byte range, on images of odd sizes whose
// rows end part-way through the vector loops, grey and colour.
TEST(KitFilters, RandomKernelsEqualAPlainLoop) {
    // A fixed seed makes every run test the same 48 cases.
    std::mt19937 random(35);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 48; ++round) {
        // Every third round, from round 2 on, uses a grey image; the others use colour.
        const bool grey = round % 3 == 2;
        const auto width = static_cast<uint32_t>(pick(1, 70)), height = static_cast<uint32_t>(pick(1, 70));
        KitImage source;
        if (grey) {
            source = ops_test::makeGreyImage(width, height, static_cast<unsigned>(round));
        } else {
            Pixels noise{width, height, 3, std::vector<uint8_t>(size_t{width} * height * 3)};
            for (uint8_t& b : noise.data) {
                const int r = pick(0, 9);
                b = static_cast<uint8_t>(r == 0 ? 0 : r == 1 ? 255 : pick(0, 255));  // many extremes
            }
            source = ops_test::imageFrom(noise);
        }
        const Pixels in = grey ? ops_test::greyOf(source) : ops_test::colorsOf(source);
        const int size = pick(1, 5);
        // Weight reach: 2000 when round % 8 is 7, otherwise 3 when round % 4 is 1, otherwise 64.
        const int reach = round % 8 == 7 ? 2000 : round % 4 == 1 ? 3 : 64;
        std::vector<int32_t> kernel(static_cast<size_t>(size * size));
        for (int32_t& k : kernel) {
            // One weight in four, on average, is zero.
            k = pick(0, 3) == 0 ? 0 : pick(-reach, reach);
        }
        if (round % 5 == 0) {  // weights that sum to zero
            int32_t total = 0;
            for (int32_t k : kernel) {
                total += k;
            }
            // Subtracting the total from the middle weight makes the weights sum to exactly zero.
            kernel[kernel.size() / 2] -= total;
        }
        // Eleven divisors and seven offsets, indexed by pick(0, 10) and pick(0, 6). Each list's
        // pick calls run when the list is built, in the order written.
        const int divisors[] = {0, 1, -1, 16, 52, -7, pick(2, 300), -pick(2, 300), 1 << 20, (1 << 20) + 1, -3000000};
        const int offsets[] = {0, 127, 255, -300, pick(-600, 600), 5000000, -5000000};
        const int divisor = divisors[pick(0, 10)], offset = offsets[pick(0, 6)];
        KitImage image(source);
        ASSERT_TRUE(image.Filter(kernel.data(), size, divisor, offset));
        EXPECT_EQ((grey ? ops_test::greyOf(image) : ops_test::colorsOf(image)).data,
                  correlated(in, kernel, size, divisor, offset).data)
            << "round " << round << " " << width << "x" << height << " size " << size
            << " divisor " << divisor << " offset " << offset;
    }
}

// Morphology uses the same windowed loop. Even sizes use the left-and-up-leaning offsets of
// windowed.
TEST(KitFilters, MorphologyEqualsAPlainLoop) {
    const KitImage source = ops_test::makeColorImage(19, 14, 3);
    const Pixels in = ops_test::colorsOf(source);
    struct Case {
        const char* name;
        std::function<bool(KitImage&, int)> op;
        std::function<int(const std::vector<int>&)> ref;
    };
    const Case cases[] = {
        {"Erode", [](KitImage& i, int k) { return i.Erode(k); },
         [](const std::vector<int>& v) { return *std::min_element(v.begin(), v.end()); }},
        {"Dilate", [](KitImage& i, int k) { return i.Dilate(k); },
         [](const std::vector<int>& v) { return *std::max_element(v.begin(), v.end()); }},
        {"Edge", [](KitImage& i, int k) { return i.Edge(k); },
         [](const std::vector<int>& v) {
             return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
         }},
        {"Median", [](KitImage& i, int k) { return i.Median(k); },
         [](std::vector<int> v) {
             std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
             return v[v.size() / 2];
         }},
    };
    for (const Case& c : cases) {
        for (int k : {2, 3, 4, 5}) {
            // Even median windows are skipped here. NothingToDoAndRefusals expects Median(4) to be
            // refused.
            if (std::string(c.name) == "Median" && k % 2 == 0) {
                continue;
            }
            KitImage image(source);
            ASSERT_TRUE(c.op(image, k)) << c.name << k;
            EXPECT_EQ(ops_test::colorsOf(image).data, windowed(in, k, c.ref).data) << c.name << k;
        }
    }
}

TEST(KitFilters, ContourEqualsSobel) {
    const KitImage source = ops_test::makeColorImage(21, 13, 5);
    const Pixels in = ops_test::colorsOf(source);
    KitImage image(source);
    ASSERT_TRUE(image.Contour());
    const Pixels expected = windowed(in, 3, [](const std::vector<int>& v) {
        // v[0..2] is the top row and v[6..8] the bottom. sx is the right column minus the left,
        // with the middle row doubled. sy is the bottom row minus the top.
        const int sx = (v[2] + 2 * v[5] + v[8]) - (v[0] + 2 * v[3] + v[6]);
        const int sy = (v[6] + 2 * v[7] + v[8]) - (v[0] + 2 * v[1] + v[2]);
        // The sum of absolute values is capped at 255 and inverted, so flat areas come out 255.
        return 255 - std::min(255, std::abs(sx) + std::abs(sy));
    });
    EXPECT_EQ(ops_test::colorsOf(image).data, expected.data);
}

TEST(KitFilters, MedianEqualsPil) {
    const KitImage source = ops_test::makeColorImage(31, 22, 7);
    KitImage image(source);
    ASSERT_TRUE(image.Median(3));
    const Pixels pil = ops_test::runPixels(
        "from PIL import ImageFilter\nout = Image.fromarray(a).filter(ImageFilter.MedianFilter(3))",
        ops_test::colorsOf(source));
    // PIL leaves no border rule of its own choosing inside; compare away from the edge.
    EXPECT_EQ(ops_test::interiorDifference(ops_test::colorsOf(image), pil, 1), 0);
}

TEST(KitFilters, NothingToDoAndRefusals) {
    const KitImage source = ops_test::makeColorImage(9, 7);
    const int32_t one = 1;
    KitImage image(source);
    // Size 0 for Filter, 0 for Erode, Noise and Jitter, -3 for Median, and a zero, NaN or
    // zero-iteration Repair all succeed without change.
    EXPECT_TRUE(image.Filter(&one, 0, 1, 0));
    EXPECT_TRUE(image.Erode(0));
    EXPECT_TRUE(image.Median(-3));
    EXPECT_TRUE(image.Noise(0));
    EXPECT_TRUE(image.Jitter(0));
    EXPECT_TRUE(image.Repair(0.0, 3, 0));
    EXPECT_TRUE(image.Repair(NAN, 3, 0));
    EXPECT_TRUE(image.Repair(0.2, 0, 0));
    EXPECT_EQ(ops_test::colorsOf(image).data, ops_test::colorsOf(source).data);
    EXPECT_FALSE(image.Median(4));
    // The Repair spaces tested elsewhere are 0 to 4, and 7 is refused.
    EXPECT_FALSE(image.Repair(0.2, 1, 7));
    // Weights whose totals pass 32 bits are refused like any other too-large kernel: a 2 x 2
    // kernel of INT32_MAX, INT32_MAX, 2, 0 totals exactly 2^32, which wraps to zero in 32 bits.
    const int32_t huge[] = {INT32_MAX, INT32_MAX, 2, 0};
    EXPECT_FALSE(image.Filter(huge, 2, 1, 0));
    // The net total of these weights is only -2, yet the negatives and positives each pass 32
    // bits, and refusal is still expected.
    const int32_t hugeBothWays[] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_FALSE(image.Filter(hugeBothWays, 2, 1, 0));
    EXPECT_EQ(ops_test::colorsOf(image).data, ops_test::colorsOf(source).data);
    // Windows wider than the image are clamped; a 1 x 1 image stays itself.
    KitImage wide(source);
    // A window of 1000 around a 9 x 7 image must still succeed.
    EXPECT_TRUE(wide.Dilate(1000));
    KitImage dot = ops_test::makeColorImage(1, 1);
    const Pixels before = ops_test::colorsOf(dot);
    // In a 1 x 1 image every window value is the one pixel. Median and Erode keep it, and Blur
    // gives 9 * v / 9 = v.
    EXPECT_TRUE(dot.Median(5) && dot.Erode(3) && dot.Filter(kKernels[1].kernel.data(), 3, 9, 0));
    EXPECT_EQ(ops_test::colorsOf(dot).data, before.data);
    KitImage empty;
    EXPECT_FALSE(empty.Erode(3));
}

TEST(KitFilters, CancelLeavesTheImage) {
    const KitImage source = ops_test::makeColorImage(12, 9);
    KitImage image(source);
    // An escape value of 1 makes each operation give up and leave the pixels as they were.
    image.SetEscape(1);
    EXPECT_FALSE(image.Median(3));
    EXPECT_STREQ(image.GetLastError(), "Cancelled");
    EXPECT_FALSE(image.Repair(0.2, 2, 1));
    EXPECT_FALSE(image.Noise(20));
    EXPECT_EQ(ops_test::colorsOf(image).data, ops_test::colorsOf(source).data);
}

double mean(const Pixels& p) {
    double s = 0;
    for (uint8_t v : p.data) {
        s += v;
    }
    return s / p.data.size();
}

TEST(KitFilters, NoiseAndJitterStayInRangeAndKeepTheMean) {
    Pixels flat{64, 48, 3, std::vector<uint8_t>(64 * 48 * 3, 120)};
    // The seed is shared by all images, so it is set just before each Noise call whose output must
    // repeat.
    KitImage::SetRandomSeed(42);
    KitImage noisy = ops_test::imageFrom(flat);
    ASSERT_TRUE(noisy.Noise(50));
    const Pixels n = ops_test::colorsOf(noisy);
    for (size_t i = 0; i < n.data.size(); i += 3) {
        // Noise(50) on a flat 120 keeps each channel within 120 ± 50.
        EXPECT_GE(n.data[i], 70);
        EXPECT_LE(n.data[i], 170);
        // One shift for the three channels of a pixel.
        EXPECT_EQ(n.data[i], n.data[i + 1]);
        EXPECT_EQ(n.data[i], n.data[i + 2]);
    }
    EXPECT_NEAR(mean(n), 120.0, 1.0);
    // The same seed gives the same picture.
    KitImage::SetRandomSeed(42);
    KitImage again = ops_test::imageFrom(flat);
    again.Noise(50);
    EXPECT_EQ(ops_test::colorsOf(again).data, n.data);

    const KitImage source = ops_test::makeColorImage(64, 48, 9);
    KitImage jittered(source);
    ASSERT_TRUE(jittered.Jitter(2));
    const Pixels in = ops_test::colorsOf(source), out = ops_test::colorsOf(jittered);
    EXPECT_NEAR(mean(out), mean(in), 1.0);
    for (uint32_t y = 0; y < in.height; ++y) {
        for (uint32_t x = 0; x < in.width; ++x) {
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy) {
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    // Jitter moves whole pixels: each output pixel must equal some input pixel at
                    // most 2 away in x and y, with edges repeated.
                    found = at(in, int64_t{x} + dx, int64_t{y} + dy, 0) == out.at(x, y, 0) &&
                            at(in, int64_t{x} + dx, int64_t{y} + dy, 1) == out.at(x, y, 1) &&
                            at(in, int64_t{x} + dx, int64_t{y} + dy, 2) == out.at(x, y, 2);
                }
            }
            ASSERT_TRUE(found) << x << "," << y;
        }
    }
}

double noiseLevel(const Pixels& p) {  // mean absolute difference of horizontal neighbours
    double s = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 1; x < p.width; ++x) {
            // Only channel 0 is measured. A flat picture gives 0.
            s += std::abs(p.at(x, y, 0) - p.at(x - 1, y, 0));
        }
    }
    return s / (p.height * (p.width - 1.0));
}

TEST(KitFilters, RepairKeepsFlatPicturesAndLowersNoise) {
    for (int space = 0; space <= 4; ++space) {
        Pixels flat{20, 15, 3, {}};
        for (int i = 0; i < 20 * 15; ++i) {
            flat.data.insert(flat.data.end(), {90, 140, 200});
        }
        KitImage image = ops_test::imageFrom(flat);
        ASSERT_TRUE(image.Repair(0.25, 5, space));
        EXPECT_EQ(ops_test::colorsOf(image).data, flat.data) << space;

        Pixels grey{40, 30, 3, std::vector<uint8_t>(40 * 30 * 3, 128)};
        // A fixed seed keeps the noise, and so the noise level before repair, the same on every
        // run.
        KitImage::SetRandomSeed(7);
        KitImage noisy = ops_test::imageFrom(grey);
        noisy.Noise(10);
        const double before = noiseLevel(ops_test::colorsOf(noisy));
        ASSERT_TRUE(noisy.Repair(1.0, 10, space));  // the step clamps to 0.25
        // Repair must at least halve the level, in each of the five spaces.
        EXPECT_LT(noiseLevel(ops_test::colorsOf(noisy)), before / 2) << space;
    }
}

TEST(KitFilters, PaletteImagesBecomeTrueColour) {
    KitImage image = ops_test::makeColorImage(10, 8);
    // Reducing to 4 bits gives a palette image, and the reference reads its colours before
    // dilation.
    image.DecreaseBpp(4, false);
    const Pixels in = ops_test::colorsOf(image);
    ASSERT_TRUE(image.Dilate(2));
    EXPECT_EQ(image.GetBpp(), 24u);
    // Dilate returns 24-bit true colour equal to the per-channel maximum over the 2 x 2 window of
    // the palette colours.
    EXPECT_EQ(ops_test::colorsOf(image).data,
              windowed(in, 2, [](const std::vector<int>& v) { return *std::max_element(v.begin(), v.end()); }).data);
}

}  // namespace
