// One 4000-dpi visible pass (5904 lines of 4000 RGB pixels, 14 bits, about 142 MB) read from
// the emulated scanner over each route: the direct ASPI route to host adapter 3, target 4,
// LUN 0, and the named-device route through the scsicmd interpreter ("emu:fs4000"). The log
// is disabled as after the start-up, so neither route should pay for dumps or traces.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scsi/Aspi.h"
#include "scanner/scsicmd/AspiDevice.h"
#include "platform/scsi/emulator/EmulatedScanner.h"
#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsStartup.h"
#include "bench/PageFaults.h"
#include "scanner/settings/ScanParameters.h"
#include "scanner/job/ScanPassGeometry.h"
#include "scanner/scsicmd/Scsicmd.h"
#include "platform/scsi/ScsiTargetRegistry.h"

namespace fs = std::filesystem;

namespace {

// An empty machine (no kernel devices) with one emulated scanner, by name and at 3.4.0.
class ScanMachine {
  public:
    explicit ScanMachine(bool named) {
        root_ = fs::temp_directory_path() / ("scanroute-bench-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        scsi::AspiConfig config;
        config.sysRoot = root_;
        config.devRoot = root_;
        scsi::aspiConfigure(config);
        scsi::clearAspiTargets();
        AspiDevice::resetModule();
        fsUnloadAspi();
        scsicmdReset();
        scanner_ = std::make_shared<scsi::EmulatedScanner>();
        scsi::registerEmulatedFactory("fs4000", [s = scanner_] { return s; });
        scsi::registerAspiTarget({3, 4, 0}, scanner_, 6);
        logDisable();
        if (named) {
            ok_ = fsInitScanner("emu:fs4000") == 0 && fsRouteIsScsicmd() == 1;
        } else {
            ok_ = fsLoadAspi() == 0;
            fsUseScsicmd(0);
        }
        logDisable();
    }
    ~ScanMachine() {
        scsicmdReset();
        scsi::unregisterEmulatedFactory("fs4000");
        scsi::clearAspiTargets();
        scsi::aspiResetConfig();
        AspiDevice::resetModule();
        fsUnloadAspi();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    bool ok() const { return ok_; }

  private:
    fs::path root_;
    std::shared_ptr<scsi::EmulatedScanner> scanner_;
    bool ok_ = false;
};

// The commands of one visible pass of holder frame 1 at 4000 dpi and its READs; the bytes read.
long long visiblePass(std::vector<uint8_t>& buffer) {
    ScanModeValues values;
    values.gain = {44, 37, 33};
    values.offset = {-49, -49, -49};
    values.shutter = {600, 260, 150};
    values.speed = 6;
    const ScanModeBlock block = visibleScanModeBlock(values);
    fsMovePosition(1, 4, 358);
    fsSetWindow(4000, 4000, 0, 0, 4000, 5904, 14, kCompositionColour);
    fsDefineScanMode(block.data());
    fsSetFrame(0);
    fsMovePosition(1, 4, 606);
    if (fsScan() != 0)
        return -1;
    int lines = 0, bytesPerLine = 0;
    if (fsGetDataStatus(&lines, &bytesPerLine) != 0 || bytesPerLine <= 0)
        return -1;
    const int blockLines = scanLinesPerBlock(bytesPerLine);
    buffer.resize(static_cast<size_t>(blockLines) * bytesPerLine);
    long long total = 0;
    for (int done = 0; done < lines;) {
        const int count = std::min(blockLines, lines - done);
        if (fsRead(count * bytesPerLine, buffer.data()) != 0)
            return -1;
        total += static_cast<long long>(count) * bytesPerLine;
        done += count;
    }
    return total;
}

void passOverRoute(benchmark::State& state, bool named) {
    ScanMachine machine(named);
    if (!machine.ok()) {
        state.SkipWithError("the emulated scanner could not be started");
        return;
    }
    std::vector<uint8_t> buffer;
    long long bytes = 0;
    MinorFaults faults;
    for (auto _ : state) {
        const long long got = visiblePass(buffer);
        if (got < 0) {
            state.SkipWithError("the pass failed");
            return;
        }
        bytes += got;
    }
    faults.report(state);
    state.SetBytesProcessed(bytes);
}

void BM_VisiblePass4000_Direct(benchmark::State& state) {
    passOverRoute(state, false);
}
void BM_VisiblePass4000_NamedDevice(benchmark::State& state) {
    passOverRoute(state, true);
}

}  // namespace

BENCHMARK(BM_VisiblePass4000_Direct)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VisiblePass4000_NamedDevice)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
