// The kit's filters, channel splits and FFT on a 5904 x 4000 24-bit frame (a 4000 dpi scan).
// Run on one pinned core: taskset -c 2 build/dev/bench/kit_filters_bench
// bench/kit_filters_outside.py times OpenCV and numpy on the same frame and, given this
// binary, compares them with it in the same run. Each reports the minor page faults of its
// timed work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "platform/kit/KitImage.h"
#include "bench/PageFaults.h"

namespace {

constexpr uint32_t kWidth = 5904;
constexpr uint32_t kHeight = 4000;

// Smooth gradients with some noise, the same pattern as the outside script's frame.
const KitImage& frame() {
    static const KitImage image = [] {
        KitImage im;
        im.Create(kWidth, kHeight, 24);
        std::mt19937 random(1);
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = im.GetBits(y);
            for (uint32_t x = 0; x < kWidth; ++x) {
                const int n = static_cast<int>(random() % 25) - 12;
                auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
                row[3 * x] = clamp(128 + static_cast<int>(100 * std::sin((x + y) / 700.0)) + n);
                row[3 * x + 1] = clamp(static_cast<int>(200 - 150.0 * y / kHeight) + n);
                row[3 * x + 2] = clamp(static_cast<int>(40 + 170.0 * x / kWidth) + n);
            }
        }
        return im;
    }();
    return image;
}

const KitImage& greyFrame() {
    static const KitImage image = [] {
        KitImage grey(frame());
        grey.GrayScale();
        return grey;
    }();
    return image;
}

template <class Fn>
void runOn(benchmark::State& state, const KitImage& source, Fn&& fn) {
    MinorFaults faults;
    for (auto _ : state) {
        faults.pause(state);
        KitImage image(source);
        faults.resume(state);
        benchmark::DoNotOptimize(fn(image));
        image.Destroy();  // timed, as the outside tools free their results in their times
    }
    faults.report(state);
}

void BM_Median3(benchmark::State& s) { runOn(s, frame(), [](KitImage& i) { return i.Median(3); }); }

void BM_Filter3x3(benchmark::State& s) {
    static const int32_t k[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    runOn(s, frame(), [](KitImage& i) { return i.Filter(k, 3, 16, 0); });
}

void BM_Filter5x5(benchmark::State& s) {
    static const int32_t k[] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};
    runOn(s, frame(), [](KitImage& i) { return i.Filter(k, 5, 52, 0); });
}

void BM_Erode2(benchmark::State& s) { runOn(s, frame(), [](KitImage& i) { return i.Erode(2); }); }

void BM_SplitYUV(benchmark::State& s) {
    MinorFaults faults;
    for (auto _ : s) {
        KitImage y, u, v;
        benchmark::DoNotOptimize(frame().Split(2, &y, &u, &v));
    }
    faults.report(s);
}

void BM_SplitHSL(benchmark::State& s) {
    MinorFaults faults;
    for (auto _ : s) {
        KitImage h, l, v;
        benchmark::DoNotOptimize(frame().Split(1, &h, &l, &v));
    }
    faults.report(s);
}

void BM_FFT2Grey(benchmark::State& s) {
    const bool pad = s.range(0) != 0;
    MinorFaults faults;
    for (auto _ : s) {
        KitImage re, im, self;
        benchmark::DoNotOptimize(self.FFT2(&greyFrame(), nullptr, &re, &im, 1, pad, false));
    }
    faults.report(s);
}

}  // namespace

BENCHMARK(BM_Median3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Filter5x5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Erode2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitYUV)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SplitHSL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FFT2Grey)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv) {
    frame();  // built once, outside the timings
    greyFrame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
