// The worker thread of the document. The worker changes the image; the user-interface
// thread polls its progress every 333 ms and joins it when it has ended.
#include <QTimer>

#include "CDemoApp.h"
#include "CDemoDoc.h"
#include "CDemoView.h"
#include "CMainFrame.h"
#include "CommandIds.h"
#include "DialogSeam.h"
#include "WorkerCommands.h"

// Also busy while a linked document's worker runs, so neither document of a linked pair can start
// a command while the other is running one.
bool CDemoDoc::IsBusy() const {
    return workerRunning_ || (linkedDoc != nullptr && linkedDoc->workerRunning_);
}

// Returns true when busy, after writing a note to status pane 0. Callers return early on true.
bool CDemoDoc::RefuseWhileBusy() {
    if (!IsBusy())
        return false;
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setPaneText(0, "The image is busy: wait until the running command ends.");
    return true;
}

// Refuses an unknown id, a missing image, or a busy state. Progress and escape are reset, and the
// undo snapshot is taken on this thread before the worker touches the image.
bool CDemoDoc::StartImageCommand(int id, const std::array<int, 5>& params) {
    const WorkerCommand* command = findWorkerCommand(id);
    if (command == nullptr || !image || IsBusy())
        return false;
    commandId = id;
    commandParams = params;
    image->SetProgress(0);
    image->SetEscape(0);
    if (command->takesSnapshot)
        SubmitUndo();
    workerError_.clear();
    // The shared state is reset before the thread starts, because the worker writes it.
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

void CDemoDoc::RunImageCommandThread() {
    const WorkerCommand* command = findWorkerCommand(commandId);
    try {
        if (command && command->run)
            command->run(*this);
    } catch (const std::exception& error) {
        // Exceptions become text in workerError_. The text "Cancelled" is later kept silent.
        workerError_ = error.what();
    } catch (const char* text) {
        workerError_ = text;
    }
    StopStopwatch();
    if (image)
        image->SetProgress(100);
    // The done flag is set after progress reaches 100, so the first poll that sees it finishes the
    // command.
    workerDone_.store(true);
    // Finish on the user-interface thread now rather than at the next progress tick.
    QMetaObject::invokeMethod(this, &CDemoDoc::pollWorker, Qt::QueuedConnection);
}

// Runs from the timer and from the queued call, in either order. finishWorker's workerRunning_
// check means the second call only stops the timer.
void CDemoDoc::pollWorker() {
    if (workerDone_.load()) {
        finishWorker();
        return;
    }
    if (CDemoView* view = firstDemoView())
        view->OnViewProgress(image ? image->GetProgress() : 0);
}

void CDemoDoc::finishWorker() {
    progressTimer_.stop();
    if (!workerRunning_)
        return;
    if (workerThread_.joinable())
        workerThread_.join();
    workerRunning_ = false;
    if (CDemoView* view = firstDemoView())
        view->OnViewProgress(100);
    // Refresh and any error message come 111 ms later. Every error except "Cancelled" is shown to
    // the user.
    QTimer::singleShot(111, this, [this] {
        TouchImage();
        if (CDemoView* view = firstDemoView())
            view->OnViewRefresh();
        if (!workerError_.empty() && workerError_ != "Cancelled")
            showMessage(theApp() ? theApp()->mainWindow() : nullptr,
                        QString::fromStdString(workerError_));
    });
    emit busyChanged();
    if (linkedDoc)
        emit linkedDoc->busyChanged();
}
