// The AOS exports against the factory's operator run in-process, and the calls that must do
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/pde/adapters/FFastRestorationFactory.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/api/mendlib.h"

namespace {

// Builds a fixed byte pattern of n samples, where sample i is (73i + i² mod 37) mod 256; for
// example i = 1 gives 74 and i = 2 gives 146 + 4 = 150.
std::vector<unsigned char> texture(int n) {
    std::vector<unsigned char> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = static_cast<unsigned char>((i * 73 + (i * i) % 37) % 256);
    return v;
}

// Reference path: it wraps the bytes in a ByteImage for one channel or an RGBImage otherwise, runs
// the factory's operator with the same parameters as floats, and returns the first w*h*channels
// bytes of its output.
std::vector<unsigned char> inProcess(const std::vector<unsigned char>& bytes, int w, int h,
                                     int channels, int model, int iterations, float step,
                                     float sigma, float contrast) {
    // The image is given this local copy's pointer, never the caller's vector.
    std::vector<unsigned char> copy = bytes;
    std::unique_ptr<AnImage> image;
    if (channels == 1)
        image = std::make_unique<ByteImage>(w, h, copy.data());
    else
        image = std::make_unique<RGBImage>(w, h, copy.data());
    FFastRestorationFactory factory;
    // The operator and its output are held in unique_ptr, so both are deleted when the function
    // returns; filter gets nullptr as its second argument.
    std::unique_ptr<AnImageOp> op(factory.createModel(model, iterations, step, sigma, contrast));
    std::unique_ptr<AnImage> out(op->filter(image.get(), nullptr));
    const unsigned char* d = out->getData();
    // The output bytes are copied into the returned vector before `out` is destroyed.
    return {d, d + static_cast<std::size_t>(w * h * channels)};
}

}  // namespace

// For one and three channels and for each model from 3 to 8, the export on a 17x13 pattern must
// match the in-process operator byte for byte and must change the pattern.
TEST(AosExports, BuffersEqualTheInProcessOperator) {
    for (int channels : {1, 3}) {
        for (int model = 3; model <= 8; ++model) {
            const int w = 17, h = 13;
            const auto src = texture(w * h * channels);
            std::vector<unsigned char> buf = src;
            unsigned char* p = buf.data();
            // The export takes the address of the buffer pointer and takes step, sigma and
            // contrast as doubles; the reference gets the same values as floats.
            doAOSDataRestoration(&p, w, h, channels, model, 3, 0.5, 1.0, 6.0);
            EXPECT_EQ(buf, inProcess(src, w, h, channels, model, 3, 0.5f, 1.0f, 6.0f))
                << "model " << model << " channels " << channels;
            EXPECT_NE(buf, src);
        }
    }
}

// Unknown model numbers (0, 9, 10, 11, -1), non-finite or negative parameters, parameters whose
// derived float values overflow, and a negative contrast must each leave the buffer unchanged and
// print nothing.
TEST(AosExports, UnusableCallsDoNothing) {
    const auto src = texture(12 * 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int model;
        double step, sigma, contrast;
    } cases[] = {{0, 0.5, 1, 4},  {9, 0.5, 1, 4},    {10, 0.5, 1, 4},  {11, 0.5, 1, 4},
                 {-1, 0.5, 1, 4}, {3, nan, 1, 4},    {3, 0.5, inf, 4}, {8, 0.5, 1, nan},
                 {5, -0.5, 1, 4}, {5, 0.5, 1, 1e300},
                 // derived quantities that overflow a float: 4 step, sigma^2 / 2, contrast^2
                 {7, 1e38, 1, 4}, {4, 0.5, 1e20, 4},  {3, 0.5, 1, 1e20},
                 // backward diffusion
                 {6, 0.5, 1, -4}};
    for (const Case& c : cases) {
        std::vector<unsigned char> buf = src;
        unsigned char* p = buf.data();
        // Standard output is captured so that any trace line fails the empty-string check.
        testing::internal::CaptureStdout();
        doAOSDataRestoration(&p, 12, 10, 1, c.model, 2, c.step, c.sigma, c.contrast);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.model;
        EXPECT_EQ(buf, src) << c.model;
    }
    // Null pointers given to either export must return; nothing else is checked.
    doAOSDataRestoration(nullptr, 12, 10, 1, 3, 2, 0.5, 1, 4);
    doAOSRestoration(nullptr, nullptr, 3, 2, 0.5, 1, 4);
}

// Model 8 at contrast 0 must reproduce, byte for byte, what model 7 gives in-process with the same
// step, sigma and iterations.
TEST(AosExports, ZeroContrastTvGivesFinitePixels) {
    const auto src = texture(16 * 12);
    std::vector<unsigned char> buf = src;
    unsigned char* p = buf.data();
    testing::internal::CaptureStdout();
    doAOSDataRestoration(&p, 16, 12, 1, 8, 3, 0.5, 1.0, 0.0);
    // The trace is captured only to keep it off the console; its text is not checked.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(buf, inProcess(src, 16, 12, 1, 7, 3, 0.5f, 1.0f, 0.0f));  // the ROF limit
}

namespace {

// Runs the export on a copy of bytes (its trace swallowed) and returns the result.
std::vector<unsigned char> exported(const std::vector<unsigned char>& bytes, int w, int h,
                                    int model, int iterations, double step, double sigma,
                                    double contrast) {
    std::vector<unsigned char> buf = bytes;
    unsigned char* p = buf.data();
    testing::internal::CaptureStdout();
    doAOSDataRestoration(&p, w, h, 1, model, iterations, step, sigma, contrast);
    testing::internal::GetCapturedStdout();
    return buf;
}

}  // namespace

// Diffusion is an averaging: it cannot leave the range of its input, and a flat picture has
// nothing to diffuse, however long the step or wide the regularising blur.
TEST(AosExports, LargeStepsStayInTheInputRangeAndKeepFlatPicturesFlat) {
    const int w = 64, h = 48;
    const auto textured = texture(w * h);
    const std::vector<unsigned char> flat(static_cast<std::size_t>(w * h), 128);
    // These are the bounds of the textured input; every exported pixel must lie in [low, high].
    const auto [low, high] = std::minmax_element(textured.begin(), textured.end());
    // This covers 6 models, 4 steps and 3 sigmas, which is 72 parameter sets, each run for one
    // iteration on both pictures.
    for (int model = 3; model <= 8; ++model) {
        for (double step : {10.0, 500.0, 1e4, 1e5}) {
            for (double sigma : {1.0, 1e4, 1e5}) {
                const auto f = exported(flat, w, h, model, 1, step, sigma, 6.0);
                // A flat input may move by at most one grey level.
                for (unsigned char v : f)
                    ASSERT_NEAR(v, 128, 1) << "model " << model << " step " << step << " sigma "
                                           << sigma;
                const auto t = exported(textured, w, h, model, 1, step, sigma, 6.0);
                for (unsigned char v : t) {
                    ASSERT_GE(v, *low) << "model " << model << " step " << step;
                    ASSERT_LE(v, *high) << "model " << model << " step " << step;
                }
                // A wide blur levels the picture: something must have been written.
                if (sigma == 1e4) {
                    // Only sigma 1e4 must change the texture; for sigma 1 and 1e5 only the range
                    // is asserted.
                    EXPECT_NE(t, textured) << "model " << model << " step " << step;
                }
            }
        }
    }
}

// The four-lane model runs the medium-sensitivity scheme of model 5: over many iterations on
// a flat picture neither may drift.
TEST(AosExports, FourLaneModelDoesNotDriftOverIterations) {
    const int w = 24, h = 20;
    const std::vector<unsigned char> flat(static_cast<std::size_t>(w * h), 128);
    // At step 0.5, 1000 iterations give rounding time to build up; each pixel of both results must
    // stay within 1 of 128 and within 1 of the other result.
    const auto fourLane = exported(flat, w, h, 4, 1000, 0.5, 1.0, 6.0);
    const auto scalar = exported(flat, w, h, 5, 1000, 0.5, 1.0, 6.0);
    for (std::size_t i = 0; i < flat.size(); ++i) {
        EXPECT_NEAR(fourLane[i], scalar[i], 1) << i;
        EXPECT_NEAR(fourLane[i], 128, 1) << i;
    }
}
