#include "demo/ui/rawscan/NbxPair.h"

#include <QObject>
#include <memory>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/rawscan/DlgNBXDefaults.h"
#include "demo/ui/rawscan/DlgNBXScratchDust.h"
#include "platform/kit/KitImage.h"

namespace {

// Lives as a child of the visible document, so the dialogs go when the document closes; it
// also keeps what the pair has been through.
class NbxDocDialogs : public QObject {
  public:
    explicit NbxDocDialogs(CDemoDoc& doc) : QObject(&doc) {
        setObjectName("nbxDialogs");
        defaults = std::make_unique<DlgNBXDefaults>(nbxSettingsFolder());
        scratchDust = std::make_unique<DlgNBXScratchDust>(nbxSettingsFolder());
    }
    std::unique_ptr<DlgNBXDefaults> defaults;
    std::unique_ptr<DlgNBXScratchDust> scratchDust;
    bool aligned = false;
};

NbxDocDialogs& dialogsOf(CDemoDoc& visible) {
    auto* found = visible.findChild<NbxDocDialogs*>("nbxDialogs", Qt::FindDirectChildrenOnly);
    return found ? *found : *new NbxDocDialogs(visible);
}

}  // namespace

KitImage* NbxPair::visibleImage() const {
    return visible && visible->HasImage() ? visible->image.get() : nullptr;
}

KitImage* NbxPair::infraredImage() const {
    return infrared && infrared->HasImage() ? infrared->image.get() : nullptr;
}

NbxPair nbxPairOf(CDemoDoc& doc) {
    if (doc.rawScanRole == 2)
        return NbxPair{doc.linkedDoc, &doc};
    return NbxPair{&doc, doc.linkedDoc};
}

DlgNBXDefaults& nbxDefaultsDialog(CDemoDoc& visible) {
    return *dialogsOf(visible).defaults;
}

DlgNBXScratchDust& nbxScratchDustDialog(CDemoDoc& visible) {
    return *dialogsOf(visible).scratchDust;
}

bool nbxAligned(const NbxPair& pair) {
    return pair.visible && dialogsOf(*pair.visible).aligned;
}

void nbxMarkAligned(const NbxPair& pair) {
    if (pair.visible)
        dialogsOf(*pair.visible).aligned = true;
}

std::filesystem::path nbxSettingsFolder() {
    if (CDemoApp* app = theApp(); app && !app->startFolder.empty())
        return app->startFolder;
    std::error_code ec;
    return std::filesystem::current_path(ec);
}

bool nbxRefuseOutsideARawScan(CDemoDoc& doc) {
    if (doc.isRawScan)
        return !doc.HasImage();  // a scan still opening: nothing to run on yet
    if (!doc.HasImage() || g_bBatchMode)
        return true;
    // A copy of a scan's window (Window > Duplicate, no file of its own) or a half opened by its
    // own file holds the scan's picture without the other half, which the commands work with.
    if (doc.image->GetType() != KIT_FORMAT_NBX)
        nbxShowStatus("not a raw scan: open a scan's .nbx file", &doc);
    else if (doc.GetPathName().isEmpty())
        nbxShowStatus("a copy has no other half: run it in the scan's own windows", &doc);
    else
        nbxShowStatus("one half opened alone: open the scan's .nbx file for both", &doc);
    return true;
}

void nbxForgetUndo(const NbxPair& pair) {
    for (CDemoDoc* doc : {pair.visible, pair.infrared}) {
        if (doc == nullptr)
            continue;
        for (auto& snapshot : doc->undoImages)
            snapshot.reset();
        doc->undoLevel = 0;
    }
}

void nbxRefreshPair(const NbxPair& pair) {
    for (CDemoDoc* doc : {pair.visible, pair.infrared}) {
        if (doc == nullptr)
            continue;
        doc->TouchImage();
        doc->UpdateStatusBar();
        doc->Refresh(HINT_NEW_IMAGE);
    }
}

QWidget* nbxMessageParent() {
    return theApp() ? theApp()->mainWindow() : nullptr;
}

void nbxShowError(const QString& text) {
    showError(nbxMessageParent(), text);
}

void nbxShowStatus(const QString& text, CDemoDoc* doc) {
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setDocumentStatus(text, doc);
}
