// Fast-marching transport inpainting of a 4000 dpi film frame (5904 x 4000 colour pixels)
// with 0.5% and 2% of its pixels masked as dust discs and thin scratches, generated with a
// fixed seed. Reports masked pixels per second and the peak working memory of the fill
// (beyond the frame, its mask and the destination) in bytes per frame pixel. The viewer's
// whole sequence runs on the same frame with its defects painted pure red: the mask of the
// red pixels, red replaced by black, and the fill in place (the viewer's undo snapshot holds
// the original). Frames with 0.1% masked serve the sequence too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/operators/fmm/DTransportFMM.h"
#include "bench/DamagedFrames.h"
#include "bench/PageFaults.h"
#include "inpaint/model/images/RGBImage.h"
#include "inpaint/operators/point/SelectiveValueOp.h"

namespace {

constexpr int kWidth = 5904;
constexpr int kHeight = 4000;

DamagedFrame makeFrame(double fraction) {
    DamagedFrame f = makeDamagedFrame(kWidth, kHeight, fraction);
    f.clean.reset();
    return f;
}

// With FMM_BENCH_DIR set, each frame and its mask are also written there as raw bytes
// ("frame_<permille>.rgb", "mask_<permille>.raw"), for the outside tools to run on.
void dumpFrame(const DamagedFrame& f, int permille) {
    const char* dir = std::getenv("FMM_BENCH_DIR");
    if (dir == nullptr || *dir == 0) {
        return;
    }
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    const std::string stem = std::string(dir) + "/";
    std::ofstream(stem + "frame_" + std::to_string(permille) + ".rgb", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.image->getData()), std::streamsize(3 * pixels));
    std::ofstream(stem + "mask_" + std::to_string(permille) + ".raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.mask->getData()), std::streamsize(pixels));
}

// With FMM_BENCH_DIR set, the viewer's filled frame is written there too
// ("filled_<permille>.rgb"): the bytes a change of the fill must leave as they are.
void dumpFilled(RGBImage& filled, int permille) {
    const char* dir = std::getenv("FMM_BENCH_DIR");
    if (dir == nullptr || *dir == 0) {
        return;
    }
    const size_t pixels = static_cast<size_t>(kWidth) * kHeight;
    std::ofstream(std::string(dir) + "/filled_" + std::to_string(permille) + ".rgb",
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(filled.getData()), std::streamsize(3 * pixels));
}

DamagedFrame& frame(int permille) {
    static std::map<int, DamagedFrame> frames;
    auto it = frames.find(permille);
    if (it == frames.end()) {
        it = frames.emplace(permille, makeFrame(permille / 1000.0)).first;
        dumpFrame(it->second, permille);
    }
    return it->second;
}

long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stol(line.substr(std::strlen(key)));
        }
    }
    return -1;
}

// Resets the peak resident size so that the next reading covers only what follows.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// The march into a prepared destination: the fill alone.
void BM_TransportInpaint(benchmark::State& state) {
    DamagedFrame& f = frame(static_cast<int>(state.range(0)));
    RGBImage dst(kWidth, kHeight);
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    double peakBytes = 0;
    MinorFaults faults;
    for (auto _ : state) {
        faults.pause(state);
        std::memcpy(dst.getData(), f.image->getData(), bytes);
        resetPeak();
        const long before = statusKb("VmRSS:");
        faults.resume(state);
        DTransportFMM op(true, true);
        benchmark::DoNotOptimize(op.selectedFilter(f.mask.get(), f.image.get(), &dst));
        faults.pause(state);
        peakBytes = std::max(peakBytes, 1024.0 * (statusKb("VmHWM:") - before));
        faults.resume(state);
    }
    faults.report(state);
    state.counters["masked_px"] = static_cast<double>(f.masked);
    state.counters["masked_px_per_s"] = benchmark::Counter(
        static_cast<double>(f.masked), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["work_bytes_per_px"] = peakBytes / (static_cast<double>(kWidth) * kHeight);
}

// The viewer's call with a NULL destination: includes the copy of the frame.
void BM_TransportInpaintNewImage(benchmark::State& state) {
    DamagedFrame& f = frame(static_cast<int>(state.range(0)));
    MinorFaults faults;
    for (auto _ : state) {
        DTransportFMM op(true, true);
        std::unique_ptr<AnImage> out(op.selectedFilter(f.mask.get(), f.image.get(), nullptr));
        benchmark::DoNotOptimize(out.get());
    }
    faults.report(state);
    state.counters["masked_px_per_s"] = benchmark::Counter(
        static_cast<double>(f.masked), benchmark::Counter::kIsIterationInvariantRate);
}

// The viewer's inpainting of the pixels painted (255, 0, 0): SelectiveValueOp for the mask,
// replace() to black them, and the fill into the same image.
void BM_ViewerInpaintSequence(benchmark::State& state) {
    DamagedFrame& f = frame(static_cast<int>(state.range(0)));
    RGBImage painted(kWidth, kHeight);
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
    const unsigned char* m = f.mask->getData();
    auto paint = [&] {
        std::memcpy(painted.getData(), f.image->getData(), bytes);
        unsigned char* q = painted.getData();
        for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) {
            if (m[i] != 0) {
                q[3 * i] = 255;
            }
        }
    };
    auto inpaint = [&] {
        SelectiveValueOp select(255, 0, 0, 255);
        std::unique_ptr<AnImage> mask(select.filter(&painted, nullptr));
        painted.replace(255, 0, 0, 0, 0, 0);
        DTransportFMM op(true, true);
        benchmark::DoNotOptimize(op.selectedFilter(mask.get(), &painted, &painted));
    };
    // One untimed call first, as a viewer that has inpainted before: its blocks are faulted in.
    paint();
    inpaint();
    dumpFilled(painted, static_cast<int>(state.range(0)));
    MinorFaults faults;
    for (auto _ : state) {
        faults.pause(state);
        paint();
        faults.resume(state);
        inpaint();
    }
    faults.report(state);
    state.counters["masked_px_per_s"] = benchmark::Counter(
        static_cast<double>(f.masked), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// Argument: masked pixels per thousand.
BENCHMARK(BM_TransportInpaint)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransportInpaintNewImage)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_ViewerInpaintSequence)
    ->Arg(1)
    ->Arg(5)
    ->Arg(20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
