/*
 * Checks the raw-scan steps that follow decoding. restartAndAlign reloads samples from the stem's
 * ".tmp" copy and moves each channel by its shifts, rescaling infrared rows against the visible
 * record. makeGammaTable and applyGamma remap samples, and neg2Pos inverts negatives. Visible
 * samples are interleaved red, green, blue; infrared has one per pixel. In shifts, index 0 is red
 * x, 3 is green y, and 6 and 7 are infrared x and y.
 */
#include "demo/rawscan/RawAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "demo/rawscan/RawSamples.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

// A record as decoding leaves it, with a ".tmp" copy of `samples` in `folder`.
RawScanState record(const fs::path& folder, const std::string& stem, int32_t w, int32_t h,
                    bool infrared, const std::vector<uint16_t>& samples) {
    // bufferBytes counts 2 bytes per sample, and the same bytes go to stem + ".tmp", the copy a
    // restart reloads. Only a visible record gets a reloadBuffer.
    RawScanState s;
    s.isInfrared = infrared ? 1 : 0;
    s.width = s.loadedWidth = w;
    s.height = s.loadedHeight = h;
    s.bufferBytes = static_cast<int32_t>(samples.size() * 2);
    s.stemPath = (folder / stem).string();
    s.samples = allocateRawSamples(samples.size(), "no memory");
    std::copy(samples.begin(), samples.end(), s.samples.get());
    if (!infrared) {
        s.reloadBuffer = allocateRawSamples(samples.size(), "no memory");
    }
    std::ofstream(s.stemPath + ".tmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
    return s;
}

std::vector<uint16_t> ramp(size_t n) {
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<uint16_t>(1000 + 37 * i);
    }
    return v;
}

class RawAlignmentTest : public ::testing::Test {
  protected:
    synthetic::TempFolder temp_{"align"};
};

TEST_F(RawAlignmentTest, VisibleShiftsMoveEachChannel) {
    const int32_t w = 8, h = 5;
    const std::vector<uint16_t> source = ramp(size_t(w) * h * 3);
    RawScanState s = record(temp_.path(), "vs", w, h, false, source);
    s.samples[0] = 1;  // changed since loading: the restart starts again from the copy
    restartAndAlign(s, s, {});
    EXPECT_TRUE(std::equal(source.begin(), source.end(), s.samples.get()));

    s.shifts = {-3, 0, 0, 2, 0, 0, 0, 0};  // red 3 to the left, green 2 rows up
    s.cropLeft = 5;
    restartAndAlign(s, s, {});
    EXPECT_EQ(s.cropLeft, 0);
    // Red at column x reads source column x + 3, 9 samples further on, and is zero in the last 3
    // columns. Green at row y reads row y - 2 and is zero in rows 0 and 1. Blue is untouched, and
    // the restart resets cropLeft to 0.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = 3 * size_t(y * w + x);
            EXPECT_EQ(s.samples[i], x + 3 < w ? source[i + 9] : 0) << x << "," << y;
            EXPECT_EQ(s.samples[i + 1], y >= 2 ? source[i + 1 - 3 * 2 * w] : 0);
            EXPECT_EQ(s.samples[i + 2], source[i + 2]);
        }
    }
}

TEST_F(RawAlignmentTest, ShiftsBeyondThePictureLeaveTheChannelEmpty) {
    // Shifts come from a settings file: any 32-bit value is moved without overflow.
    const int32_t w = 4, h = 3;
    const std::vector<uint16_t> source = ramp(size_t(w) * h * 3);
    RawScanState s = record(temp_.path(), "vs", w, h, false, source);
    s.shifts = {INT32_MIN, 0, 0, INT32_MAX, 0, INT32_MIN, INT32_MAX, INT32_MIN};
    // INT32_MIN or INT32_MAX in either axis puts every source position outside the picture, so all
    // three channels end all zero instead of wrapping back inside.
    restartAndAlign(s, s, {});
    for (size_t i = 0; i < source.size(); i += 3) {
        EXPECT_EQ(s.samples[i], 0);
        EXPECT_EQ(s.samples[i + 1], 0);
        EXPECT_EQ(s.samples[i + 2], 0);
    }
}

TEST_F(RawAlignmentTest, InfraredIsScaledDownByOneRowIn116) {
    const int32_t w = 3, h = 130;
    std::vector<uint16_t> source(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            source[size_t(y) * w + x] = static_cast<uint16_t>(100 * y + x);
        }
    }
    RawScanState vis = record(temp_.path(), "vs", w, h, false, std::vector<uint16_t>(w * h * 3));
    RawScanState ir = record(temp_.path(), "ir", w, h, true, source);
    // The infrared row reads source position p = (y - irY) × 115 / 116, blended linearly between
    // the two rows around p. Row 116 gives p = 115 exactly, and row 58 gives 57.5, so its value is
    // 5700 + 0.5 × 100.
    restartAndAlign(ir, vis, {});
    EXPECT_EQ(ir.samples[0], source[0]);
    EXPECT_EQ(ir.samples[116 * w + 2], source[115 * w + 2]);
    // Row 58: p = 57.5, halfway between source rows 57 and 58.
    EXPECT_EQ(ir.samples[58 * w], 5750);
    // Shifted 3 rows down: row 127 reads between source rows 128 and 129 (p = 128.879), while
    // row 128 would need source row 129 as its lower row and is 0.
    ir.shifts[7] = -3;
    restartAndAlign(ir, vis, {});
    // p = 130 × 115 / 116 ≈ 128.879, so the value is 12800 + 0.879 × 100, rounded to 12888.
    EXPECT_EQ(ir.samples[127 * w], 12888);
    EXPECT_EQ(ir.samples[128 * w], 0);
    EXPECT_EQ(ir.samples[129 * w], 0);

    // Shifted by (1, 2): row 2 reads source row 0 one column to the left.
    ir.shifts[6] = 1;
    ir.shifts[7] = 2;
    restartAndAlign(ir, vis, {});
    EXPECT_EQ(ir.samples[2 * w + 0], 0);
    EXPECT_EQ(ir.samples[2 * w + 1], source[0]);
    EXPECT_EQ(ir.samples[0 * w + 1], 0);  // p < -1: outside
}

TEST_F(RawAlignmentTest, InfraredExtrapolationIsClampedToSixteenBits) {
    // Row 0 with irY = 1: p = -0.99, o = 0 with a negative fraction: 65535 (1 + 0.99) - 0.99 x 0
    // would not fit in 16 bits.
    const int32_t w = 1, h = 4;
    RawScanState vis = record(temp_.path(), "vs", w, h, false, std::vector<uint16_t>(w * h * 3));
    RawScanState ir = record(temp_.path(), "ir", w, h, true, {65535, 0, 65535, 0});
    ir.shifts[7] = 1;
    restartAndAlign(ir, vis, {});
    // 65535 × 1.99 cannot fit, so the result clamps to 65535. In the dark case, 0 × 1.99 - 0.99 ×
    // 65535 is negative and clamps to 0.
    EXPECT_EQ(ir.samples[0], 65535);
    ir.shifts[7] = 1;
    RawScanState dark = record(temp_.path(), "ir2", w, h, true, {0, 65535, 0, 0});
    dark.shifts[7] = 1;
    restartAndAlign(dark, vis, {});
    EXPECT_EQ(dark.samples[0], 0);
}

// Gamma 1 maps every entry to its own index exactly, with no rounding drift.
TEST(GammaTableTest, IsExactIdentityAtGammaOne) {
    const std::vector<uint16_t> table = makeGammaTable(1.0f);
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_EQ(table[i], i);
    }
}

// Each checked entry lies within 1 of 65535 × (i / 65535)^(1/2.2), the table never decreases, and
// its top entry is 65534 or 65535.
TEST(GammaTableTest, FollowsThePowerLaw) {
    const std::vector<uint16_t> table = makeGammaTable(2.2f);
    EXPECT_EQ(table[0], 0);
    EXPECT_GE(table[65535], 65534);
    for (const size_t i : {1u, 100u, 4096u, 32768u, 60000u}) {
        const double expected = 65535.0 * std::pow(double(i) / 65535.0, 1.0 / 2.2);
        EXPECT_NEAR(table[i], expected, 1.0) << i;
    }
    for (size_t i = 1; i < table.size(); ++i) {
        ASSERT_LE(table[i - 1], table[i]);
    }
}

TEST(GammaTableTest, RefusesGammaThatIsNotPositive) {
    for (const float g : {0.0f, -2.2f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_THROW(makeGammaTable(g), RawScanError) << g;
    }
}

TEST(ApplyGammaTest, InfraredGainAndOffset) {
    RawScanState s;
    s.isInfrared = 1;
    s.width = 6;
    s.height = 1;
    const std::vector<uint16_t> values = {0, 15360, 15361, 28467, 28468, 65535};
    s.samples = allocateRawSamples(6, "no memory");
    std::copy(values.begin(), values.end(), s.samples.get());
    s.irGain = 1;
    s.irOffset = 0;
    // Infrared maps v to (v + irOffset) × irGain, clamped to 0..65535. With gain 1 and offset 0
    // nothing changes. With offset -15360 and gain 5, 15361 gives 5, 28467 gives 13107 × 5 =
    // 65535, 28468 gives 65540 and clamps, and 0 goes below zero and gives 0.
    applyGamma(s, {});
    EXPECT_TRUE(std::equal(values.begin(), values.end(), s.samples.get()));
    s.irGain = 5;
    s.irOffset = -15360;  // the built-in setting
    applyGamma(s, {});
    const std::vector<uint16_t> expected = {0, 0, 5, 65535, 65535, 65535};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), s.samples.get()));
    // A gain that would overflow 32 bits is clamped, not wrapped.
    s.samples[0] = 60000;
    s.irOffset = 0;
    s.irGain = 100000;
    // 60000 × 100000 is 6,000,000,000, more than 32 bits can hold.
    applyGamma(s, {});
    EXPECT_EQ(s.samples[0], 65535);
}

TEST(ApplyGammaTest, VisibleIsUnchangedAtGammaOneAndRefusesBadGamma) {
    RawScanState s;
    s.width = 2;
    s.height = 1;
    s.samples = allocateRawSamples(6, "no memory");
    const std::vector<uint16_t> values = {1, 2, 30000, 65534, 65535, 12345};
    std::copy(values.begin(), values.end(), s.samples.get());
    s.gamma = 1.0f;
    applyGamma(s, {});
    EXPECT_TRUE(std::equal(values.begin(), values.end(), s.samples.get()));
    s.gamma = 0.0f;
    // The refused gamma throws before any sample is written, so the samples stay as they were.
    EXPECT_THROW(applyGamma(s, {}), RawScanError);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), s.samples.get()));
}

TEST(Neg2PosTest, InvertsAgainstEachChannelsBlackPoint) {
    RawScanState s;
    s.width = 3;
    s.height = 1;
    s.isNegative = 1;
    s.samples = allocateRawSamples(9, "no memory");
    const std::vector<uint16_t> values = {20992, 11264, 7168,   // at the black points
                                          55040, 0,     65535,  // red m = 65535 gives 0
                                          30000, 20000, 10000};
    std::copy(values.begin(), values.end(), s.samples.get());
    // The expected values use black points 20992, 11264 and 7168 and ranges 34048, 26368 and 18688
    // for red, green and blue. The output is 65535 - round((v - black) × 65535 / range), clamped.
    // Red 30000 gives 9008 × 65535 / 34048 ≈ 17338.4, hence 48197. Green 0 lies below its black
    // point and gives 65535; blue 65535 lies above its range and gives 0.
    neg2Pos(s, 0);
    EXPECT_EQ(s.samples[0], 65535);
    EXPECT_EQ(s.samples[1], 65535);
    EXPECT_EQ(s.samples[2], 65535);
    EXPECT_EQ(s.samples[3], 0);
    EXPECT_EQ(s.samples[4], 65535);
    EXPECT_EQ(s.samples[5], 0);
    EXPECT_EQ(s.samples[6], 65535 - int(9008 * (65535.0 / 34048.0) + 0.5));
    EXPECT_EQ(s.samples[7], 65535 - int(8736 * (65535.0 / 26368.0) + 0.5));
    EXPECT_EQ(s.samples[8], 65535 - int(2832 * (65535.0 / 18688.0) + 0.5));

    // A positive scan changes only when forced.
    std::copy(values.begin(), values.end(), s.samples.get());
    s.isNegative = 0;
    neg2Pos(s, 0);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), s.samples.get()));
    // The second argument forces the inversion on a positive scan, so red 55040 again reaches 0.
    neg2Pos(s, 1);
    EXPECT_EQ(s.samples[3], 0);
}

TEST_F(RawAlignmentTest, StopsWithCancelled) {
    RawScanState s = record(temp_.path(), "vs", 2, 2, false, ramp(12));
    RawScanHooks hooks;
    // An escape hook that answers true ends the work with RawScanError "Cancelled".
    hooks.escaped = [] { return true; };
    try {
        restartAndAlign(s, s, hooks);
        FAIL() << "not cancelled";
    } catch (const RawScanError& error) {
        EXPECT_STREQ(error.what(), "Cancelled");
    }
}

}  // namespace
