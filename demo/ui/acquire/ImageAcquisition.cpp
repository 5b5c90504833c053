/*
 * Runs listing and scanning on one worker thread at a time and routes their results back to the UI
 * thread. The Shared block is held both by this object and by the worker's lambda, and carries the
 * source, the stop flag and the owner pointer under its mutex. post queues callbacks onto the
 * owner only while that pointer is set. Each work function returns a final callback, posted after
 * its page and progress callbacks; that callback joins the thread and reports. The destructor
 * clears owner first, so a late worker no longer reaches this object.
 */
#include "demo/ui/acquire/ImageAcquisition.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <iostream>

#include "platform/acquire/SaneHelperSession.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/acquire/DlgAcquireProgress.h"
#include "demo/ui/acquire/DlgSelectSource.h"

ImageAcquisition::ImageAcquisition(QWidget* window, std::function<void(AcquiredFrame&&)> accept,
                                   std::unique_ptr<AcquireSource> source)
    : window_(window), accept_(std::move(accept)), shared_(std::make_shared<Shared>()) {
    // A null source means the SANE helper session is used.
    shared_->source = source ? std::move(source) : std::make_unique<SaneHelperSession>();
    shared_->owner = this;
}

ImageAcquisition::~ImageAcquisition() {
    // stop is set before taking the lock, so a worker inside the source can see it and return.
    shared_->stop = true;
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->owner = nullptr;  // nothing more is posted to this object
        // done turns true when the worker leaves, and is already true when none was started.
        stopped = shared_->ended.wait_for(lock, kStopWait, [this] { return shared_->done; });
    }
    if (worker_.joinable()) {
        if (stopped) {
            worker_.join();
        } else {
            // The backend does not return; waiting longer would keep the program from ending.
            worker_.detach();
            std::cerr << "demo: the scanner did not stop within " << kStopWait.count()
                      << " s; closing without waiting for it\n";
        }
    }
    shared_.reset();  // the source goes after the worker (here, or when a detached worker ends)
}

void ImageAcquisition::post(const std::shared_ptr<Shared>& shared,
                            std::function<void(ImageAcquisition&)> deliver) {
    // Under the lock the owner cannot be destroyed; a call posted before it goes is dropped
    // with it by Qt.
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (ImageAcquisition* owner = shared->owner)
        QMetaObject::invokeMethod(
            owner, [owner, deliver = std::move(deliver)] { deliver(*owner); },
            Qt::QueuedConnection);
}

bool ImageAcquisition::busy(const QString& command) {
    if (!running())
        return false;
    showError(window_, QString("%1 cannot run while the scanner works: wait for it to end, or "
                               "stop it with Cancel in its window.")
                           .arg(command));
    // Brings the scanner window forward, so its Cancel is at hand.
    if (progress_) {
        progress_->raise();
        progress_->activateWindow();
    }
    return true;
}

DlgAcquireProgress* ImageAcquisition::showProgressWindow() {
    // Made once at first use and reused after that; its cancel requests go to cancel().
    if (progress_ == nullptr) {
        progress_ = new DlgAcquireProgress(window_);
        connect(progress_, &DlgAcquireProgress::cancelRequested, this, &ImageAcquisition::cancel);
    }
    progress_->show();
    progress_->raise();
    return progress_;
}

void ImageAcquisition::cancel() {
    if (!running())
        return;
    // Only the flag is set here; the source sees it and returns, and what the worker returns still
    // arrives through post.
    shared_->stop = true;
    if (progress_)
        progress_->showStopping();
}

void ImageAcquisition::stopAndHandOver() {
    if (!running())
        return;
    cancel();
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        if (!shared_->ended.wait_for(lock, kStopWait, [this] { return shared_->done; }))
            return;  // the destructor waits again, then leaves the worker behind
    }
    // The worker has posted its pages and its end: they are delivered now, in their order.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void ImageAcquisition::joinWorker() {
    // Called from the final callback, which the worker posted before marking done, so the join
    // only waits for that last step.
    if (worker_.joinable())
        worker_.join();
    if (progress_)
        progress_->hide();
}

void ImageAcquisition::runWorker(
    std::function<std::function<void(ImageAcquisition&)>(const std::shared_ptr<Shared>&)> work) {
    // stop is cleared before each run so that a cancel of the previous run does not stop this one;
    // done is set under the mutex the waits use.
    shared_->stop = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->done = false;
    }
    // The thread captures its own copy of shared_, so Shared outlives this object when the thread
    // is detached.
    worker_ = std::thread([shared = shared_, work = std::move(work)] {
        // The returned callback is posted before done is set, so stopAndHandOver finds it queued
        // once it sees done.
        post(shared, work(shared));
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    });
}

void ImageAcquisition::startListing() {
    showProgressWindow()->showListing();
    runWorker([](const std::shared_ptr<Shared>& shared) {
        // The listing gets the stop flag, so Cancel can cut it short.
        const DeviceListing listing = shared->source->listing(shared->stop);
        return [listing](ImageAcquisition& owner) { owner.finishListing(listing, true); };
    });
}

void ImageAcquisition::finishListing(const DeviceListing& listing, bool choose) {
    joinWorker();
    // A cancelled listing ends without an error box or the choice.
    if (shared_->stop)
        return;
    if (!listing.error.empty()) {
        showError(window_, QString::fromStdString(listing.error));
        return;
    }
    // An empty list without an error ends with nothing shown.
    if (choose && !listing.devices.empty())
        chooseSource(listing.devices);
}

void ImageAcquisition::OnFileSelectSource() {
    if (!available() || busy("Select Source"))
        return;  // SANE is not asked from two threads at once
    startListing();
}

void ImageAcquisition::chooseSource(const std::vector<SaneDevice>& devices) {
    std::vector<std::string> names;
    for (const SaneDevice& device : devices)
        names.push_back(device.name);
    // With no source selected yet, the first listed device is the one made current; the device
    // list here is never empty.
    DlgSelectSource dialog(names, selected_.empty() ? names.front() : selected_, window_);
    // Cancel or an empty choice leaves selected_ as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.chosen().empty())
        selected_ = dialog.chosen();
}

void ImageAcquisition::OnFileAcquire() {
    if (!available() || busy("Acquire"))
        return;
    startAcquisition(selected_);
}

void ImageAcquisition::startAcquisition(const std::string& chosen) {
    // taken_ counts this acquisition's pages from zero for the scanner window.
    taken_ = 0;
    DlgAcquireProgress* window = showProgressWindow();
    if (chosen.empty())
        window->showListing();
    else
        window->showAcquiring(QString::fromStdString(chosen));
    // extraOptions is copied into the lambda, so changes made during the run do not reach the
    // worker.
    runWorker([chosen, options = extraOptions](const std::shared_ptr<Shared>& shared)
                  -> std::function<void(ImageAcquisition&)> {
        // Without a chosen source the first device listed is taken.
        std::string device = chosen;
        if (device.empty()) {
            const DeviceListing listing = shared->source->listing(shared->stop);
            // A cancel, a listing error or no device ends the run through finishListing, without
            // the choice.
            if (shared->stop || !listing.error.empty() || listing.devices.empty())
                return [listing](ImageAcquisition& owner) { owner.finishListing(listing, false); };
            device = listing.devices.front().name;
            // Names the device that was taken in the scanner window, unless Cancel came first.
            post(shared, [device](ImageAcquisition& owner) {
                if (owner.progress_ && !owner.shared_->stop)
                    owner.progress_->showAcquiring(QString::fromStdString(device));
            });
        }
        const AcquireOutcome outcome = shared->source->acquireWatched(
            device, options,
            [&shared](AcquiredFrame&& picture) {
                // The frame is held by a shared_ptr, so the posted std::function, which must be
                // copyable, carries a pointer rather than the frame itself.
                auto held = std::make_shared<AcquiredFrame>(std::move(picture));
                post(shared, [held](ImageAcquisition& owner) {
                    // Queued calls to one object run in the order they were posted, so pages reach
                    // accept_ before the final outcome callback.
                    owner.accept_(std::move(*held));
                    if (owner.progress_)
                        owner.progress_->showTaken(++owner.taken_);
                });
            },
            [&shared](const AcquireProgress& progress) {
                post(shared, [progress](ImageAcquisition& owner) {
                    if (owner.progress_)
                        owner.progress_->showProgress(progress.page, progress.bytes,
                                                      progress.total);
                });
            },
            shared->stop);
        // Posted last, after every page and progress callback of this run.
        return [outcome](ImageAcquisition& owner) { owner.finishAcquisition(outcome); };
    });
}

QString acquisitionEndWords(const AcquireOutcome& outcome, bool cancelled) {
    const int pages = outcome.pictures;
    // For example, 3 pages and the error "I/O" give "I/O", a line break, then "The acquisition
    // ended with 3 pages kept.".
    const QString kept = pages == 0   ? QString("no page kept")
                         : pages == 1 ? QString("1 page kept")
                                      : QString("%1 pages kept").arg(pages);
    // A cancel wins over an error and over an empty feeder.
    if (cancelled)
        return QString("Acquisition cancelled, %1").arg(kept);
    if (!outcome.error.empty())
        return QString("%1\nThe acquisition ended with %2.")
            .arg(QString::fromStdString(outcome.error), kept);
    if (outcome.feederEmpty)
        return pages == 1 ? QString("The document feeder is empty: 1 page acquired")
                          : QString("The document feeder is empty: %1 pages acquired").arg(pages);
    return QString();
}

void ImageAcquisition::finishAcquisition(const AcquireOutcome& outcome) {
    joinWorker();
    // The stop flag tells a cancel apart from a normal end; an error after a cancel only goes to
    // say, not to a box.
    const bool cancelled = shared_->stop.load();
    const QString words = acquisitionEndWords(outcome, cancelled);
    if (!cancelled && !outcome.error.empty())
        showError(window_, words);
    else if (!words.isEmpty() && say)
        say(words);
}
