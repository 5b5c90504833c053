#include "demo/rawscan/NbxBatch.h"

#include <unistd.h>
#include <algorithm>
#include <thread>
#include <vector>

#include "demo/rawscan/ScanFolder.h"
#include "platform/files/RegularFile.h"

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool readable(const std::string& path) {
    const int fd = openRegularFile(path.c_str(), 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The descriptor's name without ".nbx": the scan folder, and the TIFF's name before ".tif".
std::string stemOf(const std::string& descriptor) {
    return descriptor.substr(0, descriptor.size() - 4);
}

// A scan folder with a visible pass beside the descriptor (a calibration scan has none).
bool hasVisiblePass(const std::string& descriptor) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(stemOf(descriptor)) / "vs.txt", ec);
}

}  // namespace

void CountPendingScans(int& count, const fs::path& folder, std::string& firstPending,
                       const std::set<std::string>& skipped, std::vector<UnusableScan>* unusable,
                       const std::function<bool()>& stopped) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (stopped && stopped())
            return;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
        if (stopped && stopped())
            return;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code kind;
        if (entry.is_symlink(kind))
            continue;
        if (entry.is_directory(kind)) {
            CountPendingScans(count, entry.path(), firstPending, skipped, unusable, stopped);
        } else if (entry.is_regular_file(kind) && endsWith(name, ".nbx")) {
            const std::string path = entry.path().string();
            if (skipped.count(path) != 0 || readable(stemOf(path) + ".tif"))
                continue;
            // A damaged descriptor, whatever lies beside it, and one left without its folder
            // are named, not counted, in the words an open of the scan uses; an empty one is
            // named even beside its folder, as a conversion would lose its negative flag unseen.
            // A folder without a visible pass is a calibration scan's, no scan to convert.
            if (RawScanProblem problem = rawScanProblem(path, EmptyDescriptor::Refused);
                !problem.reason.empty()) {
                if (unusable)
                    unusable->push_back({path, std::move(problem.reason)});
                continue;
            }
            if (!hasVisiblePass(path))
                continue;
            if (count == 0)
                firstPending = path;
            ++count;
        }
    }
}

void NbxBatchState::pushStep(NbxBatchStepData step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
}

bool NbxBatchState::takeStep(NbxBatchStepData& step) {
    std::lock_guard lock(mutex_);
    if (steps_.empty())
        return false;
    step = std::move(steps_.front());
    steps_.pop_front();
    return true;
}

void NbxBatchState::skip(const std::string& scan) {
    std::lock_guard lock(mutex_);
    skipped_.insert(scan);
}

std::set<std::string> NbxBatchState::skipped() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

void NbxBatchState::startRun() {
    std::lock_guard lock(mutex_);
    skipped_.clear();
    steps_.clear();
    converted = 0;
    busy = 0;
}

CNBXBatchJob::CNBXBatchJob(NbxBatchState& state, Sleep sleep)
    : state_(state), sleep_(std::move(sleep)) {}

CNBXBatchJob::~CNBXBatchJob() {
    StopAndJoin();
}

void CNBXBatchJob::post(int code, int value, const std::string& scan, const std::string& reason) {
    state_.pushStep(NbxBatchStepData{code, value, scan, state_.converted.load(), reason});
    Notify(MessageWParam(code), MessageLParam(value));
}

void CNBXBatchJob::pause(std::chrono::milliseconds length) {
    if (sleep_) {
        sleep_(length);
        return;
    }
    const auto until = std::chrono::steady_clock::now() + length;
    while (!StopRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
            std::chrono::milliseconds(50), std::chrono::duration_cast<std::chrono::milliseconds>(
                                               until - std::chrono::steady_clock::now()) +
                                               std::chrono::milliseconds(1)));
}

// Posts steps 4 to 8 of one scan, each after the window performed the one before. A stop ends
// the steps; a failed step ends them too (the window has skipped the scan).
// True when the window performed every step, the save included.
bool CNBXBatchJob::convert(const std::string& scan, int count) {
    state_.scanFailed = false;
    for (int code = kBatchOpen; code <= kBatchSave; ++code) {
        if (StopRequested() || state_.scanFailed)
            return false;
        pause(stepPause);
        state_.busy = 1;
        post(code, count, scan);
        // A stop ends the wait too: whoever stops the job may not perform the step any more.
        while (state_.busy == 1 && !StopRequested())
            pause(stepPause.count() > 0 ? stepPause : std::chrono::milliseconds(1));
        if (state_.busy == 1)
            return false;
    }
    return !state_.scanFailed;
}

int CNBXBatchJob::Run() {
    const std::string folder = state_.folder;
    bool waiting = false;
    for (;;) {
        int count = 0;
        std::string scan;
        std::vector<UnusableScan> unusable;
        // A stop ends the count early: its result is not used.
        CountPendingScans(count, folder, scan, state_.skipped(), &unusable,
                          [this] { return StopRequested(); });
        if (StopRequested())
            break;
        // Listed once in a run: a skipped scan is not counted again.
        for (const UnusableScan& bad : unusable) {
            state_.skip(bad.descriptor);
            post(kBatchUnusable, 0, bad.descriptor, bad.reason);
        }
        if (count <= 0) {
            // Once per spell of waiting: the window shows the final counts.
            if (!waiting)
                post(kBatchWaiting, 0, {});
            waiting = true;
            pause(idlePause);
            continue;
        }
        waiting = false;
        post(kBatchShowScan, 0, scan);
        post(kBatchStarting, 0, scan);
        post(kBatchRemaining, count, scan);
        if (convert(scan, count))
            ++state_.converted;
    }
    post(kBatchStopped, 0, {});
    return 0;
}
