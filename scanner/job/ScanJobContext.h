// The state one run of the scan job works with (shared by its files, not a public interface).
#pragma once

#include <filesystem>
#include <string>

#include "FrameProcessing.h"
#include "ScanJob.h"
#include "ScanParameters.h"

struct ScanJobContext {
    const ScanParameters& parameters;
    CThreadJob* job;
    ScanJobReport* report;
    std::filesystem::path folder;  // D, absolute
    bool calibration = false;      // an infrared calibration run (prefix with "Cal")
    FrameProcessor processor;
    int failures = 0;

    bool notify(int code, long value) { return CThreadJob::Notify(job, code, value); }
    void fail(const std::string& text);
};

// Where one frame's passes go.
struct ScanTarget {
    int holderFrame = 0;  // 1 to 6
    int number = 0;       // frame number n
    std::string name;     // line 5 of the descriptor
    std::filesystem::path folder;
    std::filesystem::path descriptor;
};

// Stores one pass as its part of the raw scan file set: folder, descriptor, description and
// the samples read in blocks of at most 64 KB of whole lines. True when the files were made
// (the samples may still be short after a failed READ, which is reported); false when the pass
// could not be stored.
bool fsWriteScanPass(ScanJobContext& context, int lines, int bytesPerLine, const ScanTarget& target,
                     bool infrared);

// "frame 2 (Roll7_13), infrared pass: " and the like, for failure texts.
std::string scanPassLabel(const ScanTarget& target, bool infrared);
