/*
 * Drives one scan job on the scanner. For each selected holder frame it sends a fixed command
 * sequence, reads a visible and/or an infrared pass to disk, processes the whole passes into TIFFs
 * and lets fsPlaceFrameDescriptor decide whether the frame is kept. ScanJobContext carries the
 * parameters, the frame processor, the failure count and the stopped flag. fail only records a
 * failure; deviceFail and storageFail also set stopped, which ends the frame loop. ScanJobReport
 * gathers failure texts and kept frames under a mutex, so it can be read while the job runs.
 * fsRunCalibration repeats the job once per resolution with the prefix "Cal".
 */
#include "scanner/job/ScanJob.h"

#include <cerrno>
#include <climits>
#include <system_error>

#include "scanner/RawScanFiles.h"
#include "scanner/ScanFrameNumber.h"
#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"
#include "scanner/job/CalibrationScan.h"
#include "scanner/job/ScanJobContext.h"
#include "scanner/job/ScanPassGeometry.h"

namespace fs = std::filesystem;

namespace {

// Every command's result goes into the log a second time, under the interpreter's name.
int logged(int result) {
    fsLogResult("scsicmd.main", result);
    logWrite("\n\n");
    return result;
}

// GET DATA STATUS with its answer checked; false (reported) when the pass cannot be read.
bool dataStatus(ScanJobContext& context, const ScanTarget& target, bool infrared, int& lines,
                int& bytesPerLine) {
    // The scanner's result code and the geometry are checked separately, so a refusal is reported
    // with sense words and an unusable shape with the geometry problem.
    const int result = logged(fsGetDataStatus(&lines, &bytesPerLine));
    const std::string label = scanPassLabel(target, infrared);
    if (result != 0) {
        context.deviceFail(label + "GET DATA STATUS failed", result);
        return false;
    }
    const std::string problem = scanPassGeometryProblem(lines, bytesPerLine, infrared);
    if (!problem.empty()) {
        context.fail(label + "unusable data status: " + problem);
        return false;
    }
    return true;
}

// False when the pass's TIFF could not be written: the frame then fails as a whole and the job
// stops. A pass that cannot be processed (an unusable description) is reported and kept.
bool processFrame(ScanJobContext& context, const ScanTarget& target, bool infrared) {
    const ScanParameters& p = context.parameters;
    // An infrared pass is processed only in a calibration job, so its request carries the
    // resolution in place of a frame number.
    FrameRequest request{target.folder,
                         infrared ? p.resolution : target.number,
                         infrared,
                         {p.copyright, p.author, p.description}};
    std::string error;
    if (context.processor.frameProcess(request, error) == 0)
        return true;
    // A failure to read or process the pass is reported, but the job goes on. Only a failed TIFF
    // write stops the job.
    if (!context.processor.lastWriteFailed()) {
        context.fail(scanPassLabel(target, infrared) + error);
        return true;
    }
    context.storageFail(scanPassLabel(target, infrared) + error);
    return false;
}

void prepareFrame() {
    uint8_t page[kFsExtendedInquiryLength] = {};
    // The results of these preparation commands are logged but never checked, so a failure here
    // does not stop the frame.
    logged(fsModeSelect());
    logged(fsExtendedInquiry(page));
    logged(fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr));
    logged(fsGetLamp(nullptr, nullptr, nullptr, nullptr));
    logged(fsSetLamp(1, 0));
    logged(fsModeSelect());
    logWrite("warming up lamp for 10 (KPW) seconds...\n");
    logged(fsMovePosition(1, 0, 0));
    logged(fsMovePosition(1, 4, 292));
    logged(fsMovePosition(0, 0, 0));
}

// A pass that SCAN started but that was not read to its end is cancelled before anything else
// goes to the scanner, so the next command does not meet an undrained scan.
ScanPassOutcome finishPass(ScanPassOutcome outcome) {
    if (outcome != ScanPassOutcome::Complete)
        logged(fsCancel());
    return outcome;
}

// SCAN with its answer checked: the scanner refuses it without a holder or film.
bool startScan(ScanJobContext& context, const ScanTarget& target, bool infrared) {
    const int result = logged(fsScan());
    if (result != 0)
        context.deviceFail(scanPassLabel(target, infrared) + "SCAN failed", result);
    return result == 0;
}

ScanPassOutcome visiblePass(ScanJobContext& context, const ScanTarget& target) {
    const ScanParameters& p = context.parameters;
    // Holder frames are numbered 1..6, while the focus and scan position tables are indexed from
    // 0.
    const int k = target.holderFrame - 1;
    const ScanModeBlock block = visibleScanModeBlock(p.scanMode);
    logged(fsMovePosition(1, 4, kFocusPosition[k]));
    logged(fsSetWindow(p.resolution, p.resolution, 0, 0, 4000, 5904, p.bits, p.composition));
    logged(fsDefineScanMode(block.data()));
    logged(fsSetFrame(0));
    logged(fsExecuteAfAe(1, 0, 0, 0, 500, 3500));
    logged(fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr));
    logged(fsMovePosition(1, 4, kScanPosition[k]));
    if (!startScan(context, target, false))
        return finishPass(ScanPassOutcome::NotStored);
    int lines = 0, bytesPerLine = 0;
    if (!dataStatus(context, target, false, lines, bytesPerLine))
        return finishPass(ScanPassOutcome::NotStored);
    // finishPass has already cancelled an incomplete pass before its outcome is looked at here.
    const ScanPassOutcome outcome =
        finishPass(fsWriteScanPass(context, lines, bytesPerLine, target, false));
    // Only a whole pass becomes the frame's TIFF.
    if (outcome == ScanPassOutcome::Complete && !processFrame(context, target, false))
        return ScanPassOutcome::Short;
    return outcome;
}

// The calibration scan for the frame's resolution, copied as its "Cal.raw". A missing or
// damaged one is reported and the frame kept without it; false when the copy could not be
// written.
bool copyCalibration(ScanJobContext& context, const ScanTarget& target) {
    const int dpi = context.parameters.resolution;
    const std::string label = scanPassLabel(target, true);
    std::string damage;
    // Only a damaged calibration scan is reported here. Every other state goes on to the copy,
    // whose own result decides what follows.
    if (calibrationScanState(context.folder, dpi, damage) == CalibrationScanState::Damaged) {
        context.fail(label + "no Cal.raw: the calibration scan is damaged: " + damage);
        return true;
    }
    const int code = copyRawScanCalibration(context.folder, dpi, target.folder);
    if (code == 0)
        return true;
    // ENOENT means there was nothing to copy. It is reported and the frame is kept. Any other code
    // is a storage failure and stops the job.
    if (code == ENOENT) {
        context.fail(label + "no Cal.raw: the calibration scan " +
                     (rawScanCalibrationFolder(context.folder, dpi) / "ir.raw").string() +
                     " cannot be copied");
        return true;
    }
    context.storageFail(label + "cannot write " + (target.folder / "Cal.raw").string(), code);
    return false;
}

ScanPassOutcome infraredPass(ScanJobContext& context, const ScanTarget& target) {
    const ScanParameters& p = context.parameters;
    const ScanModeBlock block = infraredScanModeBlock();
    uint8_t inquiry[kFsInquiryLength] = {};
    uint8_t page[kFsExtendedInquiryLength] = {};
    logged(fsInquiry(inquiry));
    logged(fsTestUnitReady());
    logged(fsExtendedInquiry(page));
    logged(fsSetLamp(0, 1));
    logged(fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr));
    logged(fsExecuteAfAe(2, 0, 0, 103, 0, 0));
    logged(fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr));
    logged(fsMovePosition(1, 4, kScanPosition[target.holderFrame - 1]));
    logged(fsDefineScanMode(block.data()));
    logged(fsSetFrame(0));
    logged(fsSetWindow(p.resolution, p.resolution, 0, 0, 4000, 5904, p.bits, kCompositionGrey));
    if (!startScan(context, target, true))
        return finishPass(ScanPassOutcome::NotStored);
    int lines = 0, bytesPerLine = 0;
    if (!dataStatus(context, target, true, lines, bytesPerLine))
        return finishPass(ScanPassOutcome::NotStored);
    const ScanPassOutcome outcome =
        finishPass(fsWriteScanPass(context, lines, bytesPerLine, target, true));
    // Only a whole pass is processed or gets its calibration copy.
    if (outcome != ScanPassOutcome::Complete)
        return outcome;
    // A calibration job turns its infrared pass into ir.tif. A frame scan instead gets a copy of
    // the calibration scan for its resolution.
    if (context.calibration)
        return processFrame(context, target, true) ? outcome : ScanPassOutcome::Short;
    return copyCalibration(context, target) ? outcome : ScanPassOutcome::Short;
}

ScanTarget targetOf(const ScanJobContext& context, int holderFrame, int number) {
    const ScanParameters& p = context.parameters;
    ScanTarget t{holderFrame, number, rawScanFrameName(p.prefix, number), {}, {}};
    if (context.calibration) {
        // A calibration target is named after its resolution, not its number. For example, prefix
        // "Cal" at 1000 dpi gives "Cal\Cal1000".
        t.name = "Cal\\" + p.prefix + std::to_string(p.resolution);
        t.folder = rawScanCalibrationFolder(context.folder, p.resolution);
        t.descriptor = rawScanCalibrationDescriptor(context.folder, p.resolution);
    } else {
        t.folder = rawScanFrameFolder(context.folder, p.prefix, number);
        t.descriptor = rawScanFrameDescriptor(context.folder, p.prefix, number);
    }
    return t;
}

void scanFrames(ScanJobContext& context) {
    const ScanParameters& p = context.parameters;
    // Numbering continues after the highest number already on disk. With frames up to 12 present,
    // the first new frame gets 13.
    int number = scanHighestFrameNumber(context.folder, p.prefix);
    bool goOn = true;
    // A device or storage failure ends the job: the remaining frames would fail the same way.
    for (int k = 0; k < 6 && goOn && !context.stopped; ++k) {
        if (p.frames[k] == 0) {
            continue;
        }
        prepareFrame();
        // Checked before number + 1 is formed, since that sum would overflow int.
        if (number == INT_MAX) {
            context.fail("frame " + std::to_string(k + 1) + ": no frame number is left after " +
                         std::to_string(number));
            break;
        }
        const ScanTarget target = targetOf(context, k + 1, number + 1);
        ScanPassOutcome visible = ScanPassOutcome::Skipped;
        ScanPassOutcome infrared = ScanPassOutcome::Skipped;
        // Each holder frame has two progress steps: 2k for its visible pass and 2k + 1 for its
        // infrared pass, so holder frame 3 reports 4 and 5. A false answer from notify skips the
        // remaining passes and ends the loop.
        goOn = context.notify(SP_PASS, 2 * k);
        if (p.visible != 0 && goOn) {
            visible = visiblePass(context, target);
        }
        goOn = context.notify(SP_PASS, 2 * k + 1);
        if (p.infrared != 0 && goOn && !context.stopped) {
            infrared = infraredPass(context, target);
        }
        // A frame that failed leaves nothing behind, and its number goes to the next frame.
        if (fsPlaceFrameDescriptor(context, target, visible, infrared)) {
            // The number advances only when the descriptor was placed. Otherwise the next frame
            // reuses the same number.
            number = target.number;
            context.keep(target, visible == ScanPassOutcome::Complete,
                         infrared == ScanPassOutcome::Complete);
        }
    }
}

}  // namespace

void ScanJobContext::fail(const std::string& text) {
    // The count rises even without a report, so runScanJob's return code still reflects every
    // failure.
    ++failures;
    if (report != nullptr) {
        report->addFailure(text);
    }
}

void ScanJobContext::keep(const ScanTarget& target, bool visible, bool infrared) {
    if (report == nullptr)
        return;
    // A pass that was not requested counts as done. A visible-only job with a complete visible
    // pass is therefore whole.
    const bool whole =
        (visible || parameters.visible == 0) && (infrared || parameters.infrared == 0);
    report->addKeptFrame({target.holderFrame, target.name, visible, infrared, whole});
}

void ScanJobContext::deviceFail(const std::string& what, int result) {
    // stopped is set before fail, so the recorded text ends with stoppedThere's sentence.
    const std::string words = fsSenseWords(fsLastSense(), result);
    stopped = true;
    fail(what + ": the scanner reports " + words + stoppedThere());
}

std::string ScanJobContext::stoppedThere() const {
    return calibration ? ". The calibration stopped there." : ". The scan stopped there.";
}

void ScanJobContext::storageFail(const std::string& what, int error) {
    storageFail(what + ": " + std::generic_category().message(error));
}

void ScanJobContext::createFail(const std::string& what, int error) {
    // A full disk or an exhausted quota stops the job. Any other create error is only recorded.
    if (error == ENOSPC || error == EDQUOT)
        storageFail(what, error);
    else
        fail(what + ": " + std::generic_category().message(error));
}

void ScanJobContext::storageFail(const std::string& text) {
    stopped = true;
    fail(text + stoppedThere());
}

void ScanJobReport::clear() {
    std::lock_guard lock(mutex_);
    failures_.clear();
    kept_.clear();
}

void ScanJobReport::addKeptFrame(const ScanJobFrame& frame) {
    std::lock_guard lock(mutex_);
    kept_.push_back(frame);
}

void ScanJobReport::addAll(const ScanJobReport& other) {
    // Both lists are copied under the other report's lock before this report's lock is taken, so
    // the two mutexes are never held at once.
    const std::vector<std::string> failures = other.failures();
    const std::vector<ScanJobFrame> kept = other.keptFrames();
    std::lock_guard lock(mutex_);
    failures_.insert(failures_.end(), failures.begin(), failures.end());
    kept_.insert(kept_.end(), kept.begin(), kept.end());
}

std::vector<ScanJobFrame> ScanJobReport::keptFrames() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

void ScanJobReport::addFailure(const std::string& text) {
    std::lock_guard lock(mutex_);
    failures_.push_back(text);
}

std::vector<std::string> ScanJobReport::failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
}

int ScanJobReport::code() const {
    std::lock_guard lock(mutex_);
    return failures_.empty() ? 0 : 1;
}

namespace {

// fsRunScanJob; `stopped` tells whether a failure of the scanner or of the disk ended it.
int runScanJob(const ScanParameters& parameters, CThreadJob* job, ScanJobReport* report,
               bool& stopped) {
    // Each run gets a fresh context, so the failure count and stopped flag start clean even when
    // calibration calls this once per resolution.
    ScanJobContext context{parameters, job, report, {}, false, {}, 0};
    const std::string problem = scanParametersProblem(parameters);
    // Invalid parameters are reported and the run ends with code 1 before any command goes to the
    // scanner.
    if (!problem.empty()) {
        context.fail(problem);
        context.notify(SP_DONE, 1);
        return 1;
    }
    std::error_code ec;
    // If this fails, ec is set and the folder is left as an empty path.
    context.folder = fs::absolute(parameters.directory, ec);
    context.calibration = parameters.prefix.find("Cal") != std::string::npos &&
                          parameters.visible == 0 && parameters.infrared != 0;
    // A gamma that frameSetGamma rejects leaves the processor at its starting 2.2.
    context.processor.frameSetGamma(parameters.gamma);
    context.processor.frameSetHistogram(parameters.histogram);
    logged(fsGetFilmStatus(0, nullptr, nullptr, nullptr, nullptr));
    logged(fsControlLed(2));
    scanFrames(context);
    uint8_t page[kFsExtendedInquiryLength] = {};
    logged(fsExtendedInquiry(page));
    logged(fsControlLed(0));
    context.notify(SP_DONE, 1);
    stopped = context.stopped;
    return context.failures == 0 ? 0 : 1;
}

}  // namespace

int fsRunScanJob(const ScanParameters& parameters, CThreadJob* job, ScanJobReport* report) {
    bool stopped = false;
    return runScanJob(parameters, job, report, stopped);
}

int fsRunCalibration(const ScanParameters& dialog, CThreadJob* job, ScanJobReport* report) {
    ScanParameters p = dialog;
    p.prefix = "Cal";
    int code = 0;
    // The resolutions run in this order, and the result codes are OR-ed, so any failing run makes
    // the result 1.
    for (int dpi : {500, 1000, 2000, 4000}) {
        fsSetScanOptions(p, {1, 0, 0, 0, 0, 0}, dpi, kCompositionCalibration, 14, 0, 1,
                         dialog.medium);
        bool stopped = false;
        code |= runScanJob(p, job, report, stopped);
        // A failure of the scanner or the disk ends Calibrate IR: the other resolutions would
        // fail the same way.
        if (stopped)
            break;
    }
    return code;
}

CScanJob::~CScanJob() {
    StopAndJoin();
}

void CScanJob::SetParameters(const ScanParameters& parameters) {
    parameters_ = parameters;
    // From now on Run uses these parameters in place of the job's own source of parameters.
    ownParameters_ = true;
}

int CScanJob::Run() {
    // Each Run starts with an empty report, so failures from an earlier run are not carried over.
    report_.clear();
    Notify(SP_VISIBLE_LINES, 1);
    Notify(SP_VISIBLE_LINES, 8);
    int code = 0;
    if (calibration_) {
        code = fsRunCalibration(ownParameters_ ? parameters_ : fsScanParameters(), this, &report_);
    } else if (ownParameters_) {
        code = fsRunScanJob(parameters_, this, &report_);
    } else {
        code = fsRunScanJobFor(this);
        // This path fills a report of its own, which is merged here so the job's report holds its
        // failures and kept frames.
        report_.addAll(fsLastScanJobReport());
    }
    Notify(SP_DONE, 1);
    return code;
}
