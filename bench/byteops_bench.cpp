// Byte operators on a 4000 dpi grey frame (5904 x 4000): packed (SSE2) against plain path.
// Throughput is reported as frame bytes per second, with the minor page faults of the timed
// work; bench/byteops_outside.py compares them with OpenCV and numpy in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "inpaint/operators/point/BinarizationOp.h"
#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/point/FadeInOp.h"
#include "inpaint/operators/morphology/MmxDilatationOp.h"
#include "inpaint/operators/morphology/MmxErosionOp.h"
#include "bench/PageFaults.h"

namespace {

constexpr int kWidth = 5904;
constexpr int kHeight = 4000;

std::unique_ptr<ByteImage> frame(unsigned seed) {
    auto image = std::make_unique<ByteImage>(kWidth, kHeight);
    std::mt19937 rng(seed);
    unsigned char* p = image->getData();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kWidth) * kHeight; ++i) {
        p[i] = static_cast<unsigned char>(rng() >> 24);
    }
    return image;
}

void setBytes(benchmark::State& state, const MinorFaults& faults) {
    faults.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

void BM_Binarization(benchmark::State& state) {
    auto src = frame(1);
    ByteImage dst(kWidth, kHeight);
    BinarizationOp op(static_cast<int>(state.range(0)), 128);
    MinorFaults faults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.filter(src.get(), &dst));
        benchmark::ClobberMemory();
    }
    setBytes(state, faults);
}

void BM_Fade(benchmark::State& state) {
    auto src = frame(2);
    auto dst = frame(3);
    FadeInOp op(static_cast<int>(state.range(0)), 64);
    MinorFaults faults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.filter(src.get(), dst.get()));
        benchmark::ClobberMemory();
    }
    setBytes(state, faults);
}

// A plain copy of the frame into a new image, as the operators make their results.
void BM_FrameCopy(benchmark::State& state) {
    auto src = frame(5);
    MinorFaults faults;
    for (auto _ : state) {
        std::unique_ptr<AnImage> copy(src->copy());
        benchmark::DoNotOptimize(copy->getData());
        benchmark::ClobberMemory();
    }
    setBytes(state, faults);
}

template <class Op>
void BM_Morphology(benchmark::State& state) {
    auto src = frame(4);
    ByteImage dst(kWidth, kHeight);
    Op op(static_cast<OrientationType>(state.range(1)), 1, static_cast<int>(state.range(0)));
    MinorFaults faults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op.singleFilter(src.get(), &dst));
        benchmark::ClobberMemory();
    }
    setBytes(state, faults);
}

// Argument 0: 1 = packed path, 0 = plain path; argument 1: orientation (4 cross, 3 horizontal).
BENCHMARK(BM_Binarization)->ArgName("packed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fade)->ArgName("packed")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Morphology, MmxDilatationOp)
    ->ArgNames({"packed", "orientation"})
    ->ArgsProduct({{1, 0}, {4, 3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Morphology, MmxErosionOp)
    ->ArgNames({"packed", "orientation"})
    ->ArgsProduct({{1, 0}, {4, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
