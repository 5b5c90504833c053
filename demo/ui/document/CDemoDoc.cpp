// The document's life, its files and its image.
#include "demo/ui/document/CDemoDoc.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/document/SaveDepthLoss.h"
#include "demo/rawscan/ReloadCopyHolds.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/kit/KitImage.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/framework/FileDialogs.h"
#include "demo/ui/framework/ImageFileTypeTable.h"
#include "demo/rawscan/RawScanError.h"
#include "demo/rawscan/ScanFolder.h"

bool g_bBatchMode = false;

namespace {

QWidget* messageParent() {
    return theApp() ? theApp()->mainWindow() : nullptr;
}

QString couldNotLoad(const std::string& half, const std::string& reason) {
    return QString::fromStdString(couldNotLoadText(half, reason));
}

}  // namespace

CDemoDoc::CDemoDoc() {
    progressTimer_.setInterval(333);
    connect(&progressTimer_, &QTimer::timeout, this, &CDemoDoc::pollWorker);
    addCommands();
}

CDemoDoc::~CDemoDoc() {
    progressTimer_.stop();
    if (image)
        image->SetEscape(1);
    for (KitImage* picture : jobImages_)
        picture->SetEscape(1);
    endWorkerForClose();
    // The partner's worker may be using this document's image (a pipeline or a save of the
    // pair): stop it and wait before the image goes.
    if (linkedDoc && linkedDoc->workerThread_.joinable()) {
        for (KitImage* picture : linkedDoc->jobImages_)
            picture->SetEscape(1);
        if (image)
            image->SetEscape(1);
        linkedDoc->workerThread_.join();
    }
    workerRunning_ = false;
    clearJobNotice();  // a job stopped by closing the document ends here
    releaseReloadCopy();
    jobDone_ = nullptr;  // nobody is left to take the result (the pictures it holds go too)
    // The sample buffers are shared by every copy of the image and freed with the last.
    image.reset();
    if (linkedDoc) {
        CDemoDoc* partner = linkedDoc;
        linkedDoc = nullptr;
        partner->linkedDoc = nullptr;
        partner->OnCloseDocument();
    }
    for (auto& snapshot : undoImages)
        snapshot.reset();
}

void CDemoDoc::holdReloadCopy() {
    if (!reloadCopy_.empty() || !image || image->GetRawScan().stemPath.empty())
        return;
    reloadCopy_ = image->GetRawScan().stemPath + ".tmp";
    holdRawScanReloadCopy(reloadCopy_);
}

void CDemoDoc::releaseReloadCopy() {
    if (reloadCopy_.empty())
        return;
    releaseRawScanReloadCopy(reloadCopy_);
    reloadCopy_.clear();
}

int CDemoDoc::TypeFromExtension(const std::string& extension) {
    return static_cast<int>(kitFormatFromExtension(extension));
}

std::string CDemoDoc::GetFileExtension(const std::string& path) {
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

bool CDemoDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return false;
    image.reset();
    return true;
}

void CDemoDoc::SetImage(std::unique_ptr<KitImage> newImage) {
    image = std::move(newImage);
    TouchImage();
    MarkSaved();
}

QString CDemoDoc::NextImageTitle(const QString& format) {
    CDemoApp* app = theApp();
    int number = app ? app->m_nextImageNumber++ : 1;
    return format.arg(number);
}

CDemoView* CDemoDoc::firstDemoView() const {
    return dynamic_cast<CDemoView*>(firstView());
}

void CDemoDoc::Refresh(long hint) {
    UpdateAllViews(nullptr, hint);
}

bool CDemoDoc::OnOpenDocument(const QString& qpath) {
    const std::string path = qpath.toStdString();
    // A name without an extension names no format: the file is read by probing the formats, as
    // one whose extension names none ("vs.txt", ".cur").
    const std::string extension = GetFileExtension(path);
    const int type = extension.empty() ? 0 : TypeFromExtension(extension);
    StartStopwatch();
    if (type == 16) {
        // A descriptor that cannot be read, or one without its scan folder: said before
        // anything is read or written, in the batch's words.
        if (const RawScanProblem problem = rawScanProblem(path, EmptyDescriptor::Opens);
            !problem.reason.empty()) {
            const std::string folder = path.substr(0, path.size() - 4);
            showError(
                messageParent(),
                couldNotLoad(problem.inDescriptor ? path : folder + "/vs.txt", problem.reason));
            return false;
        }
        return openRawScan(path);
    }
    return OpenPicture({path, qpath, QFileInfo(qpath).fileName(), nullptr}, type);
}

bool CDemoDoc::openRawScanNow(const std::string& path) {
    isRawScan = 1;
    rawScanRole = 2;
    const std::string folder = path.substr(0, path.size() - 4);
    const std::string infrared = folder + "/ir.txt";
    image = std::make_unique<KitImage>(infrared.c_str(), 16u);
    CDemoDoc* second = this;
    if (image->IsValid()) {
        holdReloadCopy();
        TouchImage();
        MarkSaved();
        SetTitle(QString::fromStdString(infrared));
        CDocTemplate* docTemplate = GetDocTemplate();
        second = docTemplate ? dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()))
                             : nullptr;
        if (second == nullptr)
            return false;
    } else {
        // A damaged infrared half refuses the scan; without one the visible half opens alone.
        const std::string reason = image->GetLastError();
        image.reset();
        if (isDamagedRawScanText(reason)) {
            showError(messageParent(), couldNotLoad(infrared, reason));
            return false;
        }
    }
    second->SetTitle(QString("IMAGE of %1").arg(QString::fromStdString(path)));
    if (second != this) {
        linkedDoc = second;
        second->linkedDoc = this;
    } else {
        linkedDoc = nullptr;
    }
    second->isRawScan = 1;
    second->rawScanRole = 1;
    const std::string visible = folder + "/vs.txt";
    auto picture = std::make_unique<KitImage>(visible.c_str(), 16u);
    if (!picture->IsValid()) {
        showError(messageParent(), couldNotLoad(visible, picture->GetLastError()));
        return false;  // the framework closes this document, which closes the second
    }
    second->SetImage(std::move(picture));
    second->holdReloadCopy();
    StopStopwatch();
    showOpenedPair(second);
    return true;
}

bool CDemoDoc::OnSaveDocument(const QString& qpath) {
    if (!image)
        return false;
    const std::string path = qpath.toStdString();
    std::string extension = GetFileExtension(path);
    int type = extension.empty() ? 0 : TypeFromExtension(extension);
    if (type == 0) {
        showError(messageParent(),
                  QString("Cannot save %1: the file name has no known image extension").arg(qpath));
        return false;
    }
    if (type == 2 && image->GetBpp() > 8) {
        showMessage(messageParent(),
                    "The image will be saved as a true color GIF!\nThis is ok for this program, "
                    "but not for many other programs.\nFor better compatibility, please use "
                    "DecreaseBpp to 8 bits or less.",
                    QString(), MessageIcon::Information);
    }
    StartStopwatch();
    bool saved = image->Save(path.c_str(), static_cast<uint32_t>(type));
    StopStopwatch();
    UpdateStatusBar();
    if (!saved) {
        showError(messageParent(), QString::fromStdString(image->GetLastError()));
        return false;
    }
    return true;
}

bool CDemoDoc::DoSave(const QString& path, bool replace) {
    if (!image)
        return false;
    QString name = path;
    if (name.isEmpty() || !CanWriteType(static_cast<int>(image->GetType()))) {
        name = GetPathName();
        if (replace && name.isEmpty()) {
            name = GetTitle();
            if (name.contains(QRegularExpression("[#%;/\\\\]")))
                name = "UntitledImage";
            std::string patterns = TypeExtensions(static_cast<int>(image->GetType()));
            if (image->GetType() != 0 && patterns.size() > 1)
                name += QString::fromStdString(patterns.substr(1, 4));
        }
        int type = static_cast<int>(image->GetType());
        if (!PromptForFileName(messageParent(), name, false, &type, true))
            return false;
    }
    if (!confirmSaveDepth(name))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A failed save leaves whatever was at the target: the kit writes a temporary and renames.
    bool saved = OnSaveDocument(name);
    QApplication::restoreOverrideCursor();
    if (!saved)
        return false;
    if (replace) {
        // The document now stands for the file just written: its format is that file's.
        image->SetType(uint32_t(TypeFromExtension(GetFileExtension(name.toStdString()))));
        UpdateStatusBar();
        SetPathName(name);
        UseFileTitle();
        MarkSaved();
        if (CDemoApp* app = theApp())
            app->recentFiles.add(name.toStdString());
    }
    return true;
}

bool CDemoDoc::confirmSaveDepth(QString& name) {
    const auto typeOf = [](const QString& path) {
        return uint32_t(TypeFromExtension(GetFileExtension(path.toStdString())));
    };
    bool asked = false;
    // A file that holds more than the picture (deeper samples, more colours, an alpha) is not
    // replaced unasked; Save As, the default answer, picks another file, which is looked at
    // in turn.
    for (QString loss; !(loss = saveDepthLoss(name, *image, typeOf(name))).isEmpty();) {
        asked = true;
        const DialogAnswer answer = dialogs().message(
            messageParent(),
            MessageRequest{loss + "\n\nSave under another name, or overwrite " +
                               QFileInfo(name).fileName() + " all the same?",
                           QString(), MessageButtons::SaveAsOverwriteCancel, MessageIcon::Warning});
        if (answer == DialogAnswer::Overwrite)
            break;
        if (answer != DialogAnswer::SaveAs)
            return false;
        int type = static_cast<int>(image->GetType());
        if (!PromptForFileName(messageParent(), name, false, &type, true))
            return false;
    }
    // A copy of a deeper file under a new name: said, as the true-colour GIF is.
    const QString source = GetPathName();
    if (!asked && !source.isEmpty() &&
        QFileInfo(source).absoluteFilePath() != QFileInfo(name).absoluteFilePath()) {
        const QString loss = saveDepthLoss(source, *image, typeOf(name));
        if (!loss.isEmpty())
            showMessage(messageParent(), loss, QString(), MessageIcon::Information);
    }
    return true;
}

bool CDemoDoc::SaveModified() {
    if (isRawScan)
        return true;
    return CDocument::SaveModified();
}

void CDemoDoc::UpdateStatusBar() {
    CDemoApp* app = theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    // The panes speak of the active window: a picture that finishes opening, or a command that
    // ends, behind it leaves them alone.
    if (frame == nullptr || !image || !IsInFront())
        return;
    frame->setPaneText(
        4, QString::asprintf("(%dx%dx%d)", image->GetWidth(), image->GetHeight(), image->GetBpp()));
    frame->setPaneText(3, QString::fromStdString(
                              TypeDescription(static_cast<int>(image->GetType())).substr(0, 3)));
    frame->setPaneText(2, QString::asprintf("Time (s): %.3f", double(ElapsedSeconds())));
}

namespace {
std::atomic<CDemoDoc::StopwatchClock> stopwatchClock{nullptr};
}  // namespace

void CDemoDoc::SetStopwatchClock(StopwatchClock clock) {
    stopwatchClock.store(clock);
}

std::chrono::steady_clock::time_point CDemoDoc::StopwatchNow() {
    const StopwatchClock clock = stopwatchClock.load();
    return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

void CDemoDoc::StartStopwatch() {
    stopwatchStart_ = StopwatchNow();
}

void CDemoDoc::StopStopwatch() {
    std::chrono::duration<float> elapsed = StopwatchNow() - stopwatchStart_;
    elapsedSeconds.store(elapsed.count());
}

#include "demo/ui/document/DocumentCommandSets.h"

void CDemoDoc::addCommands() {
    addDocumentCommandSets(*this);
}
