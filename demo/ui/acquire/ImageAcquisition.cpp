#include "demo/ui/acquire/ImageAcquisition.h"

#include <QMetaObject>
#include <QWidget>

#include "platform/ui/DialogSeam.h"
#include "demo/ui/acquire/DlgSelectSource.h"

ImageAcquisition::ImageAcquisition(QWidget* window, std::function<void(AcquiredFrame&&)> accept)
    : window_(window), accept_(std::move(accept)), session_(std::make_unique<SaneSession>()) {}

ImageAcquisition::~ImageAcquisition() {
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
    session_.reset();  // sane_exit, after the worker
}

void ImageAcquisition::OnFileSelectSource() {
    if (!available() || running())
        return;  // SANE is not asked from two threads at once
    std::vector<std::string> names;
    for (const SaneDevice& device : session_->devices())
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
        const std::vector<SaneDevice> devices = session_->devices();
        if (devices.empty())
            return;
        device = devices.front().name;
    }
    stop_ = false;
    worker_ = std::thread([this, device, options = extraOptions] {
        const AcquireOutcome outcome = session_->acquire(
            device, options,
            [this](AcquiredFrame&& picture) {
                auto shared = std::make_shared<AcquiredFrame>(std::move(picture));
                QMetaObject::invokeMethod(
                    this, [this, shared] { accept_(std::move(*shared)); }, Qt::QueuedConnection);
            },
            stop_);
        const QString error = QString::fromStdString(outcome.error);
        QMetaObject::invokeMethod(
            this, [this, error] { finishWorker(error); }, Qt::QueuedConnection);
    });
}

void ImageAcquisition::finishWorker(const QString& error) {
    if (worker_.joinable())
        worker_.join();
    if (!error.isEmpty() && !stop_)
        showMessage(window_, error);
}
