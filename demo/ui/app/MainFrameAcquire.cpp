// The main window's ways of getting pictures besides files: SANE scanners and cameras, a
// copy of a window on the screen, and the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QScreen>
#include <QWindow>
#include <optional>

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

// A picture that another program copied comes as the bytes of a file format, which the kit's
// decode helper reads as it reads a file from outside. The formats demo names, the lossless
// ones first.
struct ClipboardFormat {
    const char* mimeType;
    int type;
};
constexpr ClipboardFormat kClipboardFormats[] = {
    {"image/png", KIT_FORMAT_PNG}, {"image/bmp", KIT_FORMAT_BMP},  {"image/x-bmp", KIT_FORMAT_BMP},
    {"image/tiff", KIT_FORMAT_TIF}, {"image/gif", KIT_FORMAT_GIF}, {"image/jpeg", KIT_FORMAT_JPG}};

// The clipboard's picture as bytes: the format they are read in, and the kit's format for them.
struct ClipboardPicture {
    QString mimeType;
    int type;  // KIT_FORMAT_UNKNOWN: the kit tells the format by the content
};

// The kit's format for a picture format of the clipboard, by the file name suffixes of that
// type (image/x-png, image/x-portable-pixmap, ...); KIT_FORMAT_UNKNOWN when it names none.
int kitFormatOfMimeType(const QString& mimeType) {
    const QMimeDatabase types;
    for (const QString& suffix : types.mimeTypeForName(mimeType).suffixes()) {
        const int type = CDemoDoc::TypeFromExtension(suffix.toLower().toStdString());
        if (type != KIT_FORMAT_UNKNOWN && type != KIT_FORMAT_NBX)
            return type;
    }
    return KIT_FORMAT_UNKNOWN;
}

// The format the clipboard's picture is taken in when it holds one as bytes: the first of the
// formats above that it offers; else the first other picture format that the kit knows by its
// name; else the first other picture format, for the kit to tell by the content. Only the
// formats actually offered count: the platform also says yes to formats it would convert the
// picture to, by decoding it in this process.
std::optional<ClipboardPicture> clipboardPicture() {
    const QMimeData* data = clipboardData();
    if (data == nullptr)
        return std::nullopt;
    const QStringList offered = data->formats();
    for (const ClipboardFormat& format : kClipboardFormats)
        if (offered.contains(format.mimeType))
            return ClipboardPicture{format.mimeType, format.type};
    std::optional<ClipboardPicture> byContent;
    for (const QString& name : offered) {
        if (!name.startsWith("image/"))
            continue;
        if (const int type = kitFormatOfMimeType(name); type != KIT_FORMAT_UNKNOWN)
            return ClipboardPicture{name, type};
        if (!byContent)
            byContent = ClipboardPicture{name, KIT_FORMAT_UNKNOWN};
    }
    return byContent;
}

// A picture that this program put on the clipboard (demo's own Copy), held there as an image in
// memory. Another program's clipboard is one of the platform's subclasses of QMimeData, filled
// on request: asked for an image, it would decode that program's bytes on this thread.
bool clipboardHoldsOwnPicture() {
    const QMimeData* data = clipboardData();
    return data != nullptr && data->metaObject() == &QMimeData::staticMetaObject &&
           data->hasImage();
}

bool clipboardHoldsImage() {
    return clipboardPicture().has_value() || clipboardHoldsOwnPicture();
}

// A new document of the template holding `image`, titled with the image counter.
CDocument* newPictureDocument(CDemoApp& app, std::unique_ptr<KitImage> image,
                              const QString& titleFormat) {
    CDocTemplate* docTemplate = app.docTemplate();
    auto* doc =
        docTemplate ? dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString())) : nullptr;
    if (doc == nullptr)
        return nullptr;
    if (image) {
        doc->SetImage(std::move(image));
        // The picture exists only here until it is saved.
        doc->MarkInNoFile();
    }
    doc->SetTitle(CDemoDoc::NextImageTitle(titleFormat));
    doc->Refresh(HINT_NEW_IMAGE);
    doc->UpdateStatusBar();
    return doc;
}

}  // namespace

void CMainFrame::addAcquireCommands() {
    acquisition_ = std::make_unique<ImageAcquisition>(
        this, [this](AcquiredFrame&& picture) { AcceptAcquiredImage(kitImageOf(picture)); });
    acquisition_->say = [this](const QString& words) { setDocumentStatus(words, nullptr); };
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
    if (const std::optional<ClipboardPicture> picture = clipboardPicture()) {
        const QByteArray bytes = clipboardData()->data(picture->mimeType);
        auto* doc = static_cast<CDemoDoc*>(newPictureDocument(app_, nullptr, "Clipboard Image %1"));
        if (doc == nullptr)
            return;
        // A format the kit does not know by name is named in what is said about the picture:
        // a refusal then tells which format it could not read.
        const QString name = picture->type == KIT_FORMAT_UNKNOWN
                                 ? QString("%1 (%2)").arg(doc->GetTitle(), picture->mimeType)
                                 : doc->GetTitle();
        std::string error;
        auto copy = PictureCopy::write(bytes.constData(), size_t(bytes.size()), error);
        if (!copy) {
            showError(this, QString("Cannot open %1: %2").arg(name, QString::fromStdString(error)));
            doc->OnCloseDocument();
            return;
        }
        doc->OpenPicture({copy->path(), name, doc->GetTitle(), copy}, picture->type);
        return;
    }
    // demo's own Copy: a picture already in memory.
    std::unique_ptr<KitImage> image;
    if (clipboardHoldsOwnPicture()) {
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
