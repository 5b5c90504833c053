// Pictures from SANE scanners and cameras for the main window: the source (SANE through its
// helper process, from the main window's creation to its close), the selected source, and the
// worker thread that lists the devices or reads the pictures, handing each one to the UI
// thread. While it works the scanner's own window (DlgAcquireProgress) shows what it does,
// and its Cancel stops it: the pages already taken stay.
//
// SANE's backends run in the helper, which is ended when it hangs: the worker then comes back
// with the failure in words, and the next Acquire starts a fresh helper. A source that still
// does not give the worker back is waited for a few seconds at close and then left behind: the
// worker keeps what it uses (the source, the stop flag) alive itself and no longer reaches the
// window.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/acquire/AcquireSource.h"

class QWidget;
class DlgAcquireProgress;

// What is said when an acquisition ends: its failure (in a box) with the pages kept, the
// pages kept after a cancel, or the empty feeder; "" for a scan that simply ended.
QString acquisitionEndWords(const AcquireOutcome& outcome, bool cancelled);

class ImageAcquisition : public QObject {
    Q_OBJECT
  public:
    // How long the destructor waits for a worker to stop.
    static constexpr std::chrono::seconds kStopWait{3};

    // Each picture arrives on the UI thread through `accept`. `source` is SANE through its
    // helper when not given.
    ImageAcquisition(QWidget* window, std::function<void(AcquiredFrame&&)> accept,
                     std::unique_ptr<AcquireSource> source = nullptr);
    // Stops the worker and joins it, then closes the session. A worker that has not
    // stopped after kStopWait is left to end on its own (said on standard error); the
    // session then closes when it ends.
    ~ImageAcquisition() override;

    bool available() const { return shared_->source && shared_->source->available(); }
    // "Select Source...": the devices are listed on the worker thread, then chosen from with
    // the current source selected.
    void OnFileSelectSource();
    // "Acquire...": the selected device (else the first one listed, on the worker thread), on
    // the worker thread.
    void OnFileAcquire();
    // Stops the listing or the acquisition under way, as the window's Cancel does.
    void cancel();
    // Stops the work under way and waits for it (at most kStopWait), handing over the pages
    // it took: before the main window's questions on closing, so that every page is asked
    // about and none comes after them.
    void stopAndHandOver();

    const std::string& selectedSource() const { return selected_; }
    // A worker runs (a listing or an acquisition).
    bool running() const { return worker_.joinable(); }
    // The scanner's window, shown while a worker runs (made at the first one).
    DlgAcquireProgress* progressWindow() const { return progress_; }
    // Options set after the program's own (colour at 8 bits) before each acquisition.
    std::vector<SaneOptionValue> extraOptions;
    // Where a word about an ended acquisition goes (the status bar); nowhere when not set.
    std::function<void(const QString&)> say;

  private:
    // What the worker uses, held by the window and by the worker: whichever ends last
    // destroys it.
    struct Shared {
        std::unique_ptr<AcquireSource> source;
        std::atomic<bool> stop{false};
        std::mutex mutex;  // guards owner and done
        std::condition_variable ended;
        ImageAcquisition* owner = nullptr;  // null once the window no longer listens
        bool done = true;                   // no worker is inside the source
    };
    // Runs `deliver` on the UI thread with the owner, unless the owner is gone.
    static void post(const std::shared_ptr<Shared>& shared,
                     std::function<void(ImageAcquisition&)> deliver);
    // Refuses a command that cannot run while the worker runs, in words; true when it runs.
    bool busy(const QString& command);
    // Runs `work` on the worker thread; what it returns runs on the UI thread once it has
    // ended, unless the owner is gone.
    void runWorker(std::function<std::function<void(ImageAcquisition&)>(
                       const std::shared_ptr<Shared>&)> work);
    // Lists the devices on the worker thread for Select Source.
    void startListing();
    // On the UI thread after a listing: its failure in words, else (with `choose`) the
    // choice among the devices; nothing after a cancel.
    void finishListing(const DeviceListing& listing, bool choose);
    void chooseSource(const std::vector<SaneDevice>& devices);
    // Acquires from `device` on the worker thread; from the first device listed there when
    // it is "".
    void startAcquisition(const std::string& device);
    void finishAcquisition(const AcquireOutcome& outcome);
    void joinWorker();
    DlgAcquireProgress* showProgressWindow();

    QWidget* window_;
    DlgAcquireProgress* progress_ = nullptr;  // a child of window_
    int taken_ = 0;  // pictures of the acquisition under way handed to `accept`
    std::function<void(AcquiredFrame&&)> accept_;
    std::shared_ptr<Shared> shared_;
    std::string selected_;
    std::thread worker_;
};
