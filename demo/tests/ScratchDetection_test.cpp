#include "demo/rawscan/ScratchDetection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

#include "demo/rawscan/RawSamples.h"
#include "platform/parallel/RowBands.h"

namespace {

constexpr uint8_t kFilm = 200;
constexpr uint8_t kDark = 100;

// A plane drawn in detector coordinates (row v is plane row H-1-v).
struct DetectorPlane {
    int32_t W, H;
    std::vector<uint8_t> values;
    DetectorPlane(int32_t w, int32_t h) : W(w), H(h), values(size_t(w) * size_t(h), kFilm) {}
    uint8_t& at(int32_t u, int32_t v) { return values[size_t(v) * size_t(W) + size_t(u)]; }

    // Runs the detector over the whole plane; returns the cleared pixels in detector rows.
    std::vector<uint8_t> detect(int32_t r, int32_t c) const {
        std::vector<uint8_t> plane(values.size());
        for (int32_t v = 0; v < H; ++v) {
            std::copy_n(values.begin() + ptrdiff_t(size_t(v) * W), W,
                        plane.begin() + ptrdiff_t(size_t(H - 1 - v) * W));
        }
        DetectIRDefects(plane.data(), W, H, r, c, {}, 0, W, 0, H);
        std::vector<uint8_t> cleared(values.size());
        for (int32_t v = 0; v < H; ++v) {
            for (int32_t u = 0; u < W; ++u) {
                cleared[size_t(v) * W + u] = plane[size_t(H - 1 - v) * W + u] == 0;
            }
        }
        return cleared;
    }
};

size_t countOf(const std::vector<uint8_t>& cleared) {
    return size_t(std::count(cleared.begin(), cleared.end(), 1));
}

TEST(DetectIRDefectsTest, CandidateRules) {
    struct Case {
        const char* name;
        uint8_t dot;  // value of the centre pixel, 0 for a horizontal line instead
        int32_t r;
        size_t expected;  // cleared pixels
    };
    const Case cases[] = {
        {"dark_dot", 100, 6, 1},
        {"dark_dot_radius_one", 100, 1, 1},
        {"dot_at_230_is_never_a_candidate", 230, 6, 0},
        {"faint_dot_below_threshold", 185, 6, 0},
        {"radius_zero_finds_nothing", 100, 0, 0},
        {"negative_radius_finds_nothing", 100, -3, 0},
        {"radius_beyond_the_picture_finds_nothing", 100, INT32_MAX, 0},
        {"horizontal_line_qualifies_vertically", 0, 6, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetectorPlane p(41, 31);
        if (c.dot != 0) {
            p.at(20, 15) = c.dot;
        } else {
            for (int32_t u = 10; u <= 30; ++u) {
                p.at(u, 15) = kDark;
            }
        }
        const std::vector<uint8_t> cleared = p.detect(c.r, 18);
        EXPECT_EQ(countOf(cleared), c.expected);
        if (c.expected == 1) {
            EXPECT_EQ(cleared[15 * 41 + 20], 1);
        }
    }
}

TEST(DetectIRDefectsTest, DiagonalHalfLengthIsSevenTenthsOfTheRadius) {
    // The centre of a dark cross fails along the cross's arms; along the diagonals it is dark
    // up to `reach` and film beyond, so it qualifies only when the diagonal half-length
    // (r = 6: 4; r = 1: 1) goes past the reach.
    const struct {
        int32_t r;
        int32_t reach;
        bool found;
    } cases[] = {{6, 3, true}, {6, 4, false}, {1, 0, true}, {2, 1, false}, {3, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "r " << c.r << " reach " << c.reach);
        DetectorPlane p(41, 31);
        for (int32_t k = -8; k <= 8; ++k) {
            p.at(20 + k, 15) = kDark;
            p.at(20, 15 + k) = kDark;
        }
        for (int32_t k = 1; k <= c.reach; ++k) {
            for (const auto& [a, b] : {std::pair{1, 1}, {-1, -1}, {-1, 1}, {1, -1}}) {
                p.at(20 + k * a, 15 + k * b) = kDark;
            }
        }
        EXPECT_EQ(p.detect(c.r, 18)[15 * 41 + 20], c.found ? 1 : 0);
    }
}

// A horizontal line of `lineLength` pixels on detector row 10 from column 7, continued by a
// comb: a spine of 150 pixels with teeth of `teeth` pixels under every second spine pixel.
DetectorPlane lineAndComb(int32_t lineLength, int32_t teeth) {
    const int32_t start = 7;
    DetectorPlane p(start + lineLength + 150 + 10, 10 + teeth + 10);
    for (int32_t u = start; u < start + lineLength + 150; ++u) {
        p.at(u, 10) = kDark;
    }
    for (int32_t k = 0; k < 150; k += 2) {
        for (int32_t j = 1; j <= teeth; ++j) {
            p.at(start + lineLength + k, 10 + j) = kDark;
        }
    }
    return p;
}

TEST(DetectIRDefectsTest, RegionsAboveTheSizeLimitAreRejected) {
    // 150 + 75 x 60 = 4650 pixels in one growth: accepted.
    EXPECT_EQ(countOf(lineAndComb(0, 60).detect(6, 18)), 4650u);
    // 150 + 75 x 140 = 10650 pixels in one growth: rejected, nothing cleared.
    EXPECT_EQ(countOf(lineAndComb(0, 140).detect(6, 18)), 0u);
}

TEST(DetectIRDefectsTest, LongScratchGrowsInPiecesWithoutDeepRecursion) {
    // 300 pieces of 301 pixels, each accepted on its own.
    EXPECT_EQ(countOf(lineAndComb(301 * 300, 0).detect(6, 18)), 301u * 300u + 150u);
    // The same scratch ending in an oversized comb: the rejection turns every accepted piece
    // 8-connected to it back, about 100000 pixels in one sweep.
    EXPECT_EQ(countOf(lineAndComb(301 * 300, 140).detect(6, 18)), 0u);
}

// An infrared record of flat film with its visible partner.
struct Pair {
    RawScanState ir, vis;
    Pair(int32_t w, int32_t h) {
        ir.isInfrared = 1;
        ir.width = vis.width = w;
        ir.height = vis.height = h;
        ir.detectRadius = 6;
        ir.detectThreshold = 18;
        ir.samples = allocateRawSamples(size_t(w) * h, "no memory");
        vis.samples = allocateRawSamples(size_t(w) * h * 3, "no memory");
        std::fill_n(ir.samples.get(), size_t(w) * h, uint16_t(kFilm << 8));
        std::fill_n(vis.samples.get(), size_t(w) * h * 3, uint16_t(30000));
    }
    uint16_t& irAt(int32_t x, int32_t y) { return ir.samples[size_t(y) * ir.width + x]; }
    bool red(int32_t x, int32_t y) const {
        const uint16_t* p = vis.samples.get() + 3 * (size_t(y) * vis.width + x);
        return p[0] == 65535 && p[1] == 0 && p[2] == 0;
    }
    size_t redCount() const {
        size_t n = 0;
        for (int32_t y = 0; y < vis.height; ++y) {
            for (int32_t x = 0; x < vis.width; ++x) {
                n += red(x, y);
            }
        }
        return n;
    }
};

TEST(ScratchDetectIRTest, MarksTheBlockAroundEachDefectInBothPictures) {
    Pair p(41, 31);
    p.irAt(20, 12) = kDark << 8;
    scratchDetectIR(p.ir, p.vis, {});
    EXPECT_EQ(p.redCount(), 9u);
    for (int32_t y = 11; y <= 13; ++y) {
        for (int32_t x = 19; x <= 21; ++x) {
            EXPECT_TRUE(p.red(x, y));
            EXPECT_EQ(p.irAt(x, y), 0);
        }
    }
    EXPECT_EQ(p.irAt(22, 12), kFilm << 8);
    EXPECT_EQ(p.ir.cropLeft, 0);
    EXPECT_EQ(p.ir.cropRight, 40);
}

TEST(ScratchDetectIRTest, NeedsAnInfraredAndAVisiblePicture) {
    Pair p(8, 8);
    for (auto* visible : {&p.ir, static_cast<RawScanState*>(nullptr)}) {
        RawScanState empty;
        try {
            scratchDetectIR(p.ir, visible != nullptr ? *visible : empty, {});
            ADD_FAILURE() << "not refused";
        } catch (const RawScanError& error) {
            EXPECT_NE(std::string(error.what()).find("needs the infrared image and the visible"),
                      std::string::npos)
                << error.what();
        }
    }
}

TEST(ScratchDetectIRTest, EveryZeroHighByteInsideTheBoxCountsAsDefect) {
    Pair p(41, 31);
    p.irAt(5, 5) = 255;  // high byte 0, though no contrast test would find it at r = 0
    p.irAt(0, 10) = 0;   // on the box's outermost column: not a block centre
    p.ir.detectRadius = 0;
    scratchDetectIR(p.ir, p.vis, {});
    EXPECT_EQ(p.redCount(), 9u);
    EXPECT_TRUE(p.red(4, 4));
    EXPECT_TRUE(p.red(6, 6));
    EXPECT_FALSE(p.red(0, 10));
    EXPECT_FALSE(p.red(1, 10));
}

TEST(ScratchDetectIRTest, BoxRowsAreTakenAsDetectorRows) {
    // Holder below buffer row 10; film in rows 10 .. 59. The detector applies the film box's
    // top (10) and bottom (59) to its own rows, which count from the other end of the plane.
    for (const auto& [row, found] : {std::pair{55, false}, std::pair{30, true}}) {
        Pair p(41, 60);
        for (int32_t y = 0; y < 10; ++y) {
            for (int32_t x = 0; x < 41; ++x) {
                p.irAt(x, y) = 2000;
            }
        }
        p.irAt(20, row) = kDark << 8;
        scratchDetectIR(p.ir, p.vis, {});
        EXPECT_EQ(p.ir.cropTop, 10);
        EXPECT_EQ(p.ir.cropBottom, 59);
        EXPECT_EQ(p.red(20, row), found) << row;
    }
}

// The candidate rule read plainly, in detector coordinates over the whole plane: a centre below
// 230 in [r, W-1-r) x [r, H-1-r) with some direction whose both sides hold a point brighter than
// it by more than c, and one of whose sides steps up toward the centre by more than c / 3.
std::vector<uint8_t> candidatesByTheRule(const std::vector<uint8_t>& values, int32_t w, int32_t h,
                                         int32_t r, int32_t c) {
    const auto diagonal = static_cast<int32_t>(r * 0.7072135785007072 + 0.5);
    const int32_t directions[4][3] = {{1, 0, r}, {0, 1, r}, {1, 1, diagonal}, {-1, 1, diagonal}};
    auto at = [&](int32_t u, int32_t v) { return int32_t(values[size_t(v) * w + size_t(u)]); };
    std::vector<uint8_t> found(values.size());
    for (int32_t v = r; v < h - 1 - r; ++v) {
        for (int32_t u = r; u < w - 1 - r; ++u) {
            const int32_t t = at(u, v);
            bool candidate = false;
            for (const auto& d : directions) {
                bool bright[2] = {false, false}, steep = false;
                for (int side = 0; side < 2; ++side) {
                    const int32_t sign = side == 0 ? -1 : 1;
                    int32_t previous = t;
                    for (int32_t k = 1; k <= d[2]; ++k) {
                        const int32_t p = at(u + sign * k * d[0], v + sign * k * d[1]);
                        bright[side] = bright[side] || p - t > c;
                        steep = steep || p - previous > c / 3;
                        previous = p;
                    }
                }
                candidate = candidate || (bright[0] && bright[1] && steep);
            }
            found[size_t(v) * w + size_t(u)] = t < 230 && candidate;
        }
    }
    return found;
}

// The candidate test runs sixteen centres at once along a row and one at a time at the row's
// end: every width from 17 to 48 puts each kind of centre in both. So small a plane keeps every
// candidate as a defect, and the cleared pixels are the rule's candidates that were not 0
// already. Thresholds at and past the ends of a byte included.
TEST(DetectIRDefectsTest, ClearedPixelsAreTheCandidatesOfTheRuleAtEveryWidth) {
    std::mt19937 rng(11);
    const int32_t h = 20;
    size_t found = 0;
    for (int32_t w = 17; w <= 48; ++w) {
        // Film with a little grain (bright bands too, so that centres near 230 meet contrast),
        // dark cones of every depth and slope, and a few pixels of any value.
        std::vector<uint8_t> picture(size_t(w) * h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const int base = (y / 5) % 2 == 0 ? 200 : 246;
                picture[size_t(y) * w + size_t(x)] =
                    static_cast<uint8_t>(rng() % 24 == 0 ? rng() % 256 : base + int(rng() % 3));
            }
        }
        for (int spot = 0; spot < w / 3; ++spot) {
            const int32_t cx = int32_t(rng() % unsigned(w)), cy = int32_t(rng() % unsigned(h));
            const int depth = 10 + int(rng() % 110), slope = 2 + int(rng() % 9);
            for (int32_t y = std::max(cy - 6, 0); y < std::min(cy + 7, h); ++y) {
                for (int32_t x = std::max(cx - 6, 0); x < std::min(cx + 7, w); ++x) {
                    uint8_t& v = picture[size_t(y) * w + size_t(x)];
                    const int distance = std::max(std::abs(x - cx), std::abs(y - cy));
                    v = static_cast<uint8_t>(std::min<int>(v, v - depth + slope * distance));
                }
            }
        }
        for (const int32_t r : {1, 2, 5}) {
            for (const int32_t c : {-1, 0, 1, 18, 30, 85, 253, 254, 255}) {
                std::vector<uint8_t> plane(picture.size());
                for (int32_t v = 0; v < h; ++v) {
                    std::copy_n(picture.begin() + ptrdiff_t(v) * w, w,
                                plane.begin() + ptrdiff_t(h - 1 - v) * w);
                }
                DetectIRDefects(plane.data(), w, h, r, c, {}, 0, w, 0, h);
                std::vector<uint8_t> cleared(picture.size());
                for (int32_t v = 0; v < h; ++v) {
                    for (int32_t u = 0; u < w; ++u) {
                        const size_t i = size_t(v) * w + size_t(u);
                        cleared[i] = plane[size_t(h - 1 - v) * w + size_t(u)] != picture[i];
                    }
                }
                std::vector<uint8_t> expected = candidatesByTheRule(picture, w, h, r, c);
                for (size_t i = 0; i < expected.size(); ++i) {
                    expected[i] = expected[i] && picture[i] != 0;
                }
                EXPECT_EQ(cleared, expected) << w << " wide, r " << r << ", c " << c;
                found += countOf(expected);
            }
        }
    }
    EXPECT_GT(found, 0u);
}

// The candidate pass splits its rows over the worker threads; its progress still climbs to
// the last row's share (about 50) before the region pass reports 75.
TEST(DetectIRDefectsTest, ProgressCoversEveryRowOfTheCandidatePass) {
    constexpr int32_t W = 64, H = 600;
    std::vector<uint8_t> plane(size_t(W) * H, kFilm);
    std::mutex lock;
    std::vector<int> seen;
    RawScanHooks hooks;
    hooks.progress = [&](int percent) {
        const std::lock_guard<std::mutex> guard(lock);
        seen.push_back(percent);
    };
    DetectIRDefects(plane.data(), W, H, 2, 20, hooks, 0, W, 0, H);
    const auto at75 = std::find(seen.begin(), seen.end(), 75);
    ASSERT_NE(at75, seen.end());
    ASSERT_NE(at75, seen.begin());
    EXPECT_GE(*std::max_element(seen.begin(), at75), 49) << "threads: " << workerCount();
    EXPECT_EQ(size_t(at75 - seen.begin()), size_t(H - 1 - 2 - 2));  // one report per row
}

}  // namespace
