// Binarization and fade operators: packed path equal to the plain path, and the values the
// operators are defined to give.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "inpaint/operators/point/BinarizationOp.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/point/FadeInOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

// Produces deterministic bytes, the low 8 bits of each mt19937 output for the given seed, so any
// failure repeats.
std::vector<unsigned char> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v) {
        b = static_cast<unsigned char>(rng());
    }
    return v;
}

std::unique_ptr<AnImage> makeImage(int w, int h, int channels, const unsigned char* bytes) {
    if (channels == 3) {
        return std::make_unique<RGBImage>(w, h, bytes);
    }
    return std::make_unique<ByteImage>(w, h, bytes);
}

// Reads the pixel data as one contiguous run of width · height · channels bytes starting at
// getData.
std::vector<unsigned char> bytesOf(AnImage* image) {
    const std::size_t n = static_cast<std::size_t>(image->width) * image->height * image->channels;
    return {image->getData(), image->getData() + n};
}

// Filters into a new image and checks that it has one channel, whatever the source had.
std::vector<unsigned char> binarize(AnImage* src, int useMmx, unsigned char threshold) {
    BinarizationOp op(useMmx, threshold);
    std::unique_ptr<AnImage> out(op.filter(src, nullptr));
    EXPECT_EQ(out->channels, 1);
    return bytesOf(out.get());
}

TEST(BinarizationOp, PackedEqualsPlainForAllWidthsAndChannels) {
    for (int channels : {1, 3}) {
        // Widths 1 to 40 at heights 1, 3 and 5 give pixel counts from 1 to 200 for comparing both
        // paths. The seed w + h varies the data with the size.
        for (int w = 1; w <= 40; ++w) {
            for (int h : {1, 3, 5}) {
                const auto bytes = randomBytes(static_cast<std::size_t>(w * h * channels), w + h);
                auto src = makeImage(w, h, channels, bytes.data());
                for (int t : {0, 77, 128, 255}) {
                    const auto byte = static_cast<unsigned char>(t);
                    ASSERT_EQ(binarize(src.get(), 1, byte), binarize(src.get(), 0, byte))
                        << "w=" << w << " h=" << h << " c=" << channels << " t=" << t;
                }
            }
        }
    }
}

TEST(BinarizationOp, ThresholdRules) {
    const unsigned char grey[4] = {127, 128, 0, 255};
    ByteImage g(4, 1, grey);
    // A pixel becomes 255 when it reaches the threshold. At 128, 127 gives 0 and 128 gives 255; at
    // 0 every value passes; at 255 only 255 does.
    EXPECT_EQ(binarize(&g, 1, 128), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(binarize(&g, 1, 0), (std::vector<unsigned char>{255, 255, 255, 255}));
    EXPECT_EQ(binarize(&g, 0, 255), (std::vector<unsigned char>{0, 0, 0, 255}));
    // Colour: white only when every channel reaches the threshold.
    const unsigned char colour[6] = {200, 100, 200, 150, 150, 150};
    RGBImage c(2, 1, colour);
    // The first pixel's green of 100 is below 150, so it becomes 0; the second, 150 in each
    // channel, becomes 255.
    EXPECT_EQ(binarize(&c, 1, 150), (std::vector<unsigned char>{0, 255}));
}

TEST(BinarizationOp, WritesIntoGivenDestination) {
    const unsigned char grey[6] = {1, 2, 3, 200, 201, 202};
    ByteImage src(3, 2, grey);
    ByteImage dst(3, 2, static_cast<unsigned char>(9));
    BinarizationOp op(1, 100);
    EXPECT_EQ(op.filter(&src, &dst), &dst);
    EXPECT_EQ(bytesOf(&dst), (std::vector<unsigned char>{0, 0, 0, 255, 255, 255}));
}

// Exposes the level the operator keeps after filter.
class ObservedFade : public FadeInOp {
  public:
    using FadeInOp::FadeInOp;
    int currentLevel() const { return level; }
};

std::vector<unsigned char> fade(AnImage* a, const std::vector<unsigned char>& b, int useMmx,
                                int level) {
    // The destination starts as the bytes b and receives the blend of a in place.
    auto dst = makeImage(a->width, a->height, a->channels, b.data());
    FadeInOp op(useMmx, level);
    EXPECT_EQ(op.filter(a, dst.get()), dst.get());
    return bytesOf(dst.get());
}

TEST(FadeInOp, PackedEqualsPlainForAllLevelsAndWidths) {
    for (int channels : {1, 3}) {
        for (int w = 1; w <= 40; ++w) {
            const int h = 1 + 2 * (w % 3);
            const std::size_t n = static_cast<std::size_t>(w * h * channels);
            const auto a = randomBytes(n, 3 * w);
            const auto b = randomBytes(n, 5 * w);
            auto src = makeImage(w, h, channels, a.data());
            // Every level is tried for widths under 4; from width 4 on, steps of 9 stop at 126.
            for (int level = 0; level <= 128; level += (w < 4 ? 1 : 9)) {
                ASSERT_EQ(fade(src.get(), b, 1, level), fade(src.get(), b, 0, level))
                    << "w=" << w << " c=" << channels << " level=" << level;
            }
        }
    }
}

TEST(FadeInOp, LevelsAndClamping) {
    const std::vector<unsigned char> a = {255, 0, 77};
    const std::vector<unsigned char> b = {0, 255, 77};
    RGBImage src(1, 1, a.data());  // N = 3: entirely the one-at-a-time remainder
    // Level 64 with d = 0 and s = 255 gives (0 + 64 · 255) >> 7 = 16320 >> 7 = 127. With d = 255
    // and s = 0 it gives (32640 − 16320) >> 7 = 127. Equal bytes stay 77.
    EXPECT_EQ(fade(&src, b, 1, 64), (std::vector<unsigned char>{127, 127, 77}));
    EXPECT_EQ(fade(&src, b, 1, 0), b);
    // Level 200 is clamped to 128, where d becomes (128 d + 128 (s − d)) >> 7 = s, so the result
    // is a.
    EXPECT_EQ(fade(&src, b, 0, 200), a);
    RGBImage dst(1, 1, b.data());
    ObservedFade high(1, 200);
    high.filter(&src, &dst);
    // The clamped level is stored in the operator, not just used for this one call.
    EXPECT_EQ(high.currentLevel(), 128);
    ObservedFade negative(1, -5);
    negative.filter(&src, &dst);
    EXPECT_EQ(negative.currentLevel(), 0);
}

TEST(FadeInOp, MismatchedOrMissingDestinationIsLeftAlone) {
    const std::vector<unsigned char> a(12, 200);
    ByteImage src(4, 3, a.data());
    // A 3×4 image has the same 12 pixels as a 4×3 one but a different shape, so it counts as
    // mismatched.
    ByteImage other(3, 4, static_cast<unsigned char>(5));
    FadeInOp op(1, 128);
    // With no destination, nothing is created and NULL is returned.
    EXPECT_EQ(op.filter(&src, nullptr), nullptr);
    EXPECT_EQ(op.filter(&src, &other), &other);
    EXPECT_EQ(bytesOf(&other), std::vector<unsigned char>(12, 5));
}

}  // namespace
