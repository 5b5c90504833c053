// Explicit PDE filter steps on a 2048 x 2048 grey plane, in pixel-steps per second. Each run
// makes four steps into a given out plane, so the per-run working copy is shared by four steps.
// Beside the minor faults, "cpu_s" gives the CPU seconds of every thread of the process per run:
// with SUITE_THREADS=1 against the default it shows what the split costs in work, apart from
// how many cores a loaded machine lends.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include <sys/resource.h>

#include "inpaint/pde/explicit/BeltramiFilters.h"
#include "inpaint/pde/explicit/FlowFilters.h"
#include "inpaint/pde/explicit/LysakerFilters.h"
#include "inpaint/pde/explicit/MinMaxFlows.h"
#include "bench/PageFaults.h"
#include "inpaint/pde/explicit/PeronaFilters.h"
#include "inpaint/pde/explicit/RMarquinaTVFilter.h"
#include "inpaint/pde/explicit/TVFilters.h"

namespace {

constexpr int kSide = 2048;
// Step count passed to every filter below; SetItemsProcessed in runSteps multiplies by it, so it
// must match what each filter is built with.
constexpr int kSteps = 4;

// Texture plus hashed noise, 0 .. 255.
const RImage& plane() {
    // Built on the first call only, by a function-local static; later calls return the same plane,
    // so every benchmark filters identical input, and runSteps copies it before timing starts.
    static const std::unique_ptr<RImage> p = [] {
        auto r = std::make_unique<RImage>(kSide, kSide);
        for (int x = 0; x < kSide; ++x)
            for (int y = 0; y < kSide; ++y) {
                // Multiplicative hash of the coordinates gives noise that is the same in every run
                // without a random generator.
                const std::uint32_t h =
                    (std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u) * 2654435761u;
                // Top 24 bits of h scaled into [0, 1), then into [-20, 20): for example h >> 8 =
                // 2^23 gives 0.5 * 40 - 20 = 0.
                const double noise = double(h >> 8) / double(1u << 24) * 40.0 - 20.0;
                // Base 128 plus a product of sines within ±60, so before noise v lies in 68 .. 188
                // and with noise in 48 .. 208; the clamp below therefore never changes a value.
                const double v = 128.0 + 60.0 * std::sin(x * 0.013) * std::cos(y * 0.021) + noise;
                r->columns[x][y] = std::fmin(255.0, std::fmax(0.0, v));
            }
        return r;
    }();
    return *p;
}

// User and system seconds of all the process's threads so far.
double processCpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF totals every thread of the process, so a filter's worker threads are included;
    // the totals are cumulative, so callers subtract a start reading.
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runSteps(benchmark::State& state, const std::function<AbsRImageFilter*()>& make) {
    // The filter is made once per benchmark, outside the timed loop, and deleted when runSteps
    // returns.
    std::unique_ptr<AbsRImageFilter> filter(make());
    // Both planes are copied before timing and reused by every iteration, so no copy is timed.
    RImage in(plane());
    RImage out(plane());
    MinorFaults faults;
    // Read after the setup so that cpu_s covers only the timed loop.
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter->filter(&in, &out));
    }
    // kAvgIterations divides the total by the iteration count: 2.4 CPU seconds over 3 iterations
    // reports 0.8.
    state.counters["cpu_s"] =
        benchmark::Counter(processCpuSeconds() - cpuStart, benchmark::Counter::kAvgIterations);
    faults.report(state);
    // Items are pixel-steps: each iteration counts 4 * 2048 * 2048 = 16,777,216, which the library
    // turns into a rate per second.
    state.SetItemsProcessed(state.iterations() * kSteps * std::int64_t(kSide) * kSide);
}

void BM_BeltramiFilter(benchmark::State& s) {
    // runSteps calls this lambda once and takes ownership of the filter it returns.
    runSteps(s, [] { return new BeltramiFilter(kSteps, 0.2); });
}
void BM_Perona1990Filter(benchmark::State& s) {
    runSteps(s, [] { return new Perona1990Filter(kSteps, 0.1, 5.0); });
}
void BM_TVFilterConstrained(benchmark::State& s) {
    runSteps(s, [] { return new TVFilter(kSteps, 0.1, true); });
}
void BM_RLysaker4thOrderFilter(benchmark::State& s) {
    runSteps(s, [] { return new RLysaker4thOrderFilter(kSteps, 0.1); });
}
void BM_RMinMaxGreyFlow(benchmark::State& s) {
    runSteps(s, [] { return new RMinMaxGreyFlow(ClassicMinMaxFlow, kSteps, 0.2, 20.0, 2); });
}
void BM_TVBeltramiFilter(benchmark::State& s) {
    runSteps(s, [] { return new TVBeltramiFilter(kSteps, 0.2); });
}
void BM_WeickertFilter(benchmark::State& s) {
    runSteps(s, [] { return new WeickertFilter(kSteps, 0.1, 5.0, 3.31488); });
}
void BM_RMeanCurvatureFilter(benchmark::State& s) {
    runSteps(s, [] { return new RMeanCurvatureFilter(kSteps, 0.2, 0.05, true); });
}
void BM_SelectiveShockFilter(benchmark::State& s) {
    runSteps(s, [] { return new SelectiveShockFilter(kSteps, 0.03, 30.0); });
}
void BM_RdivergentROF(benchmark::State& s) {
    runSteps(s, [] { return new RdivergentROF(kSteps, 0.1); });
}
void BM_RLysaker6thOrderFilter(benchmark::State& s) {
    runSteps(s, [] { return new RLysaker6thOrderFilter(kSteps, 0.1); });
}
void BM_RMarquinaTVFilter(benchmark::State& s) {
    runSteps(s, [] { return new RMarquinaTVFilter(kSteps, 0.2, 0.1, 7.0); });
}
void BM_RgaussJacobiROF(benchmark::State& s) {
    runSteps(s, [] { return new RgaussJacobiROF(kSteps, 0.1); });
}

}  // namespace

// UseRealTime bases the reported time and the items rate on wall time, so a threaded filter is not
// charged its summed thread time; cpu_s reports that instead.
BENCHMARK(BM_BeltramiFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Perona1990Filter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TVFilterConstrained)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RLysaker4thOrderFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RMinMaxGreyFlow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TVBeltramiFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeickertFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RMeanCurvatureFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectiveShockFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RdivergentROF)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RLysaker6thOrderFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RMarquinaTVFilter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RgaussJacobiROF)->Unit(benchmark::kMillisecond)->UseRealTime();
// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
