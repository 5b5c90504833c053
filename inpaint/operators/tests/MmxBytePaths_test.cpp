// The packed loops against plain scalar computations written here, for every length and width
// around the 16-byte groups, with a guard byte after each buffer.
#include "inpaint/operators/core/MmxBytePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Written after each buffer, so any store past the last byte changes it.
constexpr unsigned char kGuard = 0xA5;

// Deterministic per seed, so a failing length can be reproduced.
std::vector<unsigned char> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> v(n);
    for (auto& b : v) {
        b = static_cast<unsigned char>(rng());
    }
    return v;
}

// Buffer of n bytes followed by one guard byte.
std::vector<unsigned char> guarded(std::vector<unsigned char> v) {
    v.push_back(kGuard);
    return v;
}

// The vector widths this processor runs.
std::vector<mmxpaths::PackedWidth> packedWidths() {
    std::vector<mmxpaths::PackedWidth> widths;
    // Only widths the running processor reports are tried. On a processor with neither, the packed
    // comparisons run zero times.
    for (auto packed : {mmxpaths::PackedWidth::Sse2, mmxpaths::PackedWidth::Avx2}) {
        if (mmxpaths::packedWidthAvailable(packed)) {
            widths.push_back(packed);
        }
    }
    return widths;
}

TEST(MmxBytePaths, BinarizeMatchesThresholdForEveryLength) {
    // Lengths 0 to 100 cover empty input and several 16- and 32-byte groups with every tail
    // length.
    for (std::size_t n = 0; n <= 100; ++n) {
        const auto src = randomBytes(n, static_cast<unsigned>(n));
        // Threshold 0 turns every byte into 255, while threshold 255 keeps 255 only for bytes
        // equal to 255.
        for (int t : {0, 1, 127, 128, 200, 254, 255}) {
            // Pre-filled with 7, so an unwritten byte would show.
            auto dst = guarded(std::vector<unsigned char>(n, 7));
            mmxpaths::binarize(src.data(), dst.data(), n, static_cast<unsigned char>(t));
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(dst[i], src[i] < t ? 0 : 255) << "n=" << n << " t=" << t;
            }
            ASSERT_EQ(dst[n], kGuard) << "n=" << n;
            for (auto packed : packedWidths()) {
                auto chosen = guarded(std::vector<unsigned char>(n, 7));
                mmxpaths::binarize(src.data(), chosen.data(), n, static_cast<unsigned char>(t),
                                   packed);
                // Whole buffers, guard included, must match the default call.
                ASSERT_EQ(chosen, dst) << "n=" << n << " width " << static_cast<int>(packed);
            }
        }
    }
}

TEST(MmxBytePaths, FadeMatchesFormulaForAllLevels) {
    for (std::size_t n = 1; n <= 40; ++n) {
        const auto src = randomBytes(n, 100 + static_cast<unsigned>(n));
        const auto before = randomBytes(n, 200 + static_cast<unsigned>(n));
        // Levels run from 0, which keeps the destination, to 128, which takes the source.
        for (int level = 0; level <= 128; ++level) {
            auto dst = guarded(before);
            mmxpaths::fade(src.data(), dst.data(), n, level);
            for (std::size_t i = 0; i < n; ++i) {
                const int d = before[i];
                // The numerator equals d * (128 - level) + level * s, which is never negative, and
                // is shifted down by 7. For d 0, s 255 and level 64 this gives 16320 >> 7 = 127.
                ASSERT_EQ(dst[i], (d * 128 + level * (src[i] - d)) >> 7)
                    << "n=" << n << " level=" << level;
            }
            ASSERT_EQ(dst[n], kGuard);
        }
    }
}

TEST(MmxBytePaths, FadeExtremesAndExtremeBytes) {
    // Half-way fades land on 127 from either side, and a full fade then reaches the source.
    std::vector<unsigned char> src(33, 255), dst(33, 0);
    mmxpaths::fade(src.data(), dst.data(), 33, 64);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 127), 33);
    std::fill(src.begin(), src.end(), 0);
    std::fill(dst.begin(), dst.end(), 255);
    mmxpaths::fade(src.data(), dst.data(), 33, 64);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 127), 33);
    mmxpaths::fade(src.data(), dst.data(), 33, 128);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 0), 33);
}

// Max or min over the element at every interior pixel; other pixels keep their value.
std::vector<unsigned char> referencePass(const std::vector<unsigned char>& src,
                                         std::vector<unsigned char> dst, int w, int h,
                                         int orientation, bool dilate) {
    // Offsets per orientation: 0 is the diagonal from top-left, 1 vertical, 2 the diagonal from
    // top-right, 3 horizontal and 4 the plus of five. Rows 0 to 3 use three points and pad the
    // rest with 0.
    static const int dx[5][5] = {{-1, 0, 1}, {0, 0, 0}, {1, 0, -1}, {-1, 0, 1}, {0, 0, 0, -1, 1}};
    static const int dy[5][5] = {{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}, {0, 0, 0}, {-1, 0, 1, 0, 0}};
    // Other orientations leave the destination untouched.
    if (orientation < 0 || orientation > 4) {
        return dst;
    }
    const int count = orientation == 4 ? 5 : 3;
    // Only pixels with all eight neighbours inside are written, so the outer rows and columns keep
    // dst's bytes. With w or h under 3, nothing changes.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            // 0 and 255 are the neutral starts for max and min.
            int v = dilate ? 0 : 255;
            for (int k = 0; k < count; ++k) {
                const int s = src[(y + dy[orientation][k]) * w + x + dx[orientation][k]];
                v = dilate ? std::max(v, s) : std::min(v, s);
            }
            dst[y * w + x] = static_cast<unsigned char>(v);
        }
    }
    return dst;
}

// Every width around one and two vectors of 16 and of 32 bytes, with the widest loop the
// processor has and with each width the test can run.
TEST(MmxBytePaths, LineMorphologyMatchesReferenceForEveryWidth) {
    const auto widths = packedWidths();
    for (int w = 1; w <= 100; ++w) {
        // Heights 1 and 2 have no interior rows, so the result must equal the fill.
        for (int h : {1, 2, 3, 5, 7}) {
            const std::size_t n = static_cast<std::size_t>(w * h);
            const auto src = randomBytes(n, static_cast<unsigned>(w * 31 + h));
            const auto fill = randomBytes(n, static_cast<unsigned>(w * 17 + h));
            // -1 and 5 lie outside the orientations and must leave dst alone.
            for (int orientation = -1; orientation <= 5; ++orientation) {
                for (bool dilate : {true, false}) {
                    const auto expect = referencePass(src, fill, w, h, orientation, dilate);
                    auto dst = guarded(fill);
                    mmxpaths::lineMorphology(src.data(), dst.data(), w, h, orientation, dilate);
                    // Only the first n bytes are compared with the reference; the guard is checked
                    // next.
                    ASSERT_TRUE(std::equal(expect.begin(), expect.end(), dst.begin()))
                        << "w=" << w << " h=" << h << " o=" << orientation << " d=" << dilate;
                    ASSERT_EQ(dst[n], kGuard);
                    for (auto packed : widths) {
                        auto chosen = guarded(fill);
                        mmxpaths::lineMorphology(src.data(), chosen.data(), w, h, orientation,
                                                 dilate, packed);
                        // Each explicit width must match the default call byte for byte, guard
                        // included.
                        ASSERT_EQ(chosen, dst) << "w=" << w << " h=" << h << " o=" << orientation
                                               << " width " << static_cast<int>(packed);
                    }
                }
            }
        }
    }
}

// A frame of millions of pixels whose odd width puts every row at another alignment.
TEST(MmxBytePaths, LargeFramesMatchTheReference) {
    // 4099 is odd, so successive rows start at every alignment within a vector.
    const int w = 4099;
    const int h = 2050;
    const std::size_t n = static_cast<std::size_t>(w) * h;
    const auto src = randomBytes(n, 99);
    const auto fill = randomBytes(n, 98);
    for (auto packed : packedWidths()) {
        for (int orientation : {4, 0, 3}) {
            // Orientation 0 is checked eroding, the others dilating.
            const bool dilate = orientation != 0;
            auto dst = guarded(fill);
            mmxpaths::lineMorphology(src.data(), dst.data(), w, h, orientation, dilate, packed);
            ASSERT_TRUE(dst == guarded(referencePass(src, fill, w, h, orientation, dilate)))
                << "o=" << orientation << " width " << static_cast<int>(packed);
        }
        auto binary = guarded(fill);
        // Source offset 1 and result offset 3 misalign both pointers. The n - 3 bytes end exactly
        // at the guard, and the three bytes before the result keep the fill.
        mmxpaths::binarize(src.data() + 1, binary.data() + 3, n - 3, 77, packed);
        for (std::size_t i = 0; i < n - 3; ++i) {
            ASSERT_EQ(binary[i + 3], src[i + 1] < 77 ? 0 : 255) << i;
        }
        ASSERT_EQ(binary[n], kGuard);
        ASSERT_TRUE(std::equal(fill.begin(), fill.begin() + 3, binary.begin()));
    }
}

// Source and result in one block, one right behind the other: a pass may read only its own
// source rows, so neither order may change a byte against the reference, and the source stays.
TEST(MmxBytePaths, SourceAndResultSideBySideInMemory) {
    for (auto packed : packedWidths()) {
        // Widths 3 to 68 pass one and two vectors of 32 bytes with every remainder.
        for (int w = 3; w <= 2 * 32 + 4; ++w) {
            for (int h : {3, 4}) {
                const std::size_t n = static_cast<std::size_t>(w * h);
                const auto src = randomBytes(n, static_cast<unsigned>(w * 7 + h));
                const auto fill = randomBytes(n, static_cast<unsigned>(w * 5 + h));
                for (int orientation = 0; orientation <= 4; ++orientation) {
                    for (bool dilate : {true, false}) {
                        const auto expect = referencePass(src, fill, w, h, orientation, dilate);
                        for (bool resultFirst : {false, true}) {
                            // One block holds both images back to back, and resultFirst decides
                            // which comes first. A read or write running past either image would
                            // land in the other.
                            std::vector<unsigned char> block(resultFirst ? fill : src);
                            const auto& second = resultFirst ? src : fill;
                            block.insert(block.end(), second.begin(), second.end());
                            unsigned char* in = block.data() + (resultFirst ? n : 0);
                            unsigned char* out = block.data() + (resultFirst ? 0 : n);
                            mmxpaths::lineMorphology(in, out, w, h, orientation, dilate, packed);
                            ASSERT_TRUE(std::equal(expect.begin(), expect.end(), out))
                                << "w=" << w << " h=" << h << " o=" << orientation
                                << " result first " << resultFirst << " width "
                                << static_cast<int>(packed);
                            // The source bytes must come out unchanged.
                            ASSERT_TRUE(std::equal(src.begin(), src.end(), in));
                        }
                    }
                }
            }
        }
    }
}

// A pass whose result overwrites its source reads bytes it has already written; its bytes are
// pinned per vector width (the packed loops must keep them when they change).
TEST(MmxBytePaths, PassesOverTheirSourceKeepTheirBytes) {
    const std::uint64_t pinned[2] = {14813333549973747506ull, 1560343265638337632ull};  // SSE2, AVX2
    for (auto packed : packedWidths()) {
        // One running hash spans all widths, orientations and modes of one packed width, xor-ing
        // in each byte and then multiplying.
        std::uint64_t h = 1469598103934665603ull;
        for (int w : {3, 20, 37, 50, 70, 101}) {
            for (int orientation = 0; orientation <= 4; ++orientation) {
                for (bool dilate : {true, false}) {
                    auto bytes =
                        randomBytes(static_cast<std::size_t>(w) * 6, static_cast<unsigned>(w));
                    // Source and result are the same buffer.
                    mmxpaths::lineMorphology(bytes.data(), bytes.data(), w, 6, orientation, dilate,
                                             packed);
                    for (unsigned char b : bytes) {
                        h = (h ^ b) * 1099511628211ull;
                    }
                }
            }
        }
        // Each width is checked against its own pinned hash; widths the processor lacks are
        // skipped.
        EXPECT_EQ(h, pinned[packed == mmxpaths::PackedWidth::Avx2 ? 1 : 0])
            << "width " << static_cast<int>(packed);
    }
}

}  // namespace
