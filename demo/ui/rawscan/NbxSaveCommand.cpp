// "Save 48-bits Tiff...": save the TIFF files, delete the scan after confirmation, open the next
// scan (or say in the status bar that there is none), close this one, as the options say. Nothing
// after a failed save: the restored picture exists only in the documents.
#include <QStringList>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/rawscan/DlgNBXSaveTiff.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/rawscan/NbxPair.h"
#include "demo/rawscan/RawScanError.h"
#include "demo/rawscan/RawScanLoad.h"
#include "demo/rawscan/RawScanSave.h"
#include "demo/rawscan/ScanFolder.h"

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
    if (nbxRefuseOutsideARawScan(*this) || RefuseWhileBusy())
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
    // The files are written on the worker, one after the other; Escape or closing the scan
    // stops before the next one. Deleting, opening the next scan and closing follow here.
    auto report = std::make_shared<NbxSaveReport>();
    auto work = [options, visible, infrared, report] {
        const RawScanState* irState = infrared ? &infrared->GetRawScan() : nullptr;
        for (const int part : {int(kNbxSaveImage), int(kNbxSaveIrImage)}) {
            if (visible->GetEscape() > 0)
                throw RawScanError(kNbxCancelled);
            const NbxSaveReport one = saveRawScanTiffs(options & part, visible->GetRawScan(),
                                                       irState, systemRawScanClock());
            report->ok = report->ok && one.ok;
            report->written.insert(report->written.end(), one.written.begin(),
                                   one.written.end());
            report->messages.insert(report->messages.end(), one.messages.begin(),
                                    one.messages.end());
            visible->SetProgress(part == kNbxSaveImage ? 50 : 100);
        }
        if (options & kNbxLoadNext) {
            report->nextScan = nextRawScanDescriptor(rawScanFolder(visible->GetRawScan()));
            report->noNextScan = nextScanProblem(report->nextScan);
        }
    };
    auto done = [this, options, report](const std::string& error) {
        if (!error.empty()) {
            if (error != kNbxCancelled)
                nbxShowError(QString::fromStdString(error));
            nbxShowStatus(error == kNbxCancelled ? "Cancelled" : "", this);
            return;
        }
        nbxShowStatus(QString(), this);
        finishNbxSave(options, *report);
    };
    nbxShowStatus("Saving 48-bits Tiff...", this);
    StartJob(work, done, {visible});
}

void CDemoDoc::finishNbxSave(int options, const NbxSaveReport& report) {
    if (!report.ok) {
        nbxShowError(joined(report.messages));
        return;
    }
    const NbxPair pair = nbxPairOf(*this);
    KitImage* visible = pair.visibleImage();
    if (visible == nullptr)
        return;
    const std::filesystem::path folder = rawScanFolder(visible->GetRawScan());
    if (options & kNbxDeleteFiles)
        deleteScanAfterConfirmation(folder);
    // At the end of a roll nothing opens: the status bar says so once this scan is closed.
    const bool openNext = (options & kNbxLoadNext) && report.noNextScan.empty();
    if (openNext)
        if (CDemoApp* app = theApp())
            app->OpenDocumentFile(QString::fromStdString(report.nextScan.string()));
    const bool close = (options & kNbxCloseCurrent) != 0;
    if (close)
        OnCloseDocument();  // closes the pair; this object is gone
    if ((options & kNbxLoadNext) && !openNext)
        nbxShowStatus(QString::fromStdString(report.noNextScan), close ? nullptr : this);
}
