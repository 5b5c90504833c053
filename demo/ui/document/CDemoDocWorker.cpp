// The worker thread of the document. The worker changes the image; the user-interface
// thread polls its progress every 333 ms and joins it when it has ended.
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/framework/WorkerCommands.h"

struct CDemoDoc::WorkerRun {
    std::function<void()> work;              // a job's work; empty for an image command
    const WorkerCommand* command = nullptr;  // the image command otherwise
    std::vector<KitImage*> images;           // what the work fills (its progress)
    // The thread's results: valid once `done` is set under `lock`.
    std::string error;
    std::chrono::steady_clock::time_point ended;
    std::mutex lock;
    std::condition_variable ending;
    std::atomic<bool> done{false};
    // Set by the work once the rest of it no longer looks at the escape value (takingIn()).
    std::atomic<bool> takingIn{false};
    // The document that finishes the run; null once it has let the run go. Window's thread only.
    CDemoDoc* owner = nullptr;
};

namespace {

// The most a closing document waits for its stopped open's decode to end (a helper is killed
// within a twentieth of a second of the stop, and reaped) before letting the worker go.
constexpr auto kStoppedDecodeWait = std::chrono::seconds(2);

}  // namespace

thread_local CDemoDoc::WorkerRun* CDemoDoc::currentRun_ = nullptr;

void CDemoDoc::takingIn() {
    if (WorkerRun* run = currentRun_) {
        {
            std::lock_guard<std::mutex> lock(run->lock);
            run->takingIn = true;
        }
        run->ending.notify_all();
    }
}

std::vector<std::pair<std::shared_ptr<CDemoDoc::WorkerRun>, std::thread>>&
CDemoDoc::stoppedOpens() {
    static std::vector<std::pair<std::shared_ptr<WorkerRun>, std::thread>> runs;
    return runs;
}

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
    auto run = std::make_shared<WorkerRun>();
    run->work = jobWork_;
    run->images = jobImages_;
    run->owner = this;
    if (!jobWork_)
        run->command = findWorkerCommand(commandId);
    workerRun_ = run;
    workerRunning_ = true;
    StartStopwatch();
    workerThread_ = std::thread([run, this] { RunImageCommandThread(run, this); });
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

bool CDemoDoc::IsInFront() const {
    CDemoApp* app = theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    if (frame == nullptr)
        return false;
    // No window active (all of them hidden): the work of any speaks.
    const CView* view = frame->activeView();
    const CDocument* active = view ? view->GetDocument() : nullptr;
    return active == nullptr || active == this || (linkedDoc != nullptr && active == linkedDoc);
}

void CDemoDoc::showJobNotice(const QString& text) {
    jobNotice_ = text;
    if (!IsInFront())
        return;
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

void CDemoDoc::showOpenInStatusBar() {
    CDemoApp* app = theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    if (frame == nullptr)
        return;
    CDemoDoc* owner = workerRunning_ ? this
                      : (linkedDoc != nullptr && linkedDoc->workerRunning_) ? linkedDoc
                                                                            : nullptr;
    if (owner != nullptr && !owner->jobNotice_.isEmpty()) {
        frame->setPaneText(0, owner->jobNotice_);
        owner->showProgress();
        if (!HasImage())
            for (int pane : {3, 4})
                frame->setPaneText(pane, QString());
        return;
    }
    // This window's picture is not being opened: another open's word and progress go.
    if (CDocTemplate* docTemplate = app->docTemplate())
        for (CDocument* document : docTemplate->documents())
            if (auto* other = dynamic_cast<CDemoDoc*>(document);
                other && other != this && !other->jobNotice_.isEmpty() &&
                frame->paneText(0) == other->jobNotice_)
                frame->setPaneText(0, QString());
    if (HasImage())
        UpdateStatusBar();
    else
        for (int pane : {2, 3, 4})
            frame->setPaneText(pane, QString());
}

void CDemoDoc::closeCancelledOpen(const QString& name) {
    CDemoApp* app = theApp();
    OnCloseDocument();
    if (app == nullptr || app->mainFrame() == nullptr)
        return;
    // Another open still running comes in front, where the status bar speaks of it and Escape
    // stops it; the newest first, as it was the last to be in front.
    if (CDocTemplate* docTemplate = app->docTemplate()) {
        const std::vector<CDocument*>& documents = docTemplate->documents();
        for (auto it = documents.rbegin(); it != documents.rend(); ++it)
            if (auto* other = dynamic_cast<CDemoDoc*>(*it); other && other->IsOpening()) {
                CView* view = other->firstView();
                CChildFrame* frame = view ? view->GetParentFrame() : nullptr;
                if (frame && frame->isVisible() && frame->mdiArea())
                    frame->mdiArea()->setActiveSubWindow(frame);
                break;
            }
    }
    // Said once the document is gone, naming what was stopped: a word about no open document.
    app->mainFrame()->setDocumentStatus(QString("Cancelled opening %1").arg(name), nullptr);
}

void CDemoDoc::RunImageCommandThread(const std::shared_ptr<WorkerRun>& run, CDemoDoc* doc) {
    currentRun_ = run.get();
    try {
        // A job holds what it fills; an image command changes the document's image, and its
        // document waits for it before the image goes.
        if (run->work)
            run->work();
        else if (run->command && run->command->run)
            run->command->run(*doc);
    } catch (const std::exception& error) {
        run->error = error.what();
    } catch (const char* text) {
        run->error = text;
    }
    currentRun_ = nullptr;
    run->ended = StopwatchNow();
    for (KitImage* picture : run->images)
        picture->SetProgress(100);
    {
        std::lock_guard<std::mutex> lock(run->lock);
        run->done = true;
    }
    run->ending.notify_all();
    // Finish on the user-interface thread now rather than at the next progress tick.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [run] { workerEnded(run); }, Qt::QueuedConnection);
}

void CDemoDoc::workerEnded(const std::shared_ptr<WorkerRun>& run) {
    if (run->owner != nullptr) {
        run->owner->pollWorker();
        return;
    }
    auto& runs = stoppedOpens();
    for (auto it = runs.begin(); it != runs.end(); ++it)
        if (it->first == run) {
            it->second.join();
            runs.erase(it);
            return;
        }
}

void CDemoDoc::joinStoppedOpens() {
    for (auto& [run, thread] : stoppedOpens())
        thread.join();
    stoppedOpens().clear();
}

void CDemoDoc::endWorkerForClose() {
    // Its end, perhaps already on its way, finds no document: even a run whose thread was
    // joined already (by the pair's other half) may have its end still queued.
    const std::shared_ptr<WorkerRun> run = workerRun_;
    if (run)
        run->owner = nullptr;
    if (!workerThread_.joinable())
        return;
    // A stopped helper is killed and reaped, and a decode waiting for its turn gives up, within
    // a few of the worker's looks at the escape value: the window waits for that, so that no
    // helper outlives its window. A picture open's short steps after its decode (noting the
    // picture, reading a JPEG's camera record) do not stop part way: once the open is there
    // it goes on alone, its result unused, rather than keep the window waiting. A raw-scan
    // open looks at the escape value until both its halves are decoded, so it is waited for.
    bool ended = true;
    if (run && opening_) {
        std::unique_lock<std::mutex> lock(run->lock);
        run->ending.wait_for(lock, kStoppedDecodeWait, [&] { return run->done || run->takingIn; });
        ended = run->done;
    }
    if (ended) {
        workerThread_.join();
    } else {
        stoppedOpens().emplace_back(run, std::move(workerThread_));
    }
}

bool CDemoDoc::WorkerEnded() const {
    if (!workerRun_)
        return false;
    std::lock_guard<std::mutex> lock(workerRun_->lock);
    return workerRun_->done;
}

void CDemoDoc::pollWorker() {
    if (!workerRunning_ || !workerRun_)
        return;
    if (workerRun_->done) {
        finishWorker();
        return;
    }
    if (!IsInFront())
        return;  // the progress pane speaks of the active window's work
    showWorkInFront();
    showProgress();
}

void CDemoDoc::showWorkInFront() {
    CDemoApp* app = theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    if (frame == nullptr)
        return;
    // A word about another document's open that ended ("Cancelled opening ...") said while
    // this work ran on gives way to this work's own word.
    frame->giveWayToWorkOf(this);
    if (!jobNotice_.isEmpty() && frame->paneText(0).isEmpty())
        frame->setPaneText(0, jobNotice_);
}

void CDemoDoc::showProgress() {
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
        view->OnViewSeconds(
            int(std::chrono::duration<float>(StopwatchNow() - stopwatchStart_).count()));
    else
        view->OnViewProgress(percent);
}

void CDemoDoc::finishWorker() {
    progressTimer_.stop();
    if (!workerRunning_)
        return;
    if (workerThread_.joinable())
        workerThread_.join();
    // The worker may have changed the image's size: a view must not read it with what it took
    // before, also in the moment before the delayed repaint below takes the result.
    ++imageRevision_;
    workerRunning_ = false;
    if (workerRun_) {
        workerRun_->owner = nullptr;
        workerError_ = workerRun_->error;
        elapsedSeconds.store(
            std::chrono::duration<float>(workerRun_->ended - stopwatchStart_).count());
        workerRun_.reset();
    }
    jobImages_.clear();
    jobWork_ = nullptr;
    if (IsInFront())
        showWorkInFront();
    clearJobNotice();
    if (CDemoView* view = firstDemoView(); view && IsInFront())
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
