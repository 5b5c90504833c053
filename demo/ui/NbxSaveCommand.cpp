// "Save 48-bits Tiff...": save the TIFF files, delete the scan after confirmation, open the next
// scan, close this one, as the options say. Nothing after a failed save: the restored picture
// exists only in the documents.
#include <QStringList>

#include "CDemoApp.h"
#include "CDemoDoc.h"
#include "DialogSeam.h"
#include "DlgNBXSaveTiff.h"
#include "KitImage.h"
#include "NbxPair.h"
#include "RawScanLoad.h"
#include "RawScanSave.h"
#include "ScanFolder.h"

namespace {

QString joined(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    return texts.join('\n');
}

// Asks before deleting; false only when a confirmed deletion failed.
void deleteScanAfterConfirmation(const std::filesystem::path& folder) {
    const DialogAnswer answer = dialogs().message(
        nbxMessageParent(),
        MessageRequest{QString("Delete all from \n %1 \n ?").arg(QString::fromStdString(folder)),
                       QString(), MessageButtons::YesNo, MessageIcon::Error});
    if (answer != DialogAnswer::Yes)
        return;
    const ScanDeletion deletion = deleteRawScan(folder);
    if (deletion.code != 0)
        nbxShowError(QString::fromStdString(deletion.report));
}

}  // namespace

void CDemoDoc::OnNbxSave48BitsTiff() {
    if (!isRawScan || !HasImage() || RefuseWhileBusy())
        return;
    DlgNBXSaveTiff dialog(nbxMessageParent());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int options = DlgNBXSaveTiff::options();
    commandParams[0] = options;
    const NbxPair pair = nbxPairOf(*this);
    KitImage* visible = pair.visibleImage();
    KitImage* infrared = pair.infraredImage();
    if (visible == nullptr)
        return;
    const NbxSaveReport report =
        saveRawScanTiffs(options & ~kNbxDeleteFiles, visible->GetRawScan(),
                         infrared ? &infrared->GetRawScan() : nullptr, systemRawScanClock());
    if (!report.ok) {
        nbxShowError(joined(report.messages));
        return;
    }
    const std::filesystem::path folder = rawScanFolder(visible->GetRawScan());
    if (options & kNbxDeleteFiles)
        deleteScanAfterConfirmation(folder);
    if (options & kNbxLoadNext)
        if (CDemoApp* app = theApp())
            app->OpenDocumentFile(QString::fromStdString(report.nextScan.string()));
    if (options & kNbxCloseCurrent)
        OnCloseDocument();  // closes the pair; this object is gone
}
