// Pictures from SANE scanners and cameras for the main window: the SANE session (from the
// main window's creation to its close), the selected source, and the worker thread that
// reads the pictures and hands each one to the UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/acquire/SaneSession.h"

class QWidget;

class ImageAcquisition : public QObject {
    Q_OBJECT
  public:
    // Each picture arrives on the UI thread through `accept`.
    ImageAcquisition(QWidget* window, std::function<void(AcquiredFrame&&)> accept);
    // Stops and joins the worker, then closes the session.
    ~ImageAcquisition() override;

    bool available() const { return session_ && session_->available(); }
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
    void finishWorker(const QString& error);

    QWidget* window_;
    std::function<void(AcquiredFrame&&)> accept_;
    std::unique_ptr<SaneSession> session_;
    std::string selected_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
};
