// The document of demo: one kit image with its undo copies, the display settings of its
// views, the selection the view draws, and the worker thread that runs image commands.
// A raw scan opens as two linked documents (visible and infrared) that live and die together.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/ui/document/PictureSource.h"
#include "demo/ui/framework/CDocument.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/jpeg/KitImageJPG.h"

class CDemoView;
struct NbxSaveReport;

// Set while the batch conversion opens raw scans: no "Defaults..." after opening.
extern bool g_bBatchMode;

class CDemoDoc : public CDocument {
    Q_OBJECT
  public:
    static constexpr int kUndoLevels = 8;
    static constexpr int kMaxSelectionPoints = 8000;

    CDemoDoc();
    ~CDemoDoc() override;

    // File type by lower-case extension (0 for an unknown one), and the text after the last '.'.
    static int TypeFromExtension(const std::string& extension);
    static std::string GetFileExtension(const std::string& path);

    bool OnNewDocument() override;
    // Opens a file: a raw scan's descriptor as a linked pair, any other file as a picture
    // (OpenPicture). Both go on on the worker after this returns, unless g_bBatchMode is set.
    bool OnOpenDocument(const QString& path) override;
    // Opens `source` as format `type` (0 probes) into this new document. The picture is decoded
    // on the worker (CDemoDocPictureOpen.cpp), by the kit's decode helper, under its limits;
    // true when that started. When it ends the picture is shown, or the reason it could not be
    // read is said and the document closes, whichever way the picture came. With
    // g_bBatchMode set it is decoded at once and false means it could not be read.
    bool OpenPicture(PictureSource source, int type);
    bool OnSaveDocument(const QString& path) override;
    bool DoSave(const QString& path, bool replace = true) override;
    // Raw scans keep their own save rule (Save 48-bits Tiff): they are never asked about.
    bool SaveModified() override;

    // Takes `newImage` (may be null) as the document's image, as it stands unmodified.
    void SetImage(std::unique_ptr<KitImage> newImage);
    KitImage* GetImage() const { return image.get(); }
    bool HasImage() const { return image && image->IsValid(); }

    // Pushes a full copy of the image as an undo state and drops the redo states.
    void SubmitUndo();
    void Undo();
    void Redo();
    int UndoLevel() const { return undoLevel; }
    bool HasRedo() const { return undoLevel < kUndoLevels && undoImages[undoLevel] != nullptr; }

    // Zoom In / Zoom Out / Normal Viewing, passed on to a linked partner.
    void ZoomIn();
    void ZoomOut();
    void NormalViewing();

    // The picture's size, format and time in the status bar, while its window is in front.
    void UpdateStatusBar();
    void StartStopwatch();
    void StopStopwatch();
    float ElapsedSeconds() const { return elapsedSeconds.load(); }
    // The clock the stopwatch, and the seconds the progress pane shows, read: steady_clock's,
    // or one a test moves by hand (null gives steady_clock's back).
    using StopwatchClock = std::chrono::steady_clock::time_point (*)();
    static void SetStopwatchClock(StopwatchClock clock);
    static std::chrono::steady_clock::time_point StopwatchNow();

    // Runs the worker command `id` (registered in WorkerCommands) on the worker thread.
    // False, doing nothing, when there is no image, the command is unknown or the pair is busy.
    bool StartImageCommand(int id, const std::array<int, 5>& params = {});
    // A worker of this document runs.
    bool WorkerRunning() const { return workerRunning_; }
    // A worker of this document or of its raw-scan partner runs: the image must not change.
    bool IsBusy() const;
    // Shows the busy notice and returns true when the document is busy; for commands and
    // tools that have no enabling rule of their own.
    bool RefuseWhileBusy();
    // The text a worker command ended with ("" when it ended normally).
    const std::string& WorkerError() const { return workerError_; }
    // Runs `work` on the worker (busy meanwhile, like an image command). `images` are the
    // pictures the work fills: their progress is shown and Escape or closing the document
    // sets their escape value. `done` runs on the user-interface thread with "" or the text
    // the work threw; it is not called when the document is destroyed first.
    bool StartJob(std::function<void()> work, std::function<void(const std::string&)> done,
                  std::vector<KitImage*> images);
    // Asks the running job (an open or a save, not an image command) of this document or of
    // its partner to stop (Escape) and says "Stopping..." until the job ends; true when one was
    // running. An open stopped before its pair is shown opens nothing.
    bool CancelWork();
    // The document is still being opened on the worker.
    bool IsOpening() const { return opening_; }
    // The work of the document's worker has ended, also where its end still waits for the
    // window's thread; false without a worker.
    bool WorkerEnded() const;
    // The main window's active window is this document's or its raw-scan partner's (or no
    // window is active): the status bar speaks of this document, its open and its picture.
    bool IsInFront() const;
    // The document's window became the active one: the status bar's opening word and progress
    // pane speak of its own open, or of none.
    void showOpenInStatusBar();
    // Waits until the workers of opens stopped by closing their documents have ended: they
    // end by themselves (the window never waits for them), and before the program does.
    static void joinStoppedOpens();

    CDemoView* firstDemoView() const;
    // Redraws all views with the hint; hint 1025 announces a new image (size).
    void Refresh(long hint);
    // Counts changes of the image's pixels; the views rebuild their picture when it moves.
    unsigned ImageRevision() const { return imageRevision_; }
    // The image changed (a command, a tool, a pipeline): a new state, the document is
    // modified unless it is a raw scan, and the commands and histogram follow.
    void TouchImage();
    // The current image is the one in the document's file.
    void MarkSaved();
    // The image is in no file (a scan, a screen copy, a pasted or downloaded picture): the
    // document counts as modified, and Close and Exit ask to save it, until it is saved.
    void MarkInNoFile();

    // Raw-scan commands on a linked pair (NbxCommands.cpp): the dialogs' values go into the
    // images, the pipelines run on the worker. The Run functions throw the step's error text.
    void OnNbxDefaults();
    void OnNbxScratchAndDustDetection();
    void OnNbxInpaint();
    void OnNbxCrop();
    void OnNbxSave48BitsTiff();
    // "Batch Conversion..." of the NBX menu: the application's command.
    void OnNbxBatchConversion();
    // What Save 48-bits Tiff does once its files are written: delete, open next, close.
    void finishNbxSave(int options, const NbxSaveReport& report);
    void RunNbxDefaults();
    void RunNbxScratchDust();
    void RunNbxInpaint();

    // Title of the next document that does not come from a file (resources, duplicates, ...).
    static QString NextImageTitle(const QString& format);

    // --- state shared with the view and the commands ---
    std::unique_ptr<KitImage> image;
    std::array<int, 5> commandParams{};
    int commandId = 0;
    std::vector<KitPoint> selectionPoints = std::vector<KitPoint>(kMaxSelectionPoints);
    int selectionPointCount = 0;
    int tool = 0;  // 0 move, 1 select, 2 zoom, 3 text, 4 tracker, -1 none
    int isRawScan = 0;
    CDemoDoc* linkedDoc = nullptr;
    int rawScanRole = 0;  // 1 visible, 2 infrared
    int rotatableSelection = 0;
    std::array<std::array<long, 256>, 4> histogram{};
    long histogramMax = 0;
    KitImageJPG exifData;
    int stretchMode = 0;
    int smoothDisplay = 0;
    std::array<std::unique_ptr<KitImage>, kUndoLevels> undoImages;
    int undoLevel = 0;
    int pickingTransparency = 0;
    float zoom = 1.0f;

  signals:
    // A worker started or ended: commands' enabled states may have changed.
    void busyChanged();
    // The image changed or was replaced (undo, redo).
    void imageChanged();
    // An open that went on after OnOpenDocument ended with its documents shown (a picture's
    // further frames may still be opening); not sent when it was refused, failed or was
    // cancelled.
    void opened();
    // An open that went on after OnOpenDocument was refused or failed (and was said so); not
    // sent when it was cancelled.
    void openFailed();

  private:
    void addCommands();
    bool openRawScan(const std::string& path);
    bool openRawScanNow(const std::string& path);
    void finishRawScanOpen(const std::string& path, std::unique_ptr<KitImage> infrared,
                           std::unique_ptr<KitImage> visible, const std::string& error);
    void showOpenedPair(CDemoDoc* second);
    // The running job's word in the status bar ("Opening ...", "Stopping..."), and its removal
    // when the job ends: only while the bar still shows it, as what came since stays.
    void showJobNotice(const QString& text);
    // This document's work in front speaks in pane 0: its notice takes the place of a word
    // about a document gone.
    void showWorkInFront();
    void clearJobNotice();
    void imageReplaced();
    void updateModified();
    // Before writing `name`: asks when the file there holds more than the picture (Save As
    // may change `name`), and says so when the document's own file does; false to stop.
    bool confirmSaveDepth(QString& name);
    // A picture being opened (CDemoDocPictureOpen.cpp).
    struct PictureOpen;
    bool startPictureOpen(const std::shared_ptr<PictureOpen>& open);
    void finishPictureOpen(const std::shared_ptr<PictureOpen>& open, const std::string& error);
    bool showOpenedPicture(PictureOpen& open, const std::string& error);
    // Opens frames `frame` to `count` - 1 of `source`, each in a new document, one after another.
    static void openFurtherFrames(const PictureSource& source, int type, int frame, int count);
    // An open stopped by Escape ends here: the document goes, and "Cancelled opening <name>"
    // says which (its window's caption, or the scan's file name); another open still running
    // comes in front.
    void closeCancelledOpen(const QString& name);
    void applyZoom(float newZoom, const char* format);
    // What a worker thread shares with its document: set up before the thread starts, then
    // the thread's until `done`. An open stopped by closing its document is let go: its
    // thread ends by itself and touches nothing of the document.
    struct WorkerRun;
    static void RunImageCommandThread(const std::shared_ptr<WorkerRun>& run, CDemoDoc* doc);
    // Called by a job's work on its worker once its decode has ended and it takes the picture
    // in, which does not look at the escape value: a closing document no longer waits for it.
    static void takingIn();
    // The run of the worker on this thread (null on other threads).
    static thread_local WorkerRun* currentRun_;
    // On the window's thread once a worker has ended: its document finishes it, or a let-go
    // worker is joined.
    static void workerEnded(const std::shared_ptr<WorkerRun>& run);
    // The workers of opens whose documents let them go, until each has ended and been joined.
    static std::vector<std::pair<std::shared_ptr<WorkerRun>, std::thread>>& stoppedOpens();
    // The stopped worker of a closing document: joined when it ends at once, else let go.
    void endWorkerForClose();
    void pollWorker();
    // The running work's progress (or its seconds) in the progress pane.
    void showProgress();
    void finishWorker();
    // The raw-scan image's reload copy is held while this document is open; the last holder
    // of a copy removes it.
    void holdReloadCopy();
    void releaseReloadCopy();

    std::thread workerThread_;
    std::shared_ptr<WorkerRun> workerRun_;
    bool workerRunning_ = false;
    std::string workerError_;
    QTimer progressTimer_;
    std::chrono::steady_clock::time_point stopwatchStart_;
    std::atomic<float> elapsedSeconds{0.0f};
    unsigned imageRevision_ = 0;
    std::string reloadCopy_;  // the ".tmp" copy held, or empty
    // Image states: every change makes a new one; the undo copies keep theirs, so that
    // undoing back to the saved state makes the document unmodified again.
    unsigned stateCounter_ = 0;
    unsigned currentState_ = 0;
    unsigned savedState_ = 0;
    // The saved state of a picture in no file: no state of the image is ever saved.
    static constexpr unsigned kNoSavedState = ~0u;
    std::array<unsigned, kUndoLevels> undoStates_{};
    // The running job (StartJob); empty for an image command.
    std::function<void()> jobWork_;
    std::function<void(const std::string&)> jobDone_;
    std::vector<KitImage*> jobImages_;
    bool opening_ = false;
    QString jobNotice_;
};
