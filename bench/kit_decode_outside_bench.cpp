// What decoding in the helper program (kit-decode) adds to opening a picture: a small picture,
// the 141 MB 16-bit 5904 x 4000 RGB TIFF of a 4000-dpi scan, and two 4000 x 4000 colour TIFFs
// whose picture is one strip read through libtiff's RGBA interface (flat CMYK in deflate, a
// photo as baseline JPEG in YCbCr), each decoded in this process and through the helper,
// alternating round by round (the first of the pair changes each round), so that the load of a
// shared machine falls on both alike. Reported per round: the wall time of each (the helper's
// runs in another process, so its CPU time is counted apart) and the fastest round of each,
// the CPU time and minor page faults of each (this process's and, for the helper, the helper's
// own), and the time the helper adds. The helper is a fresh process: its picture lands in fresh
// pages, where the in-process decode reuses the pool's blocks. Run on one core for steadier
// figures:
//   taskset -c 2 build/dev/bench/kit_decode_outside_bench
// The pictures are written into a folder removed at exit, or kept in KIT_DECODE_BENCH_FOLDER
// when it is set (bench/tiff_strip_outside.py reads them there with PIL).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/kit/tests/support/KitOneStripTiff.h"
#include "platform/kit/tests/support/KitWideTiff.h"

namespace {

struct Usage {
    double cpuSeconds = 0;
    long minorFaults = 0;
};

Usage usageOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return {double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
            usage.ru_minflt};
}

// This process's and its reaped children's use together.
Usage usageSoFar() {
    const Usage self = usageOf(RUSAGE_SELF);
    const Usage children = usageOf(RUSAGE_CHILDREN);
    return {self.cpuSeconds + children.cpuSeconds, self.minorFaults + children.minorFaults};
}

struct Totals {
    double wallSeconds = 0;
    double fastestSeconds = 1e9;  // the round least disturbed by the machine's other work
    double cpuSeconds = 0;
    double minorFaults = 0;
};

// Decodes `path` once, in process or through the helper, and adds its costs to `totals`.
bool decodeOnce(const std::string& path, bool outside, Totals& totals, std::string& error) {
    KitImage image;
    const Usage before = usageSoFar();
    const auto start = std::chrono::steady_clock::now();
    const bool read = outside ? kitDecodeOutside(image, path, KIT_FORMAT_UNKNOWN)
                              : image.Load(path.c_str(), KIT_FORMAT_UNKNOWN);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const Usage after = usageSoFar();
    benchmark::DoNotOptimize(image.GetBits(0));
    totals.wallSeconds += wall.count();
    totals.fastestSeconds = std::min(totals.fastestSeconds, wall.count());
    totals.cpuSeconds += after.cpuSeconds - before.cpuSeconds;
    totals.minorFaults += double(after.minorFaults - before.minorFaults);
    if (!read) {
        error = image.GetLastError();
    }
    return read;
}

void compare(benchmark::State& state, const std::string& path) {
    Totals inside, outside;
    std::string error;
    bool helperFirst = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const bool outsideNow : {helperFirst, !helperFirst}) {
            if (!decodeOnce(path, outsideNow, outsideNow ? outside : inside, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        helperFirst = !helperFirst;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double rounds = double(state.iterations());
    state.counters["in_process_ms"] = 1e3 * inside.wallSeconds / rounds;
    state.counters["helper_ms"] = 1e3 * outside.wallSeconds / rounds;
    state.counters["added_ms"] = 1e3 * (outside.wallSeconds - inside.wallSeconds) / rounds;
    state.counters["added_pct"] = 100 * (outside.wallSeconds / inside.wallSeconds - 1);
    state.counters["in_process_fastest_ms"] = 1e3 * inside.fastestSeconds;
    state.counters["helper_fastest_ms"] = 1e3 * outside.fastestSeconds;
    state.counters["in_process_cpu_ms"] = 1e3 * inside.cpuSeconds / rounds;
    state.counters["helper_cpu_ms"] = 1e3 * outside.cpuSeconds / rounds;
    state.counters["in_process_faults"] = inside.minorFaults / rounds;
    state.counters["helper_faults"] = outside.minorFaults / rounds;
}

// The pictures, each written when first asked for into a folder removed at exit, or into
// KIT_DECODE_BENCH_FOLDER, where they are kept and reused.
class Pictures {
  public:
    Pictures() {
        const char* kept = std::getenv("KIT_DECODE_BENCH_FOLDER");
        keep_ = kept != nullptr && *kept != '\0';
        folder_ = keep_ ? std::filesystem::path(kept)
                        : std::filesystem::temp_directory_path() /
                              ("kit_decode_outside_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~Pictures() {
        if (!keep_) {
            std::filesystem::remove_all(folder_);
        }
    }
    // The path of `name`, written by `write` unless it is there.
    std::string path(const char* name, const std::function<bool(const std::string&)>& write) {
        const std::string path = (folder_ / name).string();
        if (!std::filesystem::exists(path) && !write(path)) {
            std::filesystem::remove(path);
        }
        return path;
    }

  private:
    std::filesystem::path folder_;
    bool keep_ = false;
};

Pictures& pictures() {
    static Pictures made;
    return made;
}

bool writeSmallPng(const std::string& path) {
    KitImage picture;
    picture.Create(640, 480, 24);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            picture.SetPixelColor(int32_t(x), int32_t(y),
                                  {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 0});
    return picture.Save(path.c_str(), KIT_FORMAT_PNG);
}

void SmallPng640x480(benchmark::State& state) {
    compare(state, pictures().path("small.png", writeSmallPng));
}
BENCHMARK(SmallPng640x480)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void WideTiff16Bit5904x4000(benchmark::State& state) {
    compare(state, pictures().path("vs.tif", [](const std::string& path) {
        return kittest::writeWideRgbTiff(path, 5904, 4000);
    }));
}
BENCHMARK(WideTiff16Bit5904x4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void CmykOneStrip4000(benchmark::State& state) {
    compare(state, pictures().path("cmyk_one_strip.tif", [](const std::string& path) {
        return kittest::writeFlatCmykStripTiff(path, 4000, 4000);
    }));
}
BENCHMARK(CmykOneStrip4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void JpegPhotoOneStrip4000(benchmark::State& state) {
    compare(state, pictures().path("jpeg_photo_one_strip.tif", [](const std::string& path) {
        return kittest::writeJpegPhotoStripTiff(path, 4000, 4000);
    }));
}
BENCHMARK(JpegPhotoOneStrip4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
