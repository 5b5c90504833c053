/*
 * Keeps 3 × 65536 atomic counters in one flat array, where the cell for (channel, value) is at
 * channel × 65536 + value, plus a running sample count and a display factor. The frame processing
 * calls Clear and then AddSample for each sample. histogramCurves reads the counts through
 * count(), sums them into one bucket per drawing column and scales them into polylines. The
 * counters are relaxed atomics with no lock, so a drawing made while a frame is being counted
 * shows partial counts.
 */
#include "scanner/job/ScanHistogram.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCountCells = ScanHistogram::kChannels * ScanHistogram::kValues;

// Sums of the counts of one channel over buckets of `bucket` values, one per column.
std::vector<uint64_t> bucketSums(const ScanHistogram& histogram, int channel, int width,
                                 int bucket) {
    // A bucket of 0, which happens when width exceeds 65536, leaves every sum at 0.
    std::vector<uint64_t> sums(static_cast<size_t>(width), 0);
    for (int x = 0; x < width && bucket > 0; ++x) {
        uint64_t sum = 0;
        // Column x sums values [bucket·x, bucket·x + bucket). For width 300 the bucket is 218, so
        // the columns cover 0..65399 and the top 136 values are counted in no column.
        for (int v = bucket * x; v < bucket * x + bucket; ++v) {
            sum += histogram.count(channel, v);
        }
        sums[static_cast<size_t>(x)] = sum;
    }
    return sums;
}

}  // namespace

ScanHistogram::ScanHistogram() : counts_(std::make_unique<std::atomic<uint32_t>[]>(kCountCells)) {}

void ScanHistogram::Clear() {
    sampleCount_.store(0, std::memory_order_relaxed);
    for (int i = 0; i < kCountCells; ++i) {
        counts_[i].store(0, std::memory_order_relaxed);
    }
}

void ScanHistogram::AddSample(int channel, uint16_t value) {
    if (channel < 0 || channel >= kChannels) {
        return;
    }
    // The value is a uint16_t and so always lies below kValues; only the channel needs a range
    // check.
    counts_[channel * kValues + value].fetch_add(1, std::memory_order_relaxed);
    sampleCount_.fetch_add(1, std::memory_order_relaxed);
}

void ScanHistogram::SetEnlarge(double factor) {
    // NaN or infinity becomes 1.0. Any other value is clamped to 0..1000.
    enlarge_.store(std::isfinite(factor) ? std::clamp(factor, kMinEnlarge, kMaxEnlarge) : 1.0);
}

uint32_t ScanHistogram::count(int channel, int value) const {
    if (channel < 0 || channel >= kChannels || value < 0 || value >= kValues) {
        return 0;
    }
    return counts_[channel * kValues + value].load(std::memory_order_relaxed);
}

std::array<std::vector<HistogramPoint>, 3> histogramCurves(const ScanHistogram& histogram,
                                                           int width, int height) {
    std::array<std::vector<HistogramPoint>, 3> curves;
    if (width <= 0 || height <= 0) {
        return curves;
    }
    const int bucket = ScanHistogram::kValues / width;
    std::array<std::vector<uint64_t>, 3> sums;
    uint64_t largest = 0;
    for (int c = 0; c < 3; ++c) {
        sums[c] = bucketSums(histogram, c, width, bucket);
        for (uint64_t s : sums[c]) {
            largest = std::max(largest, s);
        }
    }
    // Example: with a largest bucket sum of 5000 and height 100, the scale is 50 and the factor is
    // 0.02 at enlarge 1. A sum of 2500 then rises 50 pixels, giving y = 50.
    const double scale = largest == 0 ? 1.0 : static_cast<double>(largest) / height;
    const double factor = histogram.enlarge() / scale;
    for (int c = 0; c < 3; ++c) {
        curves[c].reserve(static_cast<size_t>(width) + 1);
        curves[c].push_back({0, height});
        for (int x = 0; x < width; ++x) {
            // Held at height + 1 before truncation so that a huge factor cannot overflow int.
            const double rise = std::min(factor * static_cast<double>(sums[c][x]), height + 1.0);
            // A zero count lies on the bottom edge (y = height). At enlarge 1 the largest bucket
            // reaches y = 0.
            curves[c].push_back({x, height - static_cast<int>(std::trunc(rise))});
        }
    }
    return curves;
}
