// One AOS step on a full 4000 dpi frame (5904 x 4000), in steps and pixel-iterations per
// second: the scalar and four-lane Perona/Malik schemes, the other float members, and the AOS
// export on the RGB frame (models 4 to 8). The frame is texture plus noise from a fixed hash,
// which compare_tv.py reproduces for the outside denoisers.
//
// The export runs with all worker threads and with one (second argument: 0 all, else the
// limit); beside the minor faults each run prints the CPU seconds of all threads per call
// (cpu_s), which a loaded machine does not inflate the way it inflates the wall time. A plain
// copy of the frame's float planes, split the same way, gives the memory-bandwidth ceiling.
// For a same-run comparison, interleave: --benchmark_repetitions=3
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "inpaint/pde/aos/F4SimpleAosOp.h"
#include "inpaint/pde/aos/FAosMembers.h"
#include "inpaint/api/mendlib.h"
#include "bench/PageFaults.h"
#include "platform/parallel/RowBands.h"

namespace {

constexpr int kWidth = 5904;
constexpr int kHeight = 4000;

// The grey value at (x, y): 0 .. 255. compare_tv.py computes the same formula.
float frameValue(int x, int y) {
    const std::uint32_t h =
        (static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u) *
        2654435761u;
    const double noise = double(h >> 8) / double(1u << 24) * 40.0 - 20.0;
    const double v = 128.0 + 60.0 * std::sin(x * 0.013) * std::cos(y * 0.021) +
                     (((x / 400) + (y / 300)) % 2 ? 25.0 : -25.0) + noise;
    return static_cast<float>(std::fmin(255.0, std::fmax(0.0, std::floor(v))));
}

const FImage& frame() {
    static const std::unique_ptr<FImage> plane = [] {
        auto p = std::make_unique<FImage>(kWidth, kHeight);
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                p->columns[x][y] = frameValue(x, y);
        return p;
    }();
    return *plane;
}

// CPU seconds of every thread of the process so far (user and system).
double cpuSecondsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * t.tv_usec; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A limit of `threads` workers while it lives; 0 leaves all of them.
std::unique_ptr<WorkerLimit> limitTo(int threads) {
    return threads > 0 ? std::make_unique<WorkerLimit>(static_cast<unsigned>(threads)) : nullptr;
}

template <class Op>
void oneStep(benchmark::State& state, Op& op) {
    FImage in(frame());
    FImage out(kWidth, kHeight);
    MinorFaults faults;
    for (auto _ : state) {
        op.filter(&in, &out);
        benchmark::DoNotOptimize(out.data);
    }
    faults.report(state);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_FAosPerona1Op(benchmark::State& state) {
    FAosPerona1Op op(1, 0.25f, 4.0f, 1.0f, false);
    oneStep(state, op);
}

void BM_F4AosPerona1Op(benchmark::State& state) {
    F4AosPerona1Op op(1, 0.25f, 4.0f, 1.0f, false);
    oneStep(state, op);
}

void BM_FAosPeronaOp(benchmark::State& state) {
    FAosPeronaOp op(1, 0.25f, 4.0f, 1.0f, false);
    oneStep(state, op);
}

void BM_FAosRofOp(benchmark::State& state) {
    FAosRofOp op(1, 0.25f, 1.0f, false);
    oneStep(state, op);
}

void BM_FAosTvOp(benchmark::State& state) {
    FAosTvOp op(1, 0.25f, 0.5f, 1.0f, false);
    oneStep(state, op);
}

// The export on the RGB frame (each channel the grey frame, shifted), one step; its trace
// goes to standard output, so run with --benchmark_out for machine-readable results.
void BM_doAOSDataRestoration(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const auto limit = limitTo(static_cast<int>(state.range(1)));
    std::vector<unsigned char> rgb(std::size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(std::size_t(y) * kWidth + x) * 3 + c] =
                    static_cast<unsigned char>(frameValue((x + 7 * c) % kWidth, y));
    std::vector<unsigned char> buffer(rgb.size());
    MinorFaults faults;
    double cpu = 0.0;
    for (auto _ : state) {
        faults.pause(state);
        buffer = rgb;
        faults.resume(state);
        const double before = cpuSecondsSoFar();
        unsigned char* p = buffer.data();
        doAOSDataRestoration(&p, kWidth, kHeight, 3, model, 1, 0.25, 1.0, 4.0);
        cpu += cpuSecondsSoFar() - before;
    }
    faults.report(state);
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight * 3);
}

// The ceiling that memory bandwidth sets: the three float planes of the frame copied once,
// split into row bands as the passes split their lines.
void BM_PlaneCopy(benchmark::State& state) {
    const auto limit = limitTo(static_cast<int>(state.range(0)));
    const std::size_t count = std::size_t(kWidth) * kHeight * 3;
    std::vector<float> from(count, 1.0f);
    std::vector<float> to(count, 0.0f);
    MinorFaults faults;
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = cpuSecondsSoFar();
        forEachBand(count / 4096, 16, [&](std::size_t begin, std::size_t end) {
            std::memcpy(to.data() + begin * 4096, from.data() + begin * 4096,
                        (end - begin) * 4096 * sizeof(float));
        });
        benchmark::DoNotOptimize(to.data());
        cpu += cpuSecondsSoFar() - before;
    }
    faults.report(state);
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * int64_t(count * sizeof(float)));
}

}  // namespace

BENCHMARK(BM_FAosPerona1Op)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_F4AosPerona1Op)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FAosPeronaOp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FAosRofOp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FAosTvOp)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_doAOSDataRestoration)
    ->ArgsProduct({{4, 5, 6, 7, 8}, {1, 0}})
    ->ArgNames({"model", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlaneCopy)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
