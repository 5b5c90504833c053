#include "demo/ui/acquire/ImageAcquisition.h"

#include <QMetaObject>
#include <QWidget>
#include <iostream>

#include "platform/acquire/SaneHelperSession.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/acquire/DlgSelectSource.h"

ImageAcquisition::ImageAcquisition(QWidget* window, std::function<void(AcquiredFrame&&)> accept,
                                   std::unique_ptr<AcquireSource> source)
    : window_(window), accept_(std::move(accept)), shared_(std::make_shared<Shared>()) {
    shared_->source = source ? std::move(source) : std::make_unique<SaneHelperSession>();
    shared_->owner = this;
}

ImageAcquisition::~ImageAcquisition() {
    shared_->stop = true;
    bool stopped = false;
    {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        shared_->owner = nullptr;  // nothing more is posted to this object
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

void ImageAcquisition::OnFileSelectSource() {
    if (!available() || running())
        return;  // SANE is not asked from two threads at once
    const DeviceListing listing = shared_->source->listing();
    if (!listing.error.empty()) {
        showError(window_, QString::fromStdString(listing.error));
        return;
    }
    std::vector<std::string> names;
    for (const SaneDevice& device : listing.devices)
        names.push_back(device.name);
    if (names.empty())
        return;
    DlgSelectSource dialog(names, selected_.empty() ? names.front() : selected_, window_);
    if (dialog.exec() == QDialog::Accepted && !dialog.chosen().empty())
        selected_ = dialog.chosen();
}

void ImageAcquisition::OnFileAcquire() {
    if (!available() || running())
        return;
    std::string device = selected_;
    if (device.empty()) {
        const DeviceListing listing = shared_->source->listing();
        if (!listing.error.empty()) {
            showError(window_, QString::fromStdString(listing.error));
            return;
        }
        if (listing.devices.empty())
            return;
        device = listing.devices.front().name;
    }
    shared_->stop = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->done = false;
    }
    worker_ = std::thread([shared = shared_, device, options = extraOptions] {
        const AcquireOutcome outcome = shared->source->acquire(
            device, options,
            [&shared](AcquiredFrame&& picture) {
                auto held = std::make_shared<AcquiredFrame>(std::move(picture));
                post(shared, [held](ImageAcquisition& owner) { owner.accept_(std::move(*held)); });
            },
            shared->stop);
        const QString error = QString::fromStdString(outcome.error);
        post(shared, [error](ImageAcquisition& owner) { owner.finishWorker(error); });
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done = true;
        shared->ended.notify_all();
    });
}

void ImageAcquisition::finishWorker(const QString& error) {
    if (worker_.joinable())
        worker_.join();
    if (!error.isEmpty() && !shared_->stop)
        showError(window_, error);
}
