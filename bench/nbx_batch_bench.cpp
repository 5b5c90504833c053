// The batch conversion of one 4000 dpi frame (5904 x 4000 pixels, visible and infrared, dust
// specks): the five document steps the batch dialog performs (open, Defaults, Scratch and Dust
// Detection, Inpaint, save and close) back to back, pacing at zero, pinned to one core.
// Reports frames per minute and the longest step, during which the window is not repainted.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <QApplication>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/rawscan/DlgNBXBatchConversion.h"
#include "bench/PageFaults.h"
#include "scanner/RawScanFiles.h"

namespace fs = std::filesystem;

namespace {

// Each pass has kLines lines of kPixels pixels, 16 bits per sample.
constexpr int32_t kLines = 5904;
constexpr int32_t kPixels = 4000;

// One pass in the scanner's line order; `dark` picks the dust specks.
void writeBenchPass(const fs::path& folder, const std::string& file, int channels,
                    const std::function<bool(int32_t, int32_t)>& dark) {
    // Two bytes per sample, so the visible pass (3 channels) has 4000 * 3 * 2 = 24000 bytes per
    // line and the one-channel passes have 8000.
    const int bytesPerLine = kPixels * channels * 2;
    // The stem ends at the first '.', so "vs.raw" gets its description in "vs.txt".
    const std::string stem = file.substr(0, file.find('.'));
    writeRawScanPassDescription(folder / (stem + ".txt"), kLines, bytesPerLine, 4000);
    RawScanSampleWriter writer;
    writer.open(folder / file);
    std::vector<uint16_t> line(size_t(kPixels) * channels);
    for (int32_t r = 0; r < kLines; ++r) {
        for (int32_t y = 0; y < kPixels; ++y)
            for (int c = 0; c < channels; ++c) {
                // One-channel passes (infrared and Cal) are flat at 14000. Visible samples vary
                // with line and pixel, and each channel has its own phase c. They stay within
                // about 2600..7400, which fits uint16.
                const double v = channels == 1 ? 14000.0
                                               : 5000 + 1500 * std::sin(r * 0.002 + c) +
                                                     900 * std::cos(y * 0.0017);
                // A speck darkens every channel to 40%; for example, an infrared 14000 becomes
                // 5600.
                line[size_t(y) * channels + c] = uint16_t(dark(r, y) ? v * 0.4 : v);
            }
        // `append` takes a byte count, which is the sample count times two.
        writer.append(line.data(), line.size() * 2);
    }
    writer.close();
}

// Writes frame 1 of the "Batch_" series with a positive-medium descriptor and a zero std::tm, plus
// its three passes. Returns the descriptor path, which the batch steps receive.
fs::path writeBenchFrame(const fs::path& root) {
    createRawScanFrameFolder(root, "Batch_", 1);
    const fs::path folder = rawScanFrameFolder(root, "Batch_", 1);
    RawScanDescriptorFields fields;
    fields.frameName = rawScanFrameName("Batch_", 1);
    fields.medium = kMediumPositive;
    writeRawScanDescriptor(rawScanFrameDescriptor(root, "Batch_", 1), fields, std::tm{});
    auto speck = [](int32_t r, int32_t y) {
        // The frame is split into 7 x 7 blocks, and a whole block is dark when its mixed block
        // indices are divisible by 997. The visible and infrared passes share this mask, so their
        // specks coincide.
        return ((r / 7) * 7919 + (y / 7) * 104729) % 997 == 0;
    };
    writeBenchPass(folder, "vs.raw", 3, speck);
    writeBenchPass(folder, "ir.raw", 1, speck);
    // The calibration pass never has specks.
    writeBenchPass(folder, "Cal.raw", 1, [](int32_t, int32_t) { return false; });
    return rawScanFrameDescriptor(root, "Batch_", 1);
}

void BM_BatchConversionOf4000DpiFrame(benchmark::State& state) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    // Pid 0 pins the calling thread to core 0, so the steps run on one core.
    sched_setaffinity(0, sizeof one, &one);
    const fs::path root =
        fs::temp_directory_path() / ("nbx_batch_bench_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path descriptor = writeBenchFrame(root);
    CDemoApp app(root / "demo.ini");
    app.InitInstance({});
    app.startFolder = root.string();
    DlgNBXBatchConversion dialog;
    double longest = 0;
    int longestCode = 0;
    double total = 0;
    // Indexed by the step code itself, not code - kBatchOpen, so the step codes must stay below 9.
    std::array<double, 9> perCode{};
    MinorFaults faults;
    for (auto _ : state) {
        for (int code = kBatchOpen; code <= kBatchSave; ++code) {
            // The step is queued in the dialog's state before OnBatchStep handles it, and it names
            // the frame by its descriptor.
            dialog.state().pushStep({code, 1, descriptor.string(), 0});
            const auto start = std::chrono::steady_clock::now();
            dialog.OnBatchStep(code, 1);
            // Events posted by the step are handled inside the timed window, so their cost counts
            // toward the step.
            QApplication::processEvents();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += seconds;
            perCode[size_t(code)] += seconds;
            // `longest` spans every iteration, so it reports the single worst step seen.
            if (seconds > longest) {
                longest = seconds;
                longestCode = code;
            }
        }
        // Any scan the dialog skipped fails the benchmark and stops further iterations.
        if (!dialog.skippedScans().isEmpty()) {
            state.SkipWithError(dialog.skippedScans().join("; ").toStdString().c_str());
            break;
        }
    }
    faults.report(state);
    // Per-frame seconds are the total divided by the iteration count, with max guarding zero. For
    // example, 30 s over 2 iterations gives 15 s per frame, which is 4 frames per minute.
    const double perFrame = total / double(std::max<int64_t>(1, state.iterations()));
    state.counters["frames_per_min"] = 60.0 / perFrame;
    state.counters["frame_s"] = perFrame;
    state.counters["longest_step_s"] = longest;
    state.counters["longest_step_code"] = longestCode;
    // The five names pair with code - kBatchOpen, so the codes from kBatchOpen to kBatchSave are
    // expected to be five in a row.
    const char* const names[] = {"open_s", "defaults_s", "detect_s", "inpaint_s", "save_s"};
    for (int code = kBatchOpen; code <= kBatchSave; ++code)
        state.counters[names[code - kBatchOpen]] =
            perCode[size_t(code)] / double(std::max<int64_t>(1, state.iterations()));
    fs::remove_all(root);
}

}  // namespace

// Two iterations, reported in wall-clock seconds.
BENCHMARK(BM_BatchConversionOf4000DpiFrame)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    // The last argument 0 keeps any QT_QPA_PLATFORM already set. Offscreen lets the dialog run
    // without a display. This must happen before QApplication is built.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
