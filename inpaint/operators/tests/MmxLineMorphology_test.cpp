// Line and cross dilation/erosion: packed path equal to plain path, both equal to a max/min
// reference written here, and the border rules of repeated passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/morphology/MmxDilatationOp.h"
#include "inpaint/operators/morphology/MmxErosionOp.h"
#include "inpaint/model/images/RGBImage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Seeded generator, so each size gets the same bytes on every run and a failure can be reproduced.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) {
        b = static_cast<unsigned char>(rng());
    }
    return v;
}

// Reads the whole interleaved buffer, all channels included, so colour results compare byte by
// byte.
Bytes bytesOf(AnImage* image) {
    const std::size_t n = static_cast<std::size_t>(image->width) * image->height * image->channels;
    return {image->getData(), image->getData() + n};
}

// Returns the shared base type, so one helper can build either operator from a flag.
std::unique_ptr<MmxMorphologicalOp> makeOp(bool dilate, int orientation, int iterations,
                                           int useMmx) {
    const auto o = static_cast<OrientationType>(orientation);
    if (dilate) {
        return std::make_unique<MmxDilatationOp>(o, iterations, useMmx);
    }
    return std::make_unique<MmxErosionOp>(o, iterations, useMmx);
}

// Besides the bytes, checks that filtering keeps the source's channel count.
Bytes run(AnImage* src, bool dilate, int orientation, int iterations, int useMmx) {
    auto op = makeOp(dilate, orientation, iterations, useMmx);
    std::unique_ptr<AnImage> out(op->filter(src, nullptr));
    EXPECT_EQ(out->channels, src->channels);
    return bytesOf(out.get());
}

// One pass of one interleaved channel: max/min over the element on the interior only.
Bytes referencePass(const Bytes& src, Bytes dst, int w, int h, int c, int orientation,
                    bool dilate) {
    // Offsets per orientation. Rows 0..3 use the first three entries: a falling diagonal, a
    // vertical, a rising diagonal and a horizontal line through the centre. Row 4 is the centre
    // plus its four direct neighbours. Unused entries are zero.
    static const int dx[5][5] = {{-1, 0, 1}, {0, 0, 0}, {1, 0, -1}, {-1, 0, 1}, {0, 0, 0, -1, 1}};
    static const int dy[5][5] = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}, {0, 0, 0}, {-1, 0, 1, 0, 0}};
    // An orientation outside 0..4 leaves the destination unchanged. The operators must also write
    // nothing for -1 and 5.
    if (orientation < 0 || orientation > 4) {
        return dst;
    }
    // Only interior pixels are written. Border pixels keep whatever the destination held: 0 for a
    // new one, or source values on the iterated path.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            for (int ch = 0; ch < c; ++ch) {
                // Start from the identity of the reduction: 0 for a maximum, 255 for a minimum.
                int v = dilate ? 0 : 255;
                for (int k = 0; k < (orientation == 4 ? 5 : 3); ++k) {
                    const int xx = x + dx[orientation][k];
                    const int yy = y + dy[orientation][k];
                    // Interleaved index: pixel (xx, yy), channel ch of c.
                    const int s = src[(yy * w + xx) * c + ch];
                    v = dilate ? std::max(v, s) : std::min(v, s);
                }
                dst[(y * w + x) * c + ch] = static_cast<unsigned char>(v);
            }
        }
    }
    return dst;
}

// The documented result of filter with a NULL destination.
Bytes referenceFilter(const Bytes& src, int w, int h, int c, int orientation, int iterations,
                      bool dilate) {
    // One iteration writes into a zero-filled buffer, so the border becomes 0. Any other count,
    // including 0, starts from the source, so zero iterations returns the source unchanged and the
    // border keeps source values.
    if (iterations == 1) {
        return referencePass(src, Bytes(src.size(), 0), w, h, c, orientation, dilate);
    }
    Bytes dst = src;
    for (int i = 0; i < iterations; ++i) {
        // dst is passed twice, once as the const source and once as a by-value copy. Each pass
        // therefore reads only the previous pass's result, never pixels it has just written.
        dst = referencePass(dst, dst, w, h, c, orientation, dilate);
    }
    return dst;
}

// Covers every width 1..40. Height 1 has no interior rows, and orientations -1 and 5 are out of
// range. Both the packed and the plain path must equal the reference.
TEST(MmxLineMorphology, PackedAndPlainEqualReferenceForEveryWidth) {
    for (int w = 1; w <= 40; ++w) {
        for (int h : {1, 3, 5, 9}) {
            // The seed w * 7 + h gives each size its own random content.
            const Bytes bytes = randomBytes(static_cast<std::size_t>(w * h), w * 7 + h);
            ByteImage src(w, h, bytes.data());
            for (int orientation = -1; orientation <= 5; ++orientation) {
                for (bool dilate : {true, false}) {
                    for (int iterations : {0, 1, 2}) {
                        const Bytes expect =
                            referenceFilter(bytes, w, h, 1, orientation, iterations, dilate);
                        ASSERT_EQ(run(&src, dilate, orientation, iterations, 1), expect)
                            << "w=" << w << " h=" << h << " o=" << orientation;
                        ASSERT_EQ(run(&src, dilate, orientation, iterations, 0), expect)
                            << "w=" << w << " h=" << h << " o=" << orientation;
                    }
                }
            }
        }
    }
}

// Each of the three interleaved channels must be filtered on its own, for one and for three
// passes.
TEST(MmxLineMorphology, ColourChannelsFilteredApart) {
    const int w = 11, h = 7;
    const Bytes bytes = randomBytes(static_cast<std::size_t>(w * h * 3), 42);
    RGBImage src(w, h, bytes.data());
    for (int orientation = 0; orientation <= 4; ++orientation) {
        for (int iterations : {1, 3}) {
            EXPECT_EQ(run(&src, true, orientation, iterations, 1),
                      referenceFilter(bytes, w, h, 3, orientation, iterations, true));
            EXPECT_EQ(run(&src, false, orientation, iterations, 1),
                      referenceFilter(bytes, w, h, 3, orientation, iterations, false));
        }
    }
}

// w × h single-channel field of background with one pixel at (x, y) set to value.
Bytes spot(int w, int h, int x, int y, unsigned char value, unsigned char background) {
    Bytes b(static_cast<std::size_t>(w * h), background);
    b[y * w + x] = value;
    return b;
}

// Dilating a single 200 pixel at (5, 5): the diagonal element spreads it to (4, 4) and (6, 6). Two
// vertical passes spread it one row per pass, to rows 3..7.
TEST(MmxLineMorphology, WorkedExamples) {
    const Bytes one = spot(10, 10, 5, 5, 200, 0);
    ByteImage src(10, 10, one.data());
    Bytes diagonal(100, 0);
    for (int k : {4, 5, 6}) {
        diagonal[k * 10 + k] = 200;
    }
    EXPECT_EQ(run(&src, true, ORIENT_DIAGONAL, 1, 1), diagonal);
    Bytes vertical = one;
    for (int y = 3; y <= 7; ++y) {
        vertical[y * 10 + 5] = 200;
    }
    EXPECT_EQ(run(&src, true, ORIENT_VERTICAL, 2, 1), vertical);
    // Erosion of a white image with one black pixel: the border of a new destination is 0.
    const Bytes hole = spot(10, 10, 5, 5, 0, 255);
    ByteImage white(10, 10, hole.data());
    const Bytes eroded = run(&white, false, ORIENT_HORIZONTAL, 1, 1);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool border = x == 0 || y == 0 || x == 9 || y == 9;
            const bool gap = y == 5 && x >= 4 && x <= 6;
            EXPECT_EQ(eroded[y * 10 + x], border || gap ? 0 : 255) << x << "," << y;
        }
    }
}

// Zero iterations with a given destination return that destination and leave its bytes at 3; the
// source is not copied in. An out-of-range orientation does the same through singleFilter.
TEST(MmxLineMorphology, GivenDestinationAndZeroIterations) {
    const Bytes bytes = randomBytes(25, 9);
    ByteImage src(5, 5, bytes.data());
    ByteImage dst(5, 5, static_cast<unsigned char>(3));
    MmxDilatationOp none(ORIENT_CROSS, 0, 1);
    EXPECT_EQ(none.filter(&src, &dst), &dst);
    EXPECT_EQ(bytesOf(&dst), Bytes(25, 3));
    MmxErosionOp bad(static_cast<OrientationType>(5), 1, 1);
    EXPECT_EQ(bad.singleFilter(&src, &dst), &dst);
    EXPECT_EQ(bytesOf(&dst), Bytes(25, 3));
    // A 3 x 3 image: only the centre is written.
    ByteImage small(3, 3, bytes.data());
    ByteImage out(3, 3, static_cast<unsigned char>(1));
    MmxDilatationOp one(ORIENT_CROSS, 1, 1);
    one.filter(&small, &out);
    const Bytes got = bytesOf(&out);
    for (int i = 0; i < 9; ++i) {
        // Cross element around index 4: the bytes above (1), left (3), centre (4), right (5) and
        // below (7).
        const unsigned char cross = std::max({bytes[1], bytes[3], bytes[4], bytes[5], bytes[7]});
        EXPECT_EQ(got[i], i == 4 ? cross : 1);
    }
}

}  // namespace
