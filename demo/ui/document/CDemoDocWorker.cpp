// The worker thread of the document. The worker changes the image; the user-interface
// thread polls its progress every 333 ms and joins it when it has ended.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/framework/WorkerCommands.h"

bool CDemoDoc::IsBusy() const {
    return workerRunning_ || (linkedDoc != nullptr && linkedDoc->workerRunning_);
}

bool CDemoDoc::RefuseWhileBusy() {
    if (!IsBusy())
        return false;
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setDocumentStatus("The image is busy: wait until the running command ends.",
                                     this);
    return true;
}

bool CDemoDoc::StartImageCommand(int id, const std::array<int, 5>& params) {
    const WorkerCommand* command = findWorkerCommand(id);
    if (command == nullptr || !image || IsBusy())
        return false;
    commandId = id;
    commandParams = params;
    if (command->takesSnapshot)
        SubmitUndo();
    return StartJob({}, {}, {image.get()});
}

bool CDemoDoc::StartJob(std::function<void()> work, std::function<void(const std::string&)> done,
                        std::vector<KitImage*> images) {
    if (IsBusy())
        return false;
    jobWork_ = std::move(work);
    jobDone_ = std::move(done);
    jobImages_ = std::move(images);
    for (KitImage* picture : jobImages_) {
        picture->SetProgress(0);
        picture->SetEscape(0);
    }
    workerError_.clear();
    workerDone_.store(false);
    workerRunning_ = true;
    StartStopwatch();
    workerThread_ = std::thread([this] { RunImageCommandThread(); });
    progressTimer_.start();
    emit busyChanged();
    if (linkedDoc)
        emit linkedDoc->busyChanged();
    return true;
}

bool CDemoDoc::CancelWork() {
    CDemoDoc* owner = workerRunning_ ? this : linkedDoc;
    // Image commands stop only when the document closes; opens and saves stop on request.
    if (owner == nullptr || !owner->workerRunning_ || !owner->jobWork_)
        return false;
    for (KitImage* picture : owner->jobImages_)
        picture->SetEscape(1);
    owner->showJobNotice("Stopping...");
    return true;
}

void CDemoDoc::showJobNotice(const QString& text) {
    jobNotice_ = text;
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setPaneText(0, text);
}

void CDemoDoc::clearJobNotice() {
    if (jobNotice_.isEmpty())
        return;
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame(); frame && frame->paneText(0) == jobNotice_)
            frame->setPaneText(0, QString());
    jobNotice_.clear();
}

void CDemoDoc::closeCancelledOpen() {
    OnCloseDocument();
    // Said once the document is gone: a word about no open document.
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setDocumentStatus("Cancelled", nullptr);
}

void CDemoDoc::RunImageCommandThread() {
    const WorkerCommand* command = jobWork_ ? nullptr : findWorkerCommand(commandId);
    try {
        if (jobWork_)
            jobWork_();
        else if (command && command->run)
            command->run(*this);
    } catch (const std::exception& error) {
        workerError_ = error.what();
    } catch (const char* text) {
        workerError_ = text;
    }
    StopStopwatch();
    for (KitImage* picture : jobImages_)
        picture->SetProgress(100);
    workerDone_.store(true);
    // Finish on the user-interface thread now rather than at the next progress tick.
    QMetaObject::invokeMethod(this, &CDemoDoc::pollWorker, Qt::QueuedConnection);
}

void CDemoDoc::pollWorker() {
    if (workerDone_.load()) {
        finishWorker();
        return;
    }
    // A decoder that gives no fraction (a JPEG-2000 picture of one tile): the seconds that
    // have passed show that the work goes on.
    int percent = 0;
    bool unknown = false;
    for (KitImage* picture : jobImages_) {
        const int progress = picture->GetProgress();
        unknown = unknown || progress == KitImage::kProgressUnknown;
        percent += std::max(progress, 0);
    }
    if (!jobImages_.empty())
        percent /= int(jobImages_.size());
    CDemoView* view = firstDemoView();
    if (view == nullptr)
        return;
    if (unknown)
        view->OnViewSeconds(int(std::chrono::duration<float>(std::chrono::steady_clock::now() -
                                                             stopwatchStart_)
                                    .count()));
    else
        view->OnViewProgress(percent);
}

void CDemoDoc::finishWorker() {
    progressTimer_.stop();
    if (!workerRunning_)
        return;
    if (workerThread_.joinable())
        workerThread_.join();
    workerRunning_ = false;
    jobImages_.clear();
    jobWork_ = nullptr;
    clearJobNotice();
    if (CDemoView* view = firstDemoView())
        view->OnViewProgress(100);
    if (jobDone_) {
        // The job finishes itself and may close this document: it runs from the event loop,
        // outside this document's own timer and queued calls, and not once it is gone.
        QPointer<CDemoDoc> self(this);
        QTimer::singleShot(0, qApp, [self, done = std::move(jobDone_), error = workerError_] {
            if (self)
                done(error);
        });
        jobDone_ = nullptr;
        emit busyChanged();
        if (linkedDoc)
            emit linkedDoc->busyChanged();
        return;
    }
    QTimer::singleShot(111, this, [this] {
        TouchImage();
        if (CDemoView* view = firstDemoView())
            view->OnViewRefresh();
        if (!workerError_.empty() && workerError_ != "Cancelled")
            showError(theApp() ? theApp()->mainWindow() : nullptr,
                      QString::fromStdString(workerError_));
    });
    emit busyChanged();
    if (linkedDoc)
        emit linkedDoc->busyChanged();
}
