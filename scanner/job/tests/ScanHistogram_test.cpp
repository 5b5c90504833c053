#include <gtest/gtest.h>

#include <cmath>

#include "scanner/job/ScanHistogram.h"

namespace {

// Heights above the bottom edge of one curve's columns (the start point left out).
std::vector<int> heights(const std::vector<HistogramPoint>& curve, int height) {
    std::vector<int> out;
    for (size_t i = 1; i < curve.size(); ++i)
        out.push_back(height - curve[i].y);
    return out;
}

TEST(ScanHistogram, BucketsOfA363PixelControlCoverValuesBelow65340) {
    ScanHistogram histogram;
    histogram.AddSample(0, 179);    // column 0
    histogram.AddSample(0, 180);    // column 1
    histogram.AddSample(0, 180);    // column 1
    histogram.AddSample(1, 65339);  // column 362, the last one drawn
    histogram.AddSample(2, 65340);  // beyond the last column: not drawn
    histogram.AddSample(2, 65535);
    const auto curves = histogramCurves(histogram, 363, 100);
    ASSERT_EQ(curves[0].size(), 364u);
    EXPECT_EQ(curves[0][0].x, 0);
    EXPECT_EQ(curves[0][0].y, 100);
    EXPECT_EQ(curves[0][2].x, 1);
    // The largest bucket (two samples) reaches the top edge; one sample reaches half way.
    EXPECT_EQ(heights(curves[0], 100)[0], 50);
    EXPECT_EQ(heights(curves[0], 100)[1], 100);
    EXPECT_EQ(heights(curves[1], 100)[362], 50);
    EXPECT_EQ(heights(curves[2], 100), std::vector<int>(363, 0));
    EXPECT_EQ(histogram.sampleCount(), 6u);
}

TEST(ScanHistogram, EnlargeScalesAndClampsTheCurves) {
    ScanHistogram histogram;
    for (int i = 0; i < 4; ++i)
        histogram.AddSample(0, 0);
    histogram.AddSample(1, 0);
    histogram.SetEnlarge(2.0);
    auto curves = histogramCurves(histogram, 64, 80);
    EXPECT_EQ(heights(curves[1], 80)[0], 40);  // 20 doubled
    EXPECT_EQ(curves[0][1].y, -1);             // beyond the top: held just above it
    for (double factor : {1e300, HUGE_VAL, -5.0}) {
        histogram.SetEnlarge(factor);
        curves = histogramCurves(histogram, 64, 80);
        for (const auto& curve : curves)
            for (const HistogramPoint& p : curve)
                EXPECT_TRUE(p.y >= -1 && p.y <= 80);
    }
    histogram.SetEnlarge(std::nan(""));
    EXPECT_EQ(histogram.enlarge(), 1.0);
}

TEST(ScanHistogram, EmptyCountsLieOnTheBottomAndEmptyAreasDrawNothing) {
    ScanHistogram histogram;
    histogram.AddSample(0, 9);
    histogram.Clear();
    EXPECT_EQ(histogram.sampleCount(), 0u);
    for (const auto& curve : histogramCurves(histogram, 10, 30))
        for (const HistogramPoint& p : curve)
            EXPECT_EQ(p.y, 30);
    for (auto [w, h] : {std::pair{0, 30}, std::pair{10, 0}, std::pair{-4, -4}})
        for (const auto& curve : histogramCurves(histogram, w, h))
            EXPECT_TRUE(curve.empty());
    // Wider than there are values: every bucket is empty.
    histogram.AddSample(0, 1);
    for (const auto& curve : histogramCurves(histogram, 70000, 5))
        for (const HistogramPoint& p : curve)
            ASSERT_EQ(p.y, 5);
}

}  // namespace
