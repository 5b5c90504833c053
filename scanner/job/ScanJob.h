// The scan job: for every ticked holder frame a visible pass and, when infrared is on, an
// infrared pass, each stored as a raw scan file set; the visible pass also becomes the frame's
// TIFF. Progress is posted through the job's Notify; a stop request is honoured between passes.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scanner/settings/ScanParameters.h"
#include "scanner/ThreadJob.h"

// The message the job posts (the first window message number free for programs).
constexpr unsigned WM_SCAN_PROGRESS = 0x0400;

// Progress codes (first parameter) of WM_SCAN_PROGRESS.
enum ScanProgressCode {
    SP_VISIBLE_LINES = 1,  // lines of the visible pass read so far
    SP_IR_LINES = 2,       // lines of the infrared pass read so far
    SP_VISIBLE_START = 3,  // a visible pass starts reading; its line count
    SP_IR_START = 4,       // an infrared pass starts reading; its line count
    SP_PASS = 5,           // pass index 2k (visible) or 2k + 1 (infrared) of holder frame k + 1
    SP_DONE = 99,          // the job has ended; value 1
};

// Holder positions of MOVE POSITION (1, 4, position) for frames 1 to 6: before focusing and
// for scanning.
constexpr int kFocusPosition[6] = {358, 836, 1316, 1794, 2272, 2750};
constexpr int kScanPosition[6] = {606, 1084, 1564, 2042, 2520, 3000};

// A frame the job kept (its descriptor is in place), and which of its passes it holds.
struct ScanJobFrame {
    int holderFrame = 0;  // 1 to 6
    std::string name;     // "Roll7_13"
    bool visible = false;
    bool infrared = false;
    bool whole = false;  // every pass the job was to scan is stored
    bool operator==(const ScanJobFrame&) const = default;
};

// What went wrong during a job and which frames it kept, collected so the dialog can show it.
// Filled by the job's thread, read by any thread.
class ScanJobReport {
  public:
    void clear();
    void addFailure(const std::string& text);
    std::vector<std::string> failures() const;
    void addKeptFrame(const ScanJobFrame& frame);
    // In the order they were scanned.
    std::vector<ScanJobFrame> keptFrames() const;
    // Appends the failures and kept frames of `other` (another report) to this one.
    void addAll(const ScanJobReport& other);
    // 0 when the job ran without a failure, 1 otherwise.
    int code() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> failures_;
    std::vector<ScanJobFrame> kept_;
};

// Runs one job on the calling thread: the opening commands, the ticked frames, the closing
// commands and (SP_DONE, 1). Progress goes to `job` (may be null: dropped, and never a stop).
// Failures (parameters refused, folders or files that cannot be created, short writes, a
// failed READ or GET DATA STATUS, an unusable data status, a failed TIFF, a missing
// calibration copy) go to `report` (may be null) before SP_DONE is posted. 0 without
// failure, else 1.
int fsRunScanJob(const ScanParameters& parameters, CThreadJob* job, ScanJobReport* report);

// Calibrate IR: with prefix "Cal", holder frame 1 only, 14 bits, composition 99, visible off
// and infrared on, one run at each of 500, 1000, 2000 and 4000 dpi, each writing D/Cal/CalR
// with its "ir.tif". Runs on the calling thread. 0 when all four ran without failure.
int fsRunCalibration(const ScanParameters& dialog, CThreadJob* job, ScanJobReport* report);

// The module's own parameters, set by the dialog before a job starts (frameSetPaths,
// frameSetGamma and frameSetHistogram of FrameProcessing.h belong to them too).
void fsSetScanOptions(int tick1, int tick2, int tick3, int tick4, int tick5, int tick6,
                      int resolution, int composition, int bits, int visible, int infrared,
                      int medium);
void fsSetScanModeValues(int redGain, int redOffset, int redShutter, int greenGain, int greenOffset,
                         int greenShutter, int blueGain, int blueOffset, int blueShutter, int mode,
                         int speed);
// The Copyright, Author and Image Desc. texts of the descriptors and the frame TIFFs.
void fsSetScanTexts(const std::string& copyright, const std::string& author,
                    const std::string& description);
// A copy of the module's parameters, and all of them at once.
ScanParameters fsScanParameters();
void fsSetScanParameters(const ScanParameters& parameters);
// Remembers `job` (may be null) as the one whose Notify carries progress, then fsRunScanJob().
int fsRunScanJobFor(CThreadJob* job);
// One job over a copy of the module's parameters, progress to the job remembered last; its
// failures go to fsLastScanJobReport(). 0 without failure, else 1.
int fsRunScanJob();
const ScanJobReport& fsLastScanJobReport();

// A Start Scan: the job on a worker thread over the parameters handed over before Start.
class CScanJob : public CThreadJob {
  public:
    CScanJob() = default;
    ~CScanJob() override;
    // Takes a copy; call before Start, never while the job runs. Without it the job runs over
    // the module's parameters (fsRunScanJobFor with itself).
    void SetParameters(const ScanParameters& parameters);
    // True: the next runs are Calibrate IR's four calibration runs (fsRunCalibration) instead
    // of a scan, so the dialog can follow them as it follows a scan.
    void SetCalibration(bool calibration) { calibration_ = calibration; }
    bool Calibration() const { return calibration_; }
    // Posts (1, 1) and (1, 8), runs the job, posts (SP_DONE, 1); the job's code.
    int Run() override;
    const ScanJobReport& Report() const { return report_; }

  private:
    ScanParameters parameters_;
    bool ownParameters_ = false;
    bool calibration_ = false;
    ScanJobReport report_;
};
