// The state one run of the scan job works with (shared by its files, not a public interface).
#pragma once

#include <filesystem>
#include <string>

#include "scanner/job/FrameProcessing.h"
#include "scanner/job/ScanJob.h"
#include "scanner/settings/ScanParameters.h"

struct ScanTarget;

struct ScanJobContext {
    const ScanParameters& parameters;
    CThreadJob* job;
    ScanJobReport* report;
    std::filesystem::path folder;  // D, absolute
    bool calibration = false;      // an infrared calibration run (prefix with "Cal")
    FrameProcessor processor;
    int failures = 0;
    // A command of a pass failed at the scanner (no holder, no film, a device error), or a
    // frame's file could not be written (a full disk, a failed write): the job scans no further
    // pass or frame, which would fail the same way.
    bool stopped = false;

    bool notify(int code, long value) { return CThreadJob::Notify(job, code, value); }
    void fail(const std::string& text);
    // Records in the report that the frame of `target` was kept with these passes stored.
    void keep(const ScanTarget& target, bool visible, bool infrared);
    // Reports `what` failed with `result`, followed by what the scanner reported for it (its
    // sense, taken at once), and stops the job.
    void deviceFail(const std::string& what, int result);
    // Reports "<what>: <the system's words for error>" and stops the job.
    void storageFail(const std::string& what, int error);
    // A folder or file that cannot be created: on a full disk it stops the job as storageFail
    // does; any other cause (a file where the folder belongs, no permission) only skips what
    // would have been written to it, and the job goes on.
    void createFail(const std::string& what, int error);
    // Reports `text`, which already names the file and the cause, and stops the job.
    void storageFail(const std::string& text);
    // ". The scan stopped there." or, for a calibration run, ". The calibration stopped there."
    std::string stoppedThere() const;
};

// Where one frame's passes go.
struct ScanTarget {
    int holderFrame = 0;  // 1 to 6
    int number = 0;       // frame number n
    std::string name;     // line 5 of the descriptor
    std::filesystem::path folder;
    std::filesystem::path descriptor;
};

// How far a pass got in storing its files.
enum class ScanPassOutcome {
    Skipped,    // the pass did not run (switched off, or the job was stopped)
    NotStored,  // the pass failed before anything of it was written
    Short,      // its files were made but do not hold the whole pass (reported)
    Complete,   // every line was read and stored
};

// Stores one pass as its part of the raw scan file set: folder, description and the samples
// read in blocks of at most 64 KB of whole lines. The frame's descriptor is not written here:
// the job puts it in place once the frame's passes are complete.
ScanPassOutcome fsWriteScanPass(ScanJobContext& context, int lines, int bytesPerLine,
                                const ScanTarget& target, bool infrared);

// Writes the frame's descriptor (replacing one) when every pass that ran completed and returns
// true: the frame keeps its number. When a pass failed, or the descriptor cannot be written, a
// frame's files (samples, descriptions, TIFF, Cal.raw, descriptor) are removed, so nothing that
// looks like a scan stays and the number serves the next frame; a calibration run leaves the
// previous calibration scan as it was. False then, and when no pass ran.
bool fsPlaceFrameDescriptor(ScanJobContext& context, const ScanTarget& target,
                            ScanPassOutcome visible, ScanPassOutcome infrared);

// "frame 2 (Roll7_13), infrared pass: " and the like, for failure texts.
std::string scanPassLabel(const ScanTarget& target, bool infrared);
// "frame 2 (Roll7_13): ", for a failure of the frame as a whole.
std::string scanFrameLabel(const ScanTarget& target);
