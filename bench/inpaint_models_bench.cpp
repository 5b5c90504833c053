// Every model of the inpainting factory on damaged colour frames: 1476 x 1000 with 0.5 % and
// 2 % of the pixels masked, and the 4000 dpi 5904 x 4000 frame with 0.5 %; each model at 100
// and 500 iterations. Counters: seconds, masked pixels per second and the PSNR over the
// masked pixels against the undamaged frame, with the CPU seconds of every thread of the
// process over the timed work (getrusage), which with SUITE_THREADS unset shows what the
// worker threads spent beside the wall time.
//
// With `--dump DIR` the clean, damaged and mask images of each frame are written there
// ("clean_<frame>.ppm", "damaged_<frame>.ppm", "mask_<frame>.pgm") with every result
// ("model<m>_n<n>_<frame>.ppm"); bench/compare_inpaint.py reads them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/DamagedFrames.h"
#include "inpaint/pde/adapters/InpaintingFactory.h"
#include "bench/PageFaults.h"

namespace {

std::string dumpDir;

struct FrameSpec {
    int width, height, permille;
    const char* name;
};

const FrameSpec kFrames[] = {{1476, 1000, 5, "1476x1000_5"},
                             {1476, 1000, 20, "1476x1000_20"},
                             {5904, 4000, 5, "5904x4000_5"}};

void writePnm(const std::string& file, const AnImage& img) {
    std::ofstream out(file, std::ios::binary);
    const bool colour = img.channels == 3;
    out << (colour ? "P6\n" : "P5\n") << img.width << " " << img.height << "\n255\n";
    const size_t bytes = static_cast<size_t>(img.width) * img.height * (colour ? 3 : 1);
    out.write(reinterpret_cast<const char*>(const_cast<AnImage&>(img).getData()),
              static_cast<std::streamsize>(bytes));
}

DamagedFrame& frame(int index) {
    static std::map<int, DamagedFrame> frames;
    auto it = frames.find(index);
    if (it == frames.end()) {
        const FrameSpec& s = kFrames[index];
        it = frames.emplace(index, makeDamagedFrame(s.width, s.height, s.permille / 1000.0)).first;
        if (!dumpDir.empty()) {
            const std::string stem = dumpDir + "/";
            writePnm(stem + "clean_" + s.name + ".ppm", *it->second.clean);
            writePnm(stem + "damaged_" + s.name + ".ppm", *it->second.image);
            writePnm(stem + "mask_" + s.name + ".pgm", *it->second.mask);
        }
    }
    return it->second;
}

// User and system seconds of all the process's threads so far.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double maskedPsnr(const AnImage& out, const DamagedFrame& f) {
    const unsigned char* a = const_cast<AnImage&>(out).getData();
    const unsigned char* b = f.clean->getData();
    const unsigned char* m = f.mask->getData();
    double sum = 0;
    long n = 0;
    const size_t pixels = static_cast<size_t>(out.width) * out.height;
    for (size_t i = 0; i < pixels; ++i) {
        if (m[i] != 0) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(a[3 * i + c]) - double(b[3 * i + c]);
                sum += d * d;
                ++n;
            }
        }
    }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / sum);
}

// Arguments: model, iterations, frame index.
void BM_InpaintingModel(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const int index = static_cast<int>(state.range(2));
    DamagedFrame& f = frame(index);
    std::unique_ptr<AnImage> out;
    double seconds = 0;
    double cpu = 0;
    MinorFaults faults;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        InpaintingFactory factory;
        std::unique_ptr<AnImageOp> op(factory.createModel(model, n));
        out.reset(op->selectedFilter(f.mask.get(), f.image.get(), nullptr));
        benchmark::DoNotOptimize(out.get());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
    }
    faults.report(state);
    state.SetLabel(std::string(InpaintingFactory::model[model]) + " | " + kFrames[index].name);
    state.counters["seconds"] = seconds / static_cast<double>(state.iterations());
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.counters["masked_px"] = static_cast<double>(f.masked);
    state.counters["masked_px_per_s"] = benchmark::Counter(
        static_cast<double>(f.masked), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["psnr_db"] = out ? maskedPsnr(*out, f) : 0.0;
    if (!dumpDir.empty() && out) {
        writePnm(dumpDir + "/model" + std::to_string(model) + "_n" + std::to_string(n) + "_" +
                     kFrames[index].name + ".ppm",
                 *out);
    }
}

void models(benchmark::internal::Benchmark* b) {
    for (int index = 0; index < 3; ++index)
        for (int model = 0; model <= 6; ++model)
            for (int n : {100, 500})
                b->Args({model, n, index});
}

}  // namespace

BENCHMARK(BM_InpaintingModel)
    ->Apply(models)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
            dumpDir = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
