// Undo, Redo, Copy, Duplicate, transparency, Save As and Close of a document.
#include <QClipboard>
#include <QGuiApplication>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/DialogSeam.h"
#include "demo/ui/document/DocumentCommandSets.h"
#include "demo/ui/framework/KitQImage.h"

namespace {

// Opens an empty document from the same template (empty path) and gives it a new KitImage built
// from the source image. It does nothing without a template or an image, or when the template's
// document is not a CDemoDoc.
void duplicate(CDemoDoc& doc) {
    CDocTemplate* docTemplate = doc.GetDocTemplate();
    if (docTemplate == nullptr || !doc.HasImage())
        return;
    auto* copy = dynamic_cast<CDemoDoc*>(docTemplate->OpenDocumentFile(QString()));
    if (copy == nullptr)
        return;
    auto image = std::make_unique<KitImage>(*doc.image, true, true, true);
    copy->SetImage(std::move(image));
    CDemoApp* app = theApp();
    // The number is taken from the application's counter, which then advances: a counter of 3
    // gives "Copy 3 of vs.tif" and leaves 4. With no application every copy is numbered 1.
    int number = app ? app->m_nextImageNumber++ : 1;
    copy->SetTitle(QString("Copy %1 of %2").arg(number).arg(doc.GetTitle()));
    copy->Refresh(HINT_NEW_IMAGE);
    copy->UpdateStatusBar();
}

void copyToClipboard(CDemoDoc& doc) {
    // Enabled whenever there is an image, but a worker may be changing it.
    if (doc.RefuseWhileBusy())
        return;
    // A null QImage (no image, or a conversion that gave nothing) and a missing clipboard both end
    // in the same error message.
    QImage picture = doc.HasImage() ? kitToQImage(*doc.image) : QImage();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (picture.isNull() || clipboard == nullptr) {
        showError(theApp() ? theApp()->mainWindow() : nullptr, "Unable to set Clipboard data");
        return;
    }
    clipboard->setImage(picture);
}

// This relies on its update handler having enabled it only when the document is idle and its image
// has a transparent index; it checks neither itself. SubmitUndo comes before the change, so Undo
// brings the index back.
void removeTransparency(CDemoDoc& doc) {
    doc.SubmitUndo();
    doc.image->SetTransIndex(-1);
    doc.TouchImage();
    doc.Refresh(HINT_REDRAW);
}

}  // namespace

// Each map.on takes a command id, its action and, optionally, an update handler that enables,
// checks or retitles the item. The lambdas hold the raw document pointer, so they must not outlive
// the document that owns this map.
void addEditCommands(CDemoDoc& doc) {
    CommandMap& map = doc.commands();
    CDemoDoc* d = &doc;
    // The shared update rule: enabled only when no worker is busy and there is an image.
    auto imageIdle = [d](CmdUI& ui) { ui.Enable(!d->IsBusy() && d->HasImage()); };

    map.on(
        ID_EDIT_UNDO, [d] { d->Undo(); },
        [d](CmdUI& ui) {
            ui.Enable(!d->IsBusy() && d->HasImage() && d->undoLevel > 0);
            // The label shows the undo depth: undoLevel 3 gives "Undo (3)\tCtrl+Z". At zero it
            // falls back to the plain "&Undo" text.
            ui.SetText(d->undoLevel > 0 ? QString("Undo (%1)\tCtrl+Z").arg(d->undoLevel)
                                        : QString("&Undo\tCtrl+Z"));
        });
    map.on(
        ID_EDIT_REDO, [d] { d->Redo(); },
        [d](CmdUI& ui) { ui.Enable(!d->IsBusy() && d->HasImage() && d->HasRedo()); });
    map.on(
        ID_EDIT_COPY, [d] { copyToClipboard(*d); }, [d](CmdUI& ui) { ui.Enable(d->HasImage()); });
    map.on(
        ID_WINDOW_DUPLICATE, [d] { duplicate(*d); }, imageIdle);
    map.on(
        ID_IMAGE_SETTRANSPARENCY, [d] { d->pickingTransparency = 1; }, imageIdle);
    map.on(
        ID_IMAGE_REMOVETRANSPARENCY, [d] { removeTransparency(*d); },
        [d](CmdUI& ui) {
            ui.Enable(!d->IsBusy() && d->HasImage() && d->image->GetTransIndex() >= 0);
        });
    map.on(
        ID_FILE_SAVE_AS, [d] { d->DoSave(QString(), true); }, imageIdle);
    // Save writes the document's own file in its own format (Save As when it has none); raw
    // scans are saved with Save 48-bits Tiff.
    map.on(
        ID_FILE_SAVE,
        [d] {
            // The action checks raw scans, the image and the busy state itself rather than relying
            // on the item's enabled state.
            if (!d->isRawScan && d->HasImage() && !d->RefuseWhileBusy())
                d->DoSave(d->GetPathName(), true);
        },
        [d](CmdUI& ui) { ui.Enable(!d->IsBusy() && d->HasImage() && !d->isRawScan); });
    map.on(ID_FILE_CLOSE, [d] {
        // The document is closed only when SaveModified returns true.
        if (d->SaveModified())
            d->OnCloseDocument();
    });
}
