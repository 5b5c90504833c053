// Opening a picture from outside: decoded on the document's worker by the kit's decode helper,
// under its memory and time limits (demo's own raw-scan files in this process), so that the
// window keeps painting, the status bar shows the progress, and Escape or closing the window
// stops the decode (the helper is killed). A file that meets a limit, or crashes its decoder,
// is refused like any file that cannot be read: nothing else of the program changes.
#include <QFileInfo>

#include "demo/rawscan/ReloadCopyHolds.h"
#include "demo/rawscan/ScanFolder.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/PictureDecode.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/kit/KitFile.h"
#include "platform/ui/DialogSeam.h"

// What the open of one frame fills on the worker and the window's thread then shows.
struct CDemoDoc::PictureOpen {
    PictureOpen(PictureSource from, int format, int frameNumber)
        : source(std::move(from)), type(format), frame(frameNumber),
          image(std::make_unique<KitImage>(uint32_t(format))) {
        image->SetFrame(frameNumber);
        // A raw-scan half opened by its own file writes its reload copy while it is decoded: the
        // open holds it, so that it goes when the open ends without a document taking it over.
        if (format == KIT_FORMAT_UNKNOWN && inScanFolder(source.path) && source.path.size() > 4) {
            heldCopy = source.path.substr(0, source.path.size() - 4) + ".tmp";
            holdRawScanReloadCopy(heldCopy);
        }
    }
    ~PictureOpen() {
        if (!heldCopy.empty())
            releaseRawScanReloadCopy(heldCopy);
    }
    PictureOpen(const PictureOpen&) = delete;
    PictureOpen& operator=(const PictureOpen&) = delete;

    // The worker's part: the picture and a JPEG's camera record. The view draws from the
    // picture's own pixels: it is shown as it comes from the decoder, with no copy.
    // Each stage looks at the escape value first: a stopped open takes nothing in.
    void decode() {
        const int read = decodePictureFile(*image, source.path, type);
        if (read == KIT_FORMAT_UNKNOWN || stopped())
            return;
        type = read;
        takingIn();
        notePictureDecoded(*image);
        if (stopped())
            return;
        if (frame == 0 && read == KIT_FORMAT_JPG) {
            KitIOFile file;
            if (file.Open(source.path.c_str(), "rb"))
                exif.DecodeExif(&file);
        }
    }

    bool stopped() const { return image->GetEscape() > 0; }

    const PictureSource source;
    int type;
    const int frame;
    std::unique_ptr<KitImage> image;
    KitImageJPG exif;
    std::string heldCopy;
    // Opens the next frame once this one is shown or refused.
    std::function<void()> next;
};

namespace {

QWidget* messageParent() {
    return theApp() ? theApp()->mainWindow() : nullptr;
}

// A picture that could not be read: the box names it and says why, with the error icon.
void showCannotOpen(const QString& name, const std::string& reason) {
    showError(messageParent(),
              QString("Cannot open %1: %2").arg(name, QString::fromStdString(reason)));
}

}  // namespace

bool CDemoDoc::OpenPicture(PictureSource source, int type) {
    auto open = std::make_shared<PictureOpen>(std::move(source), type, 0);
    if (!g_bBatchMode)
        return startPictureOpen(open);
    // The batch conversion needs the document at once.
    StartStopwatch();
    open->decode();
    StopStopwatch();
    return showOpenedPicture(*open, {});
}

bool CDemoDoc::startPictureOpen(const std::shared_ptr<PictureOpen>& open) {
    showJobNotice(QString("Opening %1 ...").arg(open->source.name));
    opening_ = true;
    auto work = [open] { open->decode(); };
    auto done = [this, open](const std::string& error) { finishPictureOpen(open, error); };
    if (StartJob(work, done, {open->image.get()}))
        return true;
    opening_ = false;
    clearJobNotice();
    return false;
}

void CDemoDoc::finishPictureOpen(const std::shared_ptr<PictureOpen>& open,
                                 const std::string& error) {
    opening_ = false;
    clearJobNotice();
    // Escape stops the open until the picture is shown, here: a stop that came after the
    // worker's decode opens nothing either.
    if (open->image->GetEscape() > 0) {
        closeCancelledOpen(Caption());
        return;
    }
    const std::function<void()> next = open->next;  // this document may close
    // A picture that cannot be read leaves no window, whichever way it came: a file, a download
    // or the clipboard.
    if (!showOpenedPicture(*open, error)) {
        emit openFailed();
        OnCloseDocument();
    }
    if (next)
        next();
}

bool CDemoDoc::showOpenedPicture(PictureOpen& open, const std::string& error) {
    if (!error.empty() || !open.image->IsValid()) {
        showCannotOpen(open.source.name, error.empty() ? open.image->GetLastError() : error);
        return false;
    }
    SetImage(std::move(open.image));
    // A downloaded or pasted picture exists only here until it is saved.
    if (open.source.copy)
        MarkInNoFile();
    // One half of a raw scan opened by its own file ("vs.raw", "ir.txt") wrote a reload copy
    // as a pair does: it goes when the last document holding it closes.
    if (image->GetType() == KIT_FORMAT_NBX)
        holdReloadCopy();
    UpdateStatusBar();
    Refresh(HINT_NEW_IMAGE);
    if (open.frame > 0)
        return true;
    if (open.type == KIT_FORMAT_JPG)
        exifData = open.exif;
    emit opened();
    if (!image->GetNotice().empty())
        showMessage(messageParent(), QString::fromStdString(image->GetNotice()));
    const int count = image->GetNumFrames();
    if (count > 1) {
        const DialogAnswer answer = dialogs().message(
            messageParent(),
            MessageRequest{QString("File with %1 images. Read all?").arg(count), QString(),
                           MessageButtons::OkCancel, MessageIcon::Question});
        if (answer == DialogAnswer::Ok)
            openFurtherFrames(open.source, open.type, 1, count);
    }
    return true;
}

void CDemoDoc::openFurtherFrames(const PictureSource& source, int type, int frame, int count) {
    CDemoApp* app = theApp();
    CDocTemplate* docTemplate = app ? app->docTemplate() : nullptr;
    for (; docTemplate && frame < count; ++frame) {
        auto* doc = dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()));
        if (doc == nullptr)
            return;
        doc->SetTitle(QString("%1 (%2)").arg(source.framesName).arg(frame + 1));
        auto open = std::make_shared<PictureOpen>(source, type, frame);
        if (!g_bBatchMode) {
            // One helper at a time: the next frame opens when this one is done.
            open->next = [source, type, frame, count] {
                openFurtherFrames(source, type, frame + 1, count);
            };
            if (!doc->startPictureOpen(open))
                doc->OnCloseDocument();
            return;
        }
        open->decode();
        if (!doc->showOpenedPicture(*open, {}))
            doc->OnCloseDocument();
    }
}
