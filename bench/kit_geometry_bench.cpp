// The kit's geometry, tone-depth and quantiser operations on a 5904 x 4000 24-bit frame.
// Run pinned to one core (taskset -c 2 build/dev/bench/kit_geometry_bench); the script
// bench/kit_geometry_outside.py times OpenCV and PIL on the same frame and, given this binary,
// compares them with it in the same run. Each reports the minor page faults of its timed work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/kit/ops/CColorQuantizer.h"
#include "platform/kit/KitImage.h"
#include "bench/PageFaults.h"

namespace {

constexpr uint32_t kWidth = 5904;
constexpr uint32_t kHeight = 4000;

// Gradients with a fine integer texture; the script builds the same frame with numpy
// (display row y is bitmap row kHeight - 1 - y).
const KitImage& frame() {
    static const KitImage image = [] {
        KitImage f;
        f.Create(kWidth, kHeight, 24);
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = f.GetBits(kHeight - 1 - y);
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t r = x * 255 / kWidth + (x * 7 + y * 13) % 17;
                const uint32_t g = y * 255 / kHeight + (x * 11 + y * 5) % 23;
                const uint32_t b = (x + y) * 255 / (kWidth + kHeight) + (x * y) % 29;
                row[3 * x] = static_cast<uint8_t>(std::min(b, 255u));
                row[3 * x + 1] = static_cast<uint8_t>(std::min(g, 255u));
                row[3 * x + 2] = static_cast<uint8_t>(std::min(r, 255u));
            }
        }
        return f;
    }();
    return image;
}

template <class Op>
void run(benchmark::State& state, Op&& op) {
    MinorFaults faults;
    for (auto _ : state) {
        faults.pause(state);
        KitImage image(frame());
        faults.resume(state);
        if (!op(image)) {
            state.SkipWithError(image.GetLastError());
            break;
        }
        benchmark::DoNotOptimize(image.GetBits(0));
        image.Destroy();  // timed, as the outside tools free their results in their times
    }
    faults.report(state);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void Rotate2Bilinear(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.Rotate2(12.345, nullptr, 2, 2); });
}
void Rotate2Bicubic(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.Rotate2(12.345, nullptr, 4, 2); });
}
void Resample2ShrinkBilinear(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.Resample2(kWidth * 7 / 10, kHeight * 7 / 10, 2); });
}
void Resample2ShrinkLanczos(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.Resample2(kWidth * 7 / 10, kHeight * 7 / 10, 6); });
}
void Resample2GrowBicubic(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.Resample2(kWidth * 3 / 2, kHeight * 3 / 2, 4); });
}
void RotateRight(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.RotateRight(); });
}
void DecreaseBppQuantizedDiffused(benchmark::State& s) {
    run(s, [](KitImage& i) {
        CColorQuantizer quantizer(256, 8);
        if (!quantizer.ProcessImage(i)) {
            return false;
        }
        return i.DecreaseBpp(8, true, quantizer.GetPalette().data(), quantizer.GetColorCount());
    });
}

void ColorQuantizer(benchmark::State& s) {
    run(s, [](KitImage& i) {
        CColorQuantizer quantizer(256, 8);
        return quantizer.ProcessImage(i);
    });
}
void DecreaseBppCubeDiffused(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.DecreaseBpp(8, true); });
}
void DecreaseBppCube(benchmark::State& s) {
    run(s, [](KitImage& i) { return i.DecreaseBpp(8, false); });
}

}  // namespace

BENCHMARK(ColorQuantizer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(DecreaseBppCubeDiffused)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(DecreaseBppCube)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Rotate2Bilinear)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Rotate2Bicubic)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Resample2ShrinkBilinear)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Resample2ShrinkLanczos)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Resample2GrowBicubic)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RotateRight)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(DecreaseBppQuantizedDiffused)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_MAIN();
