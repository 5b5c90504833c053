// Recursive blurs, one colour Beltrami step and one 5 x 5 coherence-diffusion step on
// 2048 x 2048 images, in pixels per second. The recursive blur costs the same for every sigma.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "inpaint/pde/colour/CoherenceDiffusion.h"
#include "inpaint/pde/colour/ColorPdeFilters.h"
#include "bench/PageFaults.h"
#include "inpaint/pde/smoothing/RRecursiveBlurOps.h"

namespace {

// Each image has 2048 * 2048 = 4,194,304 pixels.
constexpr int kSide = 2048;

// Hash noise in [-20, 20) is added to a sine-cosine pattern around 128, and the result is clamped
// to 0..255. h >> 8 keeps 24 bits, so dividing by 2^24 gives [0, 1).
double texture(int x, int y, int salt) {
    const std::uint32_t h =
        (std::uint32_t(x) * 73856093u ^ std::uint32_t(y + salt) * 19349663u) * 2654435761u;
    const double noise = double(h >> 8) / double(1u << 24) * 40.0 - 20.0;
    const double v = 128.0 + 60.0 * std::sin(x * 0.013 + salt) * std::cos(y * 0.021) + noise;
    return std::fmin(255.0, std::fmax(0.0, v));
}

const RImage& plane() {
    // Built once on the first call and shared by the benchmarks, each of which copies it instead
    // of regenerating it.
    static const std::unique_ptr<RImage> p = [] {
        auto r = std::make_unique<RImage>(kSide, kSide);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                r->columns[x][y] = texture(x, y, 0);
        return r;
    }();
    return *p;
}

void pixelsPerSecond(benchmark::State& state) {
    // kIsRate divides the total pixel count by the elapsed time, which gives pixels per second.
    state.counters["pixels/s"] =
        benchmark::Counter(double(state.iterations()) * kSide * kSide, benchmark::Counter::kIsRate);
}

void BM_Recursive4dBlur(benchmark::State& state) {
    // The range argument is the sigma, 1 or 16.
    RRecursive4dBlurOp op(double(state.range(0)));
    RImage in(plane());
    RImage out(kSide, kSide);
    MinorFaults faults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.filter(&in, &out));
    }
    faults.report(state);
    pixelsPerSecond(state);
}
BENCHMARK(BM_Recursive4dBlur)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ColorBeltramiStep(benchmark::State& state) {
    Real3CImage in(kSide, kSide, 0.0);
    for (int c = 0; c < 3; ++c)
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y)
                in.channels[c]->columns[x][y] = texture(x, y, c);
    // `out` starts as a copy of the three input channels, so it has the right size and contents.
    Real3CImage out(in);
    ColorBeltramiFilter op(1, 0.1);
    MinorFaults faults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.filter(&in, &out));
    }
    faults.report(state);
    pixelsPerSecond(state);
}
BENCHMARK(BM_ColorBeltramiStep)->Unit(benchmark::kMillisecond);

void BM_Coherence55Step(benchmark::State& state) {
    RImage in(plane());
    RImage out(kSide, kSide);
    CoherenceEnhancementDiff55 op(1, 0.25, 0.5, 10.0, 0.001, 1.0);
    MinorFaults faults;
    for (auto _ : state) {
        // `out` is reset from `in` before each step, so every timed step starts from the same
        // state.
        out.set(in);
        benchmark::DoNotOptimize(op.filter(&in, &out));
    }
    faults.report(state);
    pixelsPerSecond(state);
}
BENCHMARK(BM_Coherence55Step)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
