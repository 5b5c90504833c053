// The raw-scan road on a generated 4000 dpi frame (5904 lines of 4000 pixels, visible and
// infrared, about 1% of the pixels dust and scratches): load, "Defaults", detection,
// inpainting, crop and the 48-bit TIFF. Reports seconds per step and the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "KitImageNBX.h"
#include "RawInpaint.h"
#include "RawScanFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kLines = 5904;          // picture width after the quarter turn
constexpr int32_t kPixelsPerLine = 4000;  // picture height

// Defects in picture coordinates: dust discs and thin scratches, about 1% of the frame.
std::vector<uint8_t> defectMask() {
    std::vector<uint8_t> mask(size_t(kLines) * kPixelsPerLine, 0);
    std::mt19937 random(7);
    auto set = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < kLines && y < kPixelsPerLine) {
            mask[size_t(y) * kLines + x] = 1;
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const int32_t cx = 50 + int32_t(random() % (kLines - 100));
        const int32_t cy = 50 + int32_t(random() % (kPixelsPerLine - 100));
        const int32_t r = 1 + int32_t(random() % 5);
        for (int32_t y = -r; y <= r; ++y) {
            for (int32_t x = -r; x <= r; ++x) {
                if (x * x + y * y <= r * r) {
                    set(cx + x, cy + y);
                }
            }
        }
    }
    for (int i = 0; i < 120; ++i) {
        const int32_t x0 = 50 + int32_t(random() % (kLines - 1200));
        const int32_t y0 = 50 + int32_t(random() % (kPixelsPerLine - 1200));
        const double slope = (double(random() % 2000) - 1000.0) / 1000.0;
        for (int32_t t = 0; t < 1000; ++t) {
            set(x0 + t, y0 + int32_t(slope * t));
        }
    }
    return mask;
}

// Writes one pass as the scanner delivers it: line r holds picture column kLines - 1 - r.
void writePass(const fs::path& folder, const char* name, int channels,
               const std::vector<uint8_t>& mask, bool calibration) {
    const int bytesPerLine = kPixelsPerLine * channels * 2;
    writeRawScanPassDescription(folder / (std::string(name) + ".txt"), kLines, bytesPerLine, 4000);
    RawScanSampleWriter writer;
    writer.open(folder / (std::string(name) + (calibration ? "_cal.raw" : ".raw")));
    std::vector<uint16_t> line(size_t(kPixelsPerLine) * channels);
    for (int32_t r = 0; r < kLines; ++r) {
        const int32_t x = kLines - 1 - r;
        for (int32_t y = 0; y < kPixelsPerLine; ++y) {
            const bool dark = !calibration && mask[size_t(y) * kLines + x] != 0;
            for (int c = 0; c < channels; ++c) {
                const double v = channels == 1 ? 14000 + 40 * (y % 5)
                                               : 5500 + 1500 * std::sin(x * 0.001 + c) +
                                                     1000 * std::cos(y * 0.0013);
                line[size_t(y) * channels + c] = static_cast<uint16_t>(dark ? v * 0.4 : v);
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

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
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

void BM_RawScanRoad4000Dpi(benchmark::State& state) {
    const fs::path root = fs::temp_directory_path() / ("rawscan_bench_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path folder = writeFrame(root);
    KitImageNBX::Register();
    const double beforeMiB = peakResidentMiB();
    for (auto _ : state) {
        Stopwatch watch;
        KitImage ir((folder / "ir.txt").c_str(), KIT_FORMAT_NBX);
        KitImage vis((folder / "vs.txt").c_str(), KIT_FORMAT_NBX);
        const double load = watch.lap();
        for (KitImage* image : {&ir, &vis}) {
            RawScanState& s = image->GetRawScan();
            s.shifts = {-18, 0, -10, 0, -2, 0, -8, 8};
            s.gamma = 2.2f;
            s.irGain = 5;
            s.irOffset = -15360;
            s.detectThreshold = 18;
            s.detectRadius = 6;
        }
        bool ok = nbxRestartAndAllign(ir, vis) && nbxApplyGamma(ir) &&
                  nbxRestartAndAllign(vis, ir) && nbxApplyGamma(vis) && nbxNeg2Pos(vis, 0) &&
                  nbxConvertTo8BitImage(ir) && nbxConvertTo8BitImage(vis);
        const double defaults = watch.lap();
        ok = ok && nbxScratchDetect(ir, vis) && nbxConvertTo8BitImage(vis);
        const double detect = watch.lap();
        int64_t marked = 0;
        const uint16_t* p = vis.GetRawScan().samples.get();
        for (size_t i = 0; ok && i < size_t(kLines) * kPixelsPerLine; ++i, p += 3) {
            marked += rawScanPixelIsMarked(p);
        }
        state.counters["marked_pct"] = 100.0 * double(marked) / (double(kLines) * kPixelsPerLine);
        watch.lap();
        ok = ok && nbxInpaint(vis) && nbxConvertTo8BitImage(vis);
        const double inpaint = watch.lap();
        const KitRect box{40, kPixelsPerLine - 40, kLines - 40, 40};
        ok = ok && nbxCrop(ir, box) && nbxCrop(vis, box) && nbxConvertTo8BitImage(ir) &&
             nbxConvertTo8BitImage(vis);
        const double crop = watch.lap();
        ok = ok && nbxSaveAsTiff(vis);
        const double save = watch.lap();
        if (!ok) {
            state.SkipWithError((std::string(vis.GetLastError()) + ir.GetLastError()).c_str());
            break;
        }
        state.counters["load_s"] = load;
        state.counters["defaults_s"] = defaults;
        state.counters["detect_s"] = detect;
        state.counters["inpaint_s"] = inpaint;
        state.counters["crop_s"] = crop;
        state.counters["tiff_s"] = save;
        state.counters["total_s"] = load + defaults + detect + inpaint + crop + save;
    }
    state.counters["peak_MiB"] = peakResidentMiB();
    state.counters["generator_peak_MiB"] = beforeMiB;
    state.SetItemsProcessed(state.iterations() * int64_t(kLines) * kPixelsPerLine);
    fs::remove_all(root);
}

}  // namespace

BENCHMARK(BM_RawScanRoad4000Dpi)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
