// The dialog's actions that reach the scanner: Start Scan, Cancel Scan, Calibrate IR, Eject;
// and View Log, Refresh Histogram, TEST PURPOSE.
#include <algorithm>
#include <cstring>

#include "scanner/ui/FilmdeckDlg.h"
#include "scanner/ui/FilmdeckIds.h"
#include "scanner/job/FrameProcessing.h"
#include "scanner/ui/HistogramCtrl.h"
#include "scanner/ui/StartScanChecks.h"
#include "scanner/commands/fsCommands.h"
#include "scanner/fsLog.h"

using namespace filmdeck;

int CFilmdeckDlg::EnsureScanner() {
    if (startup_.pending()) {
        // The start-up creates or truncates the log: never a device, folder or pipe.
        const std::string problem = logFileProblem(settings_.logFile);
        if (!problem.empty()) {
            errorMessage(problem);
            return -1;
        }
    }
    return startup_.EnsureScanner(settings_.logFile, settings_.scannerId);
}

void CFilmdeckDlg::handOverToJob() const {
    // The fields as Start Scan converts them (a text that is no number gives 0).
    const ScanParameters p = scanParametersFromSettings(settings_);
    const std::array<int, 6>& f = settings_.frames;
    fsSetScanOptions(f[0], f[1], f[2], f[3], f[4], f[5], settings_.resolution, composition_, bits_,
                     1, settings_.infrared, settings_.medium);
    frameSetPaths(settings_.directory, settings_.prefix);
    const ScanModeValues& v = p.scanMode;
    fsSetScanModeValues(v.gain[0], v.offset[0], v.shutter[0], v.gain[1], v.offset[1], v.shutter[1],
                        v.gain[2], v.offset[2], v.shutter[2], v.mode, v.speed);
    frameSetGamma(p.gamma);
    frameSetHistogram(histogram_->histogram());
    fsSetScanTexts(settings_.copyright, settings_.author, settings_.description);
}

void CFilmdeckDlg::prepareRun() {
    setBarRange(IDC_PROGRESS_OVERALL, 1, 8);
    setBarRange(IDC_PROGRESS_FRAME, 1, 10);
    setBarPosition(IDC_PROGRESS_OVERALL, 0);
    setBarPosition(IDC_PROGRESS_FRAME, 0);
    scanJob_.Stop(false);
}

void CFilmdeckDlg::startJob(bool calibration) {
    handOverToJob();
    if (calibration)
        frameSetPaths(settings_.directory, "Cal");
    scanJob_.SetCalibration(calibration);
    // The Overall bar counts the passes to come: those of the ticked frames, or one infrared
    // pass per calibration resolution.
    const int passes = settings_.infrared != 0 ? 2 : 1;
    int ticked = 0;
    for (int k = 0; k < 6; ++k) {
        passBase_[k] = ticked * passes;
        ticked += settings_.frames[k] != 0 ? 1 : 0;
    }
    passesPerFrame_ = passes;
    calibrationRuns_ = 0;
    overallTotal_ = calibration ? kCalibrationRuns : ticked * passes;
    setBarRange(IDC_PROGRESS_OVERALL, 0, std::max(overallTotal_, 1));
    EnableControls(false);
    reportPending_ = true;
    if (!scanJob_.Start(&target_, WM_SCAN_PROGRESS)) {
        reportPending_ = false;
        EnableControls(true);
        errorMessage("ERROR: Cannot start the scan job.\n");
    }
}

void CFilmdeckDlg::OnStartScan() {
    if (scanJob_.IsRunning())
        return;
    ControlsToData();
    const std::string problem = startScanProblem(settings_);
    if (!problem.empty()) {
        errorMessage(problem);
        return;
    }
    if (settings_.infrared != 0) {
        const std::string calibration =
            calibrationScanProblem(settings_.directory, settings_.resolution);
        if (!calibration.empty()) {
            errorMessage(calibration);
            return;
        }
    }
    const int r = EnsureScanner();
    prepareRun();
    if (r != 0)
        return;
    startJob(false);
}

void CFilmdeckDlg::OnCancelScan() {
    scanJob_.Stop(true);
    // Start Scan, Calibrate IR and Eject come back when the job's thread has ended.
    EnableControls(true);
}

void CFilmdeckDlg::OnCalibrateIr() {
    if (scanJob_.IsRunning())
        return;
    ControlsToData();
    message("Please remove any film from the holder position 1\nbefore you proceed.\n");
    const int r = EnsureScanner();
    prepareRun();
    if (r != 0)
        return;
    // The four calibration runs go to the job's thread, so the dialog stays drawn, follows
    // them on its bars and says when they have ended.
    startJob(true);
}

void CFilmdeckDlg::OnEject() {
    if (scanJob_.IsRunning())
        return;
    ControlsToData();
    EnsureScanner();
    fsEject();
}

void CFilmdeckDlg::OnViewLog() {
    ControlsToData();
    const int error = logView(settings_.logViewer);
    if (error != 0)
        errorMessage("ERROR: Cannot start the log viewer \"" + settings_.logViewer +
                     "\": " + std::strerror(error) + "\n");
}

void CFilmdeckDlg::OnRefreshHistogram() {
    ControlsToData();
    // A factor that is no number, or 0 or below, would draw every curve on the bottom edge.
    const std::string problem = enlargeHistogramProblem(settings_.enlarge);
    if (!problem.empty()) {
        errorMessage(problem);
        return;
    }
    histogram_->SetEnlarge(decimalOf(settings_.enlarge));
    histogram_->Redraw();
}

void CFilmdeckDlg::OnTestPurpose() {
    ControlsToData();
    EnableControls(false);
}
