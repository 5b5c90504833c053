// The histogram of the last visible frame: per colour channel, how many 16-bit samples had
// each value. The frame processing fills it on the scan job's thread while the window may
// draw it, so every count is an atomic word and no lock is taken.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ScanHistogram {
  public:
    static constexpr int kChannels = 3;  // 0 red, 1 green, 2 blue
    static constexpr int kValues = 65536;

    ScanHistogram();

    // Sample count and every count to 0.
    void Clear();
    // Count of (channel, value) plus 1; the sample count plus 1. Channels outside 0-2 are
    // ignored.
    void AddSample(int channel, uint16_t value);
    // Factor applied to the curves' heights; non-finite values become 1.0, the rest is held
    // within kMinEnlarge .. kMaxEnlarge.
    void SetEnlarge(double factor);

    double enlarge() const { return enlarge_.load(); }
    uint32_t sampleCount() const { return sampleCount_.load(std::memory_order_relaxed); }
    uint32_t count(int channel, int value) const;

    static constexpr double kMinEnlarge = 0.0;
    static constexpr double kMaxEnlarge = 1000.0;

  private:
    std::unique_ptr<std::atomic<uint32_t>[]> counts_;
    std::atomic<uint32_t> sampleCount_{0};
    std::atomic<double> enlarge_{1.0};
};

// One curve as a polyline in window coordinates (x to the right, y down, 0 at the top).
struct HistogramPoint {
    int x = 0;
    int y = 0;
};

// The three curves (red, green, blue) of a drawing area of width × height pixels: each starts
// at (0, height) and has one point per column x, at height - trunc(enlarge / scale × s) where
// s is the sum of the counts of the column's bucket of floor(65536 / width) values and scale is
// the largest bucket sum over all channels divided by height (1.0 when every sum is 0). Heights
// beyond the top edge are held one pixel above it (the window clips them anyway). An empty
// area gives three empty curves.
std::array<std::vector<HistogramPoint>, 3> histogramCurves(const ScanHistogram& histogram,
                                                           int width, int height);
