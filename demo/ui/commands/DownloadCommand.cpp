// "Download from URL ...": the picture at an http or https address as new documents.
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/acquire/DlgDownloadFromUrl.h"
#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"

namespace {

CDemoDoc* newDocument(CDemoApp& app) {
    CDocTemplate* docTemplate = app.docTemplate();
    return docTemplate ? dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()))
                       : nullptr;
}

}  // namespace

void CDemoApp::OnImageDownloadFromUrl() {
    DlgDownloadFromUrl dialog(mainWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.m_size <= 0)
        return;
    KitMemFile file(std::move(dialog.m_data));
    CDemoDoc* doc = newDocument(*this);
    if (doc == nullptr)
        return;
    const std::string url = dialog.m_url.toStdString();
    const size_t dot = url.rfind('.');
    if (dot == std::string::npos)
        return;  // no extension: the document stays without image
    std::string extension = url.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const uint32_t type = uint32_t(CDemoDoc::TypeFromExtension(extension));
    auto image = std::make_unique<KitImage>();
    image->Decode(&file, type);
    const QString error =
        image->IsValid() ? QString() : QString::fromStdString(image->GetLastError());
    const int frames = image->GetNumFrames();
    const QString notice = QString::fromStdString(image->GetNotice());
    doc->SetImage(std::move(image));
    doc->SetTitle(dialog.m_url);
    doc->Refresh(HINT_REDRAW);
    doc->UpdateStatusBar();
    if (!error.isEmpty()) {
        showError(mainWindow(), error);
        return;
    }
    if (!notice.isEmpty())
        showMessage(mainWindow(), notice);
    if (frames <= 1)
        return;
    const DialogAnswer answer = dialogs().message(
        mainWindow(), MessageRequest{QString::asprintf("File with %d images. Read all?", frames),
                                     QString(), MessageButtons::OkCancel, MessageIcon::None});
    if (answer != DialogAnswer::Ok)
        return;
    const size_t slash = url.rfind('\\');
    const QString name =
        QString::fromStdString(slash == std::string::npos ? url : url.substr(slash + 1));
    for (int i = 1; i < frames; ++i) {
        CDemoDoc* further = newDocument(*this);
        if (further == nullptr)
            continue;
        auto page = std::make_unique<KitImage>();
        page->SetFrame(i);
        file.Seek(0, SEEK_SET);
        page->Decode(&file, type);
        further->SetImage(std::move(page));
        further->SetTitle(QString("%1 (%2)").arg(name).arg(i + 1));
        further->Refresh(HINT_NEW_IMAGE);
    }
}
