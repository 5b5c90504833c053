// "Download from URL ...": the picture at an http or https address as new documents. The bytes
// received are read by the kit's decode helper, as a file from outside is; a picture that cannot
// be read leaves no window, as a refused file does.
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/PictureSource.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/acquire/DlgDownloadFromUrl.h"

void CDemoApp::OnImageDownloadFromUrl() {
    DlgDownloadFromUrl dialog(mainWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.m_size <= 0)
        return;
    CDocTemplate* docTemplate = this->docTemplate();
    auto* doc = docTemplate ? dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()))
                            : nullptr;
    if (doc == nullptr)
        return;
    const std::string url = dialog.m_url.toStdString();
    const size_t dot = url.rfind('.');
    if (dot == std::string::npos)
        return;  // no extension: the document stays without image
    std::string extension = url.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const int type = CDemoDoc::TypeFromExtension(extension);
    doc->SetTitle(dialog.m_url);
    std::string error;
    auto copy = PictureCopy::write(dialog.m_data.data(), dialog.m_data.size(), error);
    if (!copy) {
        showError(mainWindow(), QString("Cannot open %1: %2")
                                    .arg(dialog.m_url, QString::fromStdString(error)));
        doc->OnCloseDocument();
        return;
    }
    // The further frames are titled with the part of the address after its last backslash.
    const size_t slash = url.rfind('\\');
    const QString framesName =
        QString::fromStdString(slash == std::string::npos ? url : url.substr(slash + 1));
    doc->OpenPicture({copy->path(), dialog.m_url, framesName, copy}, type);
}
