// The main window's ways of getting pictures besides files: SANE scanners and cameras, a
// copy of a window on the screen, and the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QWindow>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/PictureSource.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/acquire/CaptureClip.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/acquire/DlgCapture.h"
#include "demo/ui/acquire/ImageAcquisition.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/framework/KitQImage.h"
#include "platform/ui/DialogSeam.h"

namespace {

// The picture of a scanner as the kit's image: 8-bit grey or 24-bit colour.
std::unique_ptr<KitImage> kitImageOf(const AcquiredFrame& picture) {
    auto image = std::make_unique<KitImage>();
    if (picture.channels == 1) {
        image->CreateFromArray(picture.pixels.data(), uint32_t(picture.width),
                               uint32_t(picture.height), 8, uint32_t(picture.width), true);
        image->SetGrayPalette();
        return image;
    }
    std::vector<uint8_t> bgr(picture.pixels.size());
    for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
        bgr[i] = picture.pixels[i + 2];
        bgr[i + 1] = picture.pixels[i + 1];
        bgr[i + 2] = picture.pixels[i];
    }
    image->CreateFromArray(bgr.data(), uint32_t(picture.width), uint32_t(picture.height), 24,
                           uint32_t(picture.width) * 3, true);
    return image;
}

const QMimeData* clipboardData() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

// Files of this machine that a file manager copied.
QList<QUrl> clipboardFiles() {
    QList<QUrl> files;
    if (const QMimeData* data = clipboardData(); data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url;
    return files;
}

// A picture that another program copied comes as the bytes of a file format; the formats the
// kit reads, the lossless ones first.
struct ClipboardFormat {
    const char* mimeType;
    int type;
};
constexpr ClipboardFormat kClipboardFormats[] = {
    {"image/png", KIT_FORMAT_PNG}, {"image/bmp", KIT_FORMAT_BMP},  {"image/x-bmp", KIT_FORMAT_BMP},
    {"image/tiff", KIT_FORMAT_TIF}, {"image/gif", KIT_FORMAT_GIF}, {"image/jpeg", KIT_FORMAT_JPG}};

// The first of those formats the clipboard holds, or null.
const ClipboardFormat* clipboardFileFormat() {
    if (const QMimeData* data = clipboardData())
        for (const ClipboardFormat& format : kClipboardFormats)
            if (data->hasFormat(format.mimeType))
                return &format;
    return nullptr;
}

bool clipboardHoldsImage() {
    const QMimeData* data = clipboardData();
    return data != nullptr && (data->hasImage() || clipboardFileFormat() != nullptr);
}

// A new document of the template holding `image`, titled with the image counter.
CDocument* newPictureDocument(CDemoApp& app, std::unique_ptr<KitImage> image,
                              const QString& titleFormat) {
    CDocTemplate* docTemplate = app.docTemplate();
    auto* doc =
        docTemplate ? dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString())) : nullptr;
    if (doc == nullptr)
        return nullptr;
    if (image)
        doc->SetImage(std::move(image));
    doc->SetTitle(CDemoDoc::NextImageTitle(titleFormat));
    doc->Refresh(HINT_NEW_IMAGE);
    doc->UpdateStatusBar();
    return doc;
}

}  // namespace

void CMainFrame::addAcquireCommands() {
    acquisition_ = std::make_unique<ImageAcquisition>(
        this, [this](AcquiredFrame&& picture) { AcceptAcquiredImage(kitImageOf(picture)); });
    CommandMap& map = commands();
    map.on(ID_IMAGE_SELECT_SOURCE, [this] { OnFileSelectSource(); });
    map.on(ID_IMAGE_ACQUIRE, [this] { OnFileAcquire(); });
    map.on(ID_IMAGE_CAPTURE, [this] { OnFileCapture(); });
    map.on(
        ID_EDIT_PASTE, [this] { OnEditPaste(); }, [this](CmdUI& ui) { OnUpdateEditPaste(ui); });
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { updateCommands(); });
}

CDocument* CMainFrame::AcceptAcquiredImage(std::unique_ptr<KitImage> image) {
    return newPictureDocument(app_, std::move(image), "Acquired Image %1");
}

void CMainFrame::OnFileSelectSource() {
    acquisition_->OnFileSelectSource();
}

void CMainFrame::OnFileAcquire() {
    acquisition_->OnFileAcquire();
}

void CMainFrame::OnUpdateEditPaste(CmdUI& ui) {
    ui.Enable(clipboardHoldsImage() || !clipboardFiles().isEmpty());
}

void CMainFrame::OnEditPaste() {
    // Copied files open as dropped ones do.
    if (const QList<QUrl> files = clipboardFiles(); !files.isEmpty()) {
        openDroppedFiles(files);
        return;
    }
    // Another program's picture is read by the kit's decode helper, as a downloaded one is.
    if (const ClipboardFormat* format = clipboardFileFormat()) {
        const QByteArray bytes = clipboardData()->data(format->mimeType);
        auto* doc = static_cast<CDemoDoc*>(newPictureDocument(app_, nullptr, "Clipboard Image %1"));
        if (doc == nullptr)
            return;
        std::string error;
        auto copy = PictureCopy::write(bytes.constData(), size_t(bytes.size()), error);
        if (!copy) {
            showError(this, QString("Cannot open %1: %2")
                                .arg(doc->GetTitle(), QString::fromStdString(error)));
            return;
        }
        doc->OpenPicture({copy->path(), doc->GetTitle(), doc->GetTitle(), copy}, format->type);
        return;
    }
    // demo's own Copy: a picture already in memory.
    std::unique_ptr<KitImage> image;
    if (const QMimeData* data = clipboardData(); data && data->hasImage()) {
        image = std::make_unique<KitImage>();
        if (!qImageToKit(QGuiApplication::clipboard()->image(), *image))
            image.reset();
    }
    newPictureDocument(app_, std::move(image), "Clipboard Image %1");
}

void CMainFrame::OnFileCapture() {
    DlgCapture dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QWidget* window = dialog.chosenWindow();
    if (!dialog.desktopChosen() && window == nullptr)
        return;  // the window went away while the dialog was open
    QScreen* screen =
        window != nullptr && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // The window's rectangle on its own screen, which need not start at (0, 0).
    const QRect screenRect = screen->geometry();
    const QRect rect = (window != nullptr ? window->frameGeometry() : screenRect)
                           .translated(-screenRect.topLeft());
    const std::optional<CaptureArea> area =
        clipCaptureRect(rect.left(), rect.top(), rect.left() + rect.width(),
                        rect.top() + rect.height(), screenRect.width(), screenRect.height());
    if (!area)
        return;
    QPixmap copy;
    if (window != nullptr) {
        // On top while it is copied; the main window comes back to the top afterwards.
        window->raise();
        QApplication::processEvents();
        const QPoint client = window->geometry().topLeft() - window->frameGeometry().topLeft();
        copy = screen->grabWindow(window->winId(), area->sourceX - client.x(),
                                  area->sourceY - client.y(), area->width, area->height);
        raise();
    } else {
        copy = screen->grabWindow(0, area->left, area->top, area->width, area->height);
    }
    auto image = std::make_unique<KitImage>();
    if (copy.isNull() || !qImageToKit(copy.toImage(), *image))
        image.reset();
    newPictureDocument(app_, std::move(image), "Captured Image %1");
}
