// Batch conversion of raw scans, the part without windows: counting the scans under a folder
// tree that have no visible TIFF yet, and the job that paces the conversion steps and posts
// them, one at a time, to the window that performs them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "scanner/ThreadJob.h"

// A scan that cannot be converted as it stands, with the reason.
struct UnusableScan {
    std::string descriptor;
    std::string reason;
};

// Counts the scans under `folder` still to convert: descriptors "<name>.nbx" (regular files) whose
// scan folder "<name>" holds "vs.txt", with no readable "<name>.tif" beside them and not in
// `skipped`. Sub-folders are searched in name order; links to folders are not followed.
// `firstPending` becomes the first such descriptor (left alone when there is none). A folder that
// cannot be listed counts nothing. The current folder of the process never changes. A descriptor
// without its TIFF that is empty (its negative flag would be lost) or cannot be opened for reading
// is not counted, with or without its scan folder, and neither is one whose scan folder does not
// exist: it goes into `unusable` (when given) with the reason. When `stopped` (when given) turns
// true the count ends before the next entry, so a stop need not wait for the walk of a large tree.
void CountPendingScans(int& count, const std::filesystem::path& folder, std::string& firstPending,
                       const std::set<std::string>& skipped = {},
                       std::vector<UnusableScan>* unusable = nullptr,
                       const std::function<bool()>& stopped = {});

// Step codes posted by the job (the message's first parameter).
enum NbxBatchStep : int {
    kBatchShowScan = 1,     // "Now converting:" := the scan
    kBatchStarting = 2,     // "Converted files:"; "Starting..."
    kBatchRemaining = 3,    // "Total files remaining:" := value; "Loading..."
    kBatchOpen = 4,         // open the scan
    kBatchDefaults = 5,     // defaults
    kBatchScratchDust = 6,  // scratch and dust detection
    kBatchInpaint = 7,      // inpaint
    kBatchSave = 8,         // save and close
    kBatchWaiting = 9,      // nothing is pending: the final counts; waiting for new scans
    kBatchUnusable = 10,    // a scan that cannot be converted: listed with its reason
    kBatchStopped = 99,     // "Stopped batching"
};

// A posted step with the scan it belongs to, taken by value: a later count cannot change it.
struct NbxBatchStepData {
    int code = 0;
    int value = 0;
    std::string scan;
    int converted = 0;  // scans started before this one
    std::string reason{};  // why the scan cannot be converted (kBatchUnusable)
};

// What the job and the window share. The window sets the folder before the job starts.
class NbxBatchState {
  public:
    std::string folder;
    std::atomic<int> busy{0};             // 1 while a posted step waits to be performed
    std::atomic<int> converted{0};        // scans converted in this run (every step done)
    std::atomic<bool> scanFailed{false};  // the window could not perform a step of this scan

    // The job queues a step before posting its message; the window takes them in order.
    void pushStep(NbxBatchStepData step);
    bool takeStep(NbxBatchStepData& step);
    // Scans that failed in this run are not counted again.
    void skip(const std::string& scan);
    std::set<std::string> skipped() const;
    // A new run: no scan skipped, nothing converted.
    void startRun();

  private:
    mutable std::mutex mutex_;
    std::deque<NbxBatchStepData> steps_;
    std::set<std::string> skipped_;
};

class CNBXBatchJob : public CThreadJob {
  public:
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    // `state` must outlive the job's thread. `sleep` paces the job (default: sleeping in short
    // slices that end early when a stop is requested).
    explicit CNBXBatchJob(NbxBatchState& state, Sleep sleep = {});
    ~CNBXBatchJob() override;

    int Run() override;
    // Replaces the pacing, before the job starts.
    void SetSleep(Sleep sleep) { sleep_ = std::move(sleep); }

    // Pacing: between counts when nothing is pending, before each step, while a step waits.
    std::chrono::milliseconds idlePause{10000};
    std::chrono::milliseconds stepPause{1000};

  private:
    void post(int code, int value, const std::string& scan, const std::string& reason = {});
    void pause(std::chrono::milliseconds length);
    bool convert(const std::string& scan, int count);

    NbxBatchState& state_;
    Sleep sleep_;
};
