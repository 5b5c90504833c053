// Small hostile files against the readers: each is refused (or, for the icon directory, read as
// far as a bounded part) from what its bytes can hold. Reports the seconds and the minor page
// faults of one decode, and the process's peak address space (VmPeak) after it: run one file per
// process to read the peak of that file alone, e.g.
//   build/dev/bench/decoder_bounds_bench --benchmark_filter='/emf_wide_pen_polyline$'
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageReader.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitHostileFiles.h"

namespace {

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double peakAddressSpaceMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmPeak:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    }
    return 0;
}

template <class Fn>
void measure(benchmark::State& state, Fn&& decode) {
    double faults = 0;
    for (auto _ : state) {
        const long before = minorFaults();
        benchmark::DoNotOptimize(decode());
        faults += double(minorFaults() - before);
    }
    state.counters["minor_faults"] = faults / double(state.iterations());
    state.counters["vm_peak_mb"] = peakAddressSpaceMb();
}

// A 1 KB RLE8 bitmap of the restoration library whose header names 20000 x 20000 pixels.
std::string libraryRle8File() {
    std::vector<uint8_t> b(1078 + 16, 0);
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, uint32_t(b.size()), 4), put(10, 1078, 4), put(14, 40, 4);
    put(18, 20000, 4), put(22, 20000, 4), put(26, 1, 2), put(28, 8, 2), put(30, 1, 4);
    b[1078] = 0, b[1079] = 1;  // end of bitmap
    const std::string path = "/tmp/decoder_bounds_rle8_" + std::to_string(getpid()) + ".bmp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                std::streamsize(b.size()));
    return path;
}

const bool registered = [] {
    for (const kittest::HostileFile& f : kittest::hostileFiles()) {
        benchmark::RegisterBenchmark(("BM_Decode/" + f.name).c_str(), [f](benchmark::State& s) {
            measure(s, [&f] {
                KitImage image;
                return image.Decode(f.bytes.data(), f.bytes.size(), f.format);
            });
        })->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_Decode/library_rle8_bmp_of_1_kb", [](benchmark::State& s) {
        const std::string path = libraryRle8File();
        measure(s, [&path] {
            AnImageReader reader;
            std::unique_ptr<AnImage> image(reader.readImage(path.c_str()));
            return image != nullptr;
        });
        std::remove(path.c_str());
    })->Iterations(1)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
