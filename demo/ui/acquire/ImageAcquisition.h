// Pictures from SANE scanners and cameras for the main window: the source (SANE through its
// helper process, from the main window's creation to its close), the selected source, and the
// worker thread that reads the pictures and hands each one to the UI thread.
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
    // "Select Source...": the device list with the current source selected.
    void OnFileSelectSource();
    // "Acquire...": the selected (or first) device, on the worker thread.
    void OnFileAcquire();

    const std::string& selectedSource() const { return selected_; }
    // A worker runs.
    bool running() const { return worker_.joinable(); }
    // Options set after the program's own (colour at 8 bits) before each acquisition.
    std::vector<SaneOptionValue> extraOptions;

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
    void finishWorker(const QString& error);

    QWidget* window_;
    std::function<void(AcquiredFrame&&)> accept_;
    std::shared_ptr<Shared> shared_;
    std::string selected_;
    std::thread worker_;
};
