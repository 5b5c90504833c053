// Opening a raw scan: the two halves are decoded on the document's worker, so that the
// window keeps painting and the status bar shows the progress; Escape or closing the
// document stops the decode. The batch conversion opens its scans at once.
#include <QFileInfo>
#include <QMdiArea>
#include <QStatusBar>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/rawscan/ReloadCopyHolds.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/rawscan/KitImageNBX.h"
#include "demo/ui/framework/WhenNoDialogOpen.h"
#include "demo/rawscan/RawScanError.h"

namespace {

// What an open on the worker fills. It holds the reload copies of both halves while the open
// runs, so that the copies decoding writes go when the open ends without a document taking
// them over: stopped by Escape, by closing the window, or failed.
struct RawScanHalves {
    explicit RawScanHalves(const std::string& folder)
        : infraredCopy(folder + "/ir.tmp"), visibleCopy(folder + "/vs.tmp") {
        holdRawScanReloadCopy(infraredCopy);
        holdRawScanReloadCopy(visibleCopy);
    }
    ~RawScanHalves() {
        releaseRawScanReloadCopy(infraredCopy);
        releaseRawScanReloadCopy(visibleCopy);
    }
    RawScanHalves(const RawScanHalves&) = delete;
    RawScanHalves& operator=(const RawScanHalves&) = delete;

    std::unique_ptr<KitImage> infrared;
    std::unique_ptr<KitImage> visible;
    const std::string infraredCopy;
    const std::string visibleCopy;
};

// An empty raw-scan image that the decoder fills from the half's description `path`.
std::unique_ptr<KitImage> rawScanHalf(const std::string& path) {
    auto half = std::make_unique<KitImage>(uint32_t(KIT_FORMAT_NBX));
    half->GetRawScan().fileName = path;
    half->AlphaSetMax(255);
    half->AlphaPaletteEnable(false);
    return half;
}

}  // namespace

bool CDemoDoc::openRawScan(const std::string& path) {
    if (g_bBatchMode)
        return openRawScanNow(path);
    isRawScan = 1;
    rawScanRole = 2;
    const std::string folder = path.substr(0, path.size() - 4);
    auto halves = std::make_shared<RawScanHalves>(folder);
    halves->infrared = rawScanHalf(folder + "/ir.txt");
    halves->visible = rawScanHalf(folder + "/vs.txt");
    SetTitle(QString("IMAGE of %1").arg(QString::fromStdString(path)));
    showJobNotice(QString("Opening %1 ...").arg(QString::fromStdString(path)));
    KitImage* infrared = halves->infrared.get();
    KitImage* visible = halves->visible.get();
    // The work holds the halves: an open stopped by closing its document may end after it.
    auto work = [halves] {
        KitImage* infrared = halves->infrared.get();
        KitImage* visible = halves->visible.get();
        // A missing infrared half makes an unpaired visible document; a stop ends both.
        if (!nbxDecode(*infrared) && infrared->GetEscape() > 0)
            throw RawScanError(kNbxCancelled);
        if (isDamagedRawScanText(infrared->GetLastError()))
            return;  // refused whole: the visible half is not read
        if (infrared->GetEscape() > 0)
            throw RawScanError(kNbxCancelled);
        infrared->SetProgress(100);
        if (visible->GetEscape() > 0)
            throw RawScanError(kNbxCancelled);
        // A half that fails keeps its reason as its last error, for the message.
        if (!nbxDecode(*visible)) {
            if (visible->GetEscape() > 0)
                throw RawScanError(kNbxCancelled);
            return;
        }
        if (visible->GetEscape() > 0)
            throw RawScanError(kNbxCancelled);
    };
    auto done = [this, path, halves](const std::string& error) {
        // Escape stops the open until its pair is shown, here: a stop that came after the
        // worker's last look at the escape value (writing a copy, or with the worker done)
        // opens nothing either. From here on Escape is not offered.
        const bool stopped = halves->infrared->GetEscape() > 0 || halves->visible->GetEscape() > 0;
        finishRawScanOpen(path, std::move(halves->infrared), std::move(halves->visible),
                          error.empty() && stopped ? std::string(kNbxCancelled) : error);
    };
    opening_ = true;
    return StartJob(work, done, {infrared, visible});
}

void CDemoDoc::finishRawScanOpen(const std::string& path, std::unique_ptr<KitImage> infrared,
                                 std::unique_ptr<KitImage> visible, const std::string& error) {
    opening_ = false;
    clearJobNotice();
    StopStopwatch();
    if (error == kNbxCancelled) {
        closeCancelledOpen(QFileInfo(QString::fromStdString(path)).fileName());
        return;
    }
    const std::string folder = path.substr(0, path.size() - 4);
    if (infrared && !infrared->IsValid() && isDamagedRawScanText(infrared->GetLastError())) {
        // A damaged infrared half refuses the scan; without one the visible half opens alone.
        showError(
            theApp() ? theApp()->mainWindow() : nullptr,
            QString::fromStdString(couldNotLoadText(folder + "/ir.txt", infrared->GetLastError())));
        emit openFailed();
        OnCloseDocument();
        return;
    }
    CDemoDoc* second = this;
    if (infrared && infrared->IsValid()) {
        image = std::move(infrared);
        holdReloadCopy();
        TouchImage();
        MarkSaved();
        SetTitle(QString::fromStdString(folder + "/ir.txt"));
        CDocTemplate* docTemplate = GetDocTemplate();
        second = docTemplate ? dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()))
                             : nullptr;
        if (second == nullptr) {
            OnCloseDocument();
            return;
        }
        linkedDoc = second;
        second->linkedDoc = this;
    }
    second->SetTitle(QString("IMAGE of %1").arg(QString::fromStdString(path)));
    second->isRawScan = 1;
    second->rawScanRole = 1;
    if (!error.empty() || !visible || !visible->IsValid()) {
        const std::string reason = visible ? visible->GetLastError() : error;
        showError(theApp() ? theApp()->mainWindow() : nullptr,
                  QString::fromStdString(couldNotLoadText(folder + "/vs.txt", reason)));
        emit openFailed();
        OnCloseDocument();  // closes the partner too
        return;
    }
    second->SetImage(std::move(visible));
    second->holdReloadCopy();
    second->elapsedSeconds.store(elapsedSeconds.load());
    showOpenedPair(second);
    emit opened();
}

void CDemoDoc::showOpenedPair(CDemoDoc* second) {
    for (CDemoDoc* doc : {this, second}) {
        if (!doc->HasImage())
            continue;
        doc->UpdateStatusBar();
        doc->Refresh(HINT_NEW_IMAGE);
    }
    // The visible half opens beside the infrared one when the workspace has room for it.
    CDemoView* first = second != this ? firstDemoView() : nullptr;
    CDemoView* other = second != this ? second->firstDemoView() : nullptr;
    if (first && other && first->GetParentFrame() && other->GetParentFrame()) {
        CChildFrame* left = first->GetParentFrame();
        CChildFrame* right = other->GetParentFrame();
        QMdiArea* area = left->mdiArea();
        const int x = left->geometry().right() + 1;
        if (area && x + right->minimumWidth() <= area->viewport()->width()) {
            right->move(x, left->y());
            second->Refresh(HINT_NEW_IMAGE);
        }
    }
    if (!g_bBatchMode) {
        // "Defaults..." of the visible document, when the raw-scan commands are present. A
        // scan that finished loading while the user is in another dialog (File > Open, a
        // message) waits until that one closes, so that it takes none of its keys.
        runWhenNoDialogOpen(second, [second] {
            const CommandMap::Entry* entry = second->commands().find(ID_NBX_DEFAULTS);
            if (entry == nullptr || !entry->handler)
                return;
            // The dialog comes at the end of an open the user may be about to stop: the status
            // bar on screen says first that the open has ended, and a key typed before the
            // dialog could be seen (an Escape meant for the open) does not answer it.
            if (CDemoApp* app = theApp())
                if (CMainFrame* frame = app->mainFrame())
                    frame->statusBar()->repaint();
            UnaskedDialog unasked;
            entry->handler();
        });
    }
}
