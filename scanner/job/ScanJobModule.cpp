// The scan job's module state: what the dialog hands over through the entry points of the frame
// processing and the job (paths, gamma, histogram, options, scan-mode values, the job that
// carries progress) is kept in one ScanParameters behind a lock, and each run takes a copy.
#include <mutex>

#include "scanner/job/FrameProcessing.h"
#include "scanner/job/ScanJob.h"

namespace {

// The single holder of the module's state: the mutex guards parameters and job, while report
// relies on ScanJobReport's own lock.
struct ScanModule {
    std::mutex mutex;
    ScanParameters parameters;
    CThreadJob* job = nullptr;
    ScanJobReport report;
};

// A function-local static, so it is built on first use, even when that first use is a setter
// called before any job.
ScanModule& scanModule() {
    static ScanModule module;
    return module;
}

}  // namespace

void frameSetPaths(const std::string& folder, const std::string& prefix) {
    // Every entry point locks, so a setter called while a run starts cannot leave that run with a
    // half-updated set of parameters.
    std::lock_guard lock(scanModule().mutex);
    scanModule().parameters.directory = folder;
    scanModule().parameters.prefix = prefix;
}

void frameSetGamma(float gamma) {
    std::lock_guard lock(scanModule().mutex);
    scanModule().parameters.gamma = gamma;
}

void frameSetHistogram(ScanHistogram* histogram) {
    std::lock_guard lock(scanModule().mutex);
    scanModule().parameters.histogram = histogram;
}

void fsSetScanOptions(int tick1, int tick2, int tick3, int tick4, int tick5, int tick6,
                      int resolution, int composition, int bits, int visible, int infrared,
                      int medium) {
    std::lock_guard lock(scanModule().mutex);
    // Forwards to the overload that takes a ScanParameters and the six frame ticks as one list.
    fsSetScanOptions(scanModule().parameters, {tick1, tick2, tick3, tick4, tick5, tick6},
                     resolution, composition, bits, visible, infrared, medium);
}

void fsSetScanModeValues(int redGain, int redOffset, int redShutter, int greenGain, int greenOffset,
                         int greenShutter, int blueGain, int blueOffset, int blueShutter, int mode,
                         int speed) {
    std::lock_guard lock(scanModule().mutex);
    fsSetScanModeValues(scanModule().parameters, redGain, redOffset, redShutter, greenGain,
                        greenOffset, greenShutter, blueGain, blueOffset, blueShutter, mode, speed);
}

void fsSetScanTexts(const std::string& copyright, const std::string& author,
                    const std::string& description) {
    std::lock_guard lock(scanModule().mutex);
    scanModule().parameters.copyright = copyright;
    scanModule().parameters.author = author;
    scanModule().parameters.description = description;
}

ScanParameters fsScanParameters() {
    std::lock_guard lock(scanModule().mutex);
    return scanModule().parameters;
}

void fsSetScanParameters(const ScanParameters& parameters) {
    std::lock_guard lock(scanModule().mutex);
    scanModule().parameters = parameters;
}

int fsRunScanJobFor(CThreadJob* job) {
    {
        std::lock_guard lock(scanModule().mutex);
        // The job stays remembered after this run returns, so a later fsRunScanJob() without a job
        // also posts its progress to it.
        scanModule().job = job;
    }
    return fsRunScanJob();
}

int fsRunScanJob() {
    ScanParameters parameters;
    CThreadJob* job = nullptr;
    {
        std::lock_guard lock(scanModule().mutex);
        // A copy is taken under the lock, so changes the dialog makes during the run do not reach
        // it.
        parameters = scanModule().parameters;
        job = scanModule().job;
    }
    // Cleared outside the module mutex; it then holds only this run's failures and kept frames.
    scanModule().report.clear();
    return fsRunScanJob(parameters, job, &scanModule().report);
}

const ScanJobReport& fsLastScanJobReport() {
    // A reference to the one shared report: the next run clears it and refills it while the caller
    // may still be reading it.
    return scanModule().report;
}
