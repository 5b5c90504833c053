// The raw-scan road on a generated frame at 1000, 2000 and 4000 dpi (at 4000 dpi 5904 lines of
// 4000 pixels, visible and infrared, about 1% of the pixels dust and scratches): load,
// "Defaults", detection, inpainting, crop and the 48-bit TIFF. Reports seconds per step and the
// peak resident memory and the minor page faults of the whole road and of each step.
//
// With RAWSCAN_BENCH_DIR set, the frames are written there ("<dir>/<dpi>/Bench_01/...") and
// kept with their TIFFs, so that other tools can run on the same files and the TIFFs can be
// compared between builds; a frame already there is used again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "demo/rawscan/KitImageNBX.h"
#include "bench/PageFaults.h"
#include "demo/rawscan/RawInpaint.h"
#include "scanner/RawScanFiles.h"

namespace fs = std::filesystem;

namespace {

// Frame size at 4000 dpi; a frame at d dpi has d / 4000 of each side.
constexpr int32_t kLines4000 = 5904;          // picture width after the quarter turn
constexpr int32_t kPixelsPerLine4000 = 4000;  // picture height

int32_t gLines = kLines4000;
int32_t gPixelsPerLine = kPixelsPerLine4000;
int32_t gDpi = 4000;

// Defects in picture coordinates: dust discs and thin scratches, about 1% of the frame.
std::vector<uint8_t> defectMask() {
    std::vector<uint8_t> mask(size_t(gLines) * gPixelsPerLine, 0);
    std::mt19937 random(7);
    auto set = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < gLines && y < gPixelsPerLine) {
            mask[size_t(y) * gLines + x] = 1;
        }
    };
    const int32_t scale = 4000 / gDpi;  // 1, 2 or 4
    const int discs = 3000 / (scale * scale);
    const int scratches = 120 / (scale * scale);
    const int32_t length = 1000 / scale;
    for (int i = 0; i < discs; ++i) {
        const int32_t cx = 50 + int32_t(random() % (gLines - 100));
        const int32_t cy = 50 + int32_t(random() % (gPixelsPerLine - 100));
        const int32_t r = 1 + int32_t(random() % 5);
        for (int32_t y = -r; y <= r; ++y) {
            for (int32_t x = -r; x <= r; ++x) {
                if (x * x + y * y <= r * r) {
                    set(cx + x, cy + y);
                }
            }
        }
    }
    for (int i = 0; i < scratches; ++i) {
        const int32_t x0 = 50 + int32_t(random() % (gLines - 100 - length - 100));
        const int32_t y0 = 50 + int32_t(random() % (gPixelsPerLine - 100 - length - 100));
        const double slope = (double(random() % 2000) - 1000.0) / 1000.0;
        for (int32_t t = 0; t < length; ++t) {
            set(x0 + t, y0 + int32_t(slope * t));
        }
    }
    return mask;
}

double dpiScale() {
    return 4000.0 / gDpi;
}

// Writes one pass as the scanner delivers it: line r holds picture column gLines - 1 - r.
void writePass(const fs::path& folder, const char* name, int channels,
               const std::vector<uint8_t>& mask, bool calibration) {
    const int bytesPerLine = gPixelsPerLine * channels * 2;
    writeRawScanPassDescription(folder / (std::string(name) + ".txt"), gLines, bytesPerLine, gDpi);
    RawScanSampleWriter writer;
    writer.open(folder / (std::string(name) + (calibration ? "_cal.raw" : ".raw")));
    std::vector<uint16_t> line(size_t(gPixelsPerLine) * channels);
    for (int32_t r = 0; r < gLines; ++r) {
        const int32_t x = gLines - 1 - r;
        for (int32_t y = 0; y < gPixelsPerLine; ++y) {
            const bool dark = !calibration && mask[size_t(y) * gLines + x] != 0;
            for (int c = 0; c < channels; ++c) {
                const double v = channels == 1
                                     ? 14000 + 40 * (y % 5)
                                     : 5500 + 1500 * std::sin(x * 0.001 * dpiScale() + c) +
                                           1000 * std::cos(y * 0.0013 * dpiScale());
                // Dust is dark in the infrared, deep enough for a plain threshold to find it.
                const double darkened = channels == 1 ? v * 0.2 : v * 0.4;
                line[size_t(y) * channels + c] = static_cast<uint16_t>(dark ? darkened : v);
            }
        }
        writer.append(line.data(), line.size() * 2);
    }
    writer.close();
}

fs::path writeFrame(const fs::path& root) {
    const std::vector<uint8_t> mask = defectMask();
    createRawScanFrameFolder(root, "Bench_", 1);
    const fs::path folder = rawScanFrameFolder(root, "Bench_", 1);
    RawScanDescriptorFields fields;
    fields.frameName = rawScanFrameName("Bench_", 1);
    fields.medium = kMediumPositive;
    writeRawScanDescriptor(rawScanFrameDescriptor(root, "Bench_", 1), fields, std::tm{});
    writePass(folder, "vs", 3, mask, false);
    writePass(folder, "ir", 1, mask, false);
    writePass(folder, "ir", 1, mask, true);
    fs::rename(folder / "ir_cal.raw", folder / "Cal.raw");
    return folder;
}

// The scanner's channel offsets at each resolution.
std::array<int32_t, 8> shiftsAt(int32_t dpi) {
    switch (dpi) {
        case 1000:
            return {-6, 0, -4, 0, -2, 0, 0, 0};
        case 2000:
            return {-9, 0, -6, 0, -2, 0, -5, -12};
        default:
            return {-18, 0, -10, 0, -2, 0, -8, 8};
    }
}

class Stopwatch {
  public:
    double lap() {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        return seconds;
    }

  private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// One step's seconds and minor faults.
struct Lap {
    double seconds = 0;
    long faults = 0;
};

class StepClock {
  public:
    Lap lap() {
        const Lap step{watch_.lap(), minorFaultsSoFar() - faults_};
        faults_ += step.faults;
        return step;
    }

  private:
    Stopwatch watch_;
    long faults_ = minorFaultsSoFar();
};

struct RoadRun {
    std::array<Lap, 6> steps;  // load, defaults, detect, inpaint, crop, tiff
    double markedPct = 0;
    std::string error;
};
constexpr const char* kStepNames[6] = {"load", "defaults", "detect", "inpaint", "crop", "tiff"};

RoadRun runRoad(const fs::path& folder) {
    RoadRun run;
    StepClock clock;
    KitImage ir((folder / "ir.txt").c_str(), KIT_FORMAT_NBX);
    KitImage vis((folder / "vs.txt").c_str(), KIT_FORMAT_NBX);
    run.steps[0] = clock.lap();
    for (KitImage* image : {&ir, &vis}) {
        RawScanState& s = image->GetRawScan();
        s.shifts = shiftsAt(gDpi);
        s.gamma = 2.2f;
        s.irGain = 5;
        s.irOffset = -15360;
        s.detectThreshold = 18;
        s.detectRadius = 6;
    }
    bool ok = nbxRestartAndAllign(ir, vis) && nbxApplyGamma(ir) && nbxRestartAndAllign(vis, ir) &&
              nbxApplyGamma(vis) && nbxNeg2Pos(vis, 0) && nbxConvertTo8BitImage(ir) &&
              nbxConvertTo8BitImage(vis);
    run.steps[1] = clock.lap();
    ok = ok && nbxScratchDetect(ir, vis) && nbxConvertTo8BitImage(vis);
    run.steps[2] = clock.lap();
    int64_t marked = 0;
    const uint16_t* p = vis.GetRawScan().samples.get();
    for (size_t i = 0; ok && i < size_t(gLines) * gPixelsPerLine; ++i, p += 3) {
        marked += rawScanPixelIsMarked(p);
    }
    run.markedPct = 100.0 * double(marked) / (double(gLines) * gPixelsPerLine);
    clock.lap();  // the count above is not part of the road
    ok = ok && nbxInpaint(vis) && nbxConvertTo8BitImage(vis);
    run.steps[3] = clock.lap();
    const int32_t edge = 40 * gDpi / 4000;
    const KitRect box{edge, gPixelsPerLine - edge, gLines - edge, edge};
    ok = ok && nbxCrop(ir, box) && nbxCrop(vis, box) && nbxConvertTo8BitImage(ir) &&
         nbxConvertTo8BitImage(vis);
    run.steps[4] = clock.lap();
    // A fixed date, so that the TIFFs of two builds can be compared byte for byte.
    ok = ok && nbxSaveAsTiff(vis, [] { return std::chrono::system_clock::time_point{}; });
    run.steps[5] = clock.lap();
    if (!ok) {
        run.error = std::string(vis.GetLastError()) + ir.GetLastError();
    }
    return run;
}

// Arguments: dots per inch; warm: 1 runs the road once untimed first, as the frames of a batch
// after the first find the process's blocks already faulted in.
void BM_RawScanRoad(benchmark::State& state) {
    gDpi = static_cast<int32_t>(state.range(0));
    gLines = kLines4000 / (4000 / gDpi);
    gPixelsPerLine = kPixelsPerLine4000 / (4000 / gDpi);
    const char* keep = std::getenv("RAWSCAN_BENCH_DIR");
    const fs::path root =
        keep != nullptr && *keep != 0
            ? fs::path(keep) / std::to_string(gDpi)
            : fs::temp_directory_path() / ("rawscan_bench_" + std::to_string(getpid()));
    fs::path folder = rawScanFrameFolder(root, "Bench_", 1);
    if (keep == nullptr || !fs::exists(folder / "Cal.raw")) {
        fs::remove_all(root);
        folder = writeFrame(root);
    }
    KitImageNBX::Register();
    const double beforeMiB = peakResidentMiB();
    if (state.range(1) != 0) {
        const RoadRun warm = runRoad(folder);
        if (!warm.error.empty()) {
            state.SkipWithError(warm.error.c_str());
        }
    }
    MinorFaults faults;
    for (auto _ : state) {
        const RoadRun run = runRoad(folder);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            break;
        }
        double total = 0;
        for (size_t i = 0; i < run.steps.size(); ++i) {
            state.counters[std::string(kStepNames[i]) + "_s"] = run.steps[i].seconds;
            state.counters[std::string(kStepNames[i]) + "_minor_faults"] =
                double(run.steps[i].faults);
            total += run.steps[i].seconds;
        }
        state.counters["total_s"] = total;
        state.counters["marked_pct"] = run.markedPct;
    }
    faults.report(state);
    state.counters["peak_MiB"] = peakResidentMiB();
    state.counters["generator_peak_MiB"] = beforeMiB;
    state.SetItemsProcessed(state.iterations() * int64_t(gLines) * gPixelsPerLine);
    if (keep == nullptr || *keep == 0) {
        fs::remove_all(root);
    }
}

}  // namespace

BENCHMARK(BM_RawScanRoad)
    ->ArgNames({"dpi", "warm"})
    ->ArgsProduct({{1000, 2000, 4000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_MAIN();
