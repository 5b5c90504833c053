// Undo copies and zoom of the document.
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"

// Keeps at most kUndoLevels copies: when full, the oldest copy is dropped and each later one moves
// down a slot, so the new copy takes the last slot.
void CDemoDoc::SubmitUndo() {
    if (undoLevel > kUndoLevels - 1) {
        undoImages[0].reset();
        for (int i = 1; i < kUndoLevels; ++i) {
            undoImages[i - 1] = std::move(undoImages[i]);
            undoStates_[i - 1] = undoStates_[i];
        }
        undoImages[kUndoLevels - 1].reset();
        undoLevel = kUndoLevels - 1;
    }
    // A new snapshot discards every redo copy above the current level.
    for (int i = undoLevel; i < kUndoLevels; ++i)
        undoImages[i].reset();
    // With no valid image nothing is stored and undoLevel stays where it was.
    if (image && image->IsValid()) {
        auto copy = std::make_unique<KitImage>(0u);
        *copy = *image;
        undoImages[undoLevel] = std::move(copy);
        undoStates_[undoLevel] = currentState_;
        ++undoLevel;
    }
}

void CDemoDoc::Undo() {
    if (undoLevel <= 0)
        return;
    --undoLevel;
    // Swapping, not copying, leaves the current image in the slot, where Redo finds it.
    std::swap(image, undoImages[undoLevel]);
    std::swap(currentState_, undoStates_[undoLevel]);
    imageReplaced();
    Refresh(HINT_NEW_IMAGE);
    UpdateStatusBar();
}

void CDemoDoc::Redo() {
    // Redo needs a copy that an earlier Undo left at undoLevel.
    if (undoLevel >= kUndoLevels || !undoImages[undoLevel])
        return;
    std::swap(image, undoImages[undoLevel]);
    std::swap(currentState_, undoStates_[undoLevel]);
    ++undoLevel;
    imageReplaced();
    Refresh(HINT_NEW_IMAGE);
    UpdateStatusBar();
}

void CDemoDoc::TouchImage() {
    // Each change gets a new state number; the document counts as modified while it differs from
    // savedState_.
    currentState_ = ++stateCounter_;
    imageReplaced();
}

void CDemoDoc::MarkSaved() {
    savedState_ = currentState_;
    updateModified();
}

void CDemoDoc::MarkInNoFile() {
    savedState_ = kNoSavedState;
    updateModified();
}

void CDemoDoc::imageReplaced() {
    ++imageRevision_;
    updateModified();
    emit imageChanged();
}

void CDemoDoc::updateModified() {
    // Raw-scan documents are never marked modified.
    SetModifiedFlag(isRawScan == 0 && currentState_ != savedState_);
}

void CDemoDoc::applyZoom(float newZoom, const char* format) {
    zoom = newZoom;
    if (CDemoApp* app = theApp())
        if (CMainFrame* frame = app->mainFrame())
            frame->setPaneText(2, QString::asprintf(format, double(zoom) * 100.0));
    // The linked half of a raw scan takes the same zoom, so both halves show alike.
    if (isRawScan && linkedDoc) {
        linkedDoc->zoom = zoom;
        linkedDoc->Refresh(HINT_NEW_IMAGE);
    }
    Refresh(HINT_NEW_IMAGE);
}

void CDemoDoc::ZoomIn() {
    if (zoom >= 16)
        return;
    // Steps 0.5, 0.75, 1, 1.5, 2, and doubles elsewhere: 2 goes to 4, then 8, then 16, where it
    // stops.
    float next = zoom == 0.5f    ? 0.75f
                 : zoom == 0.75f ? 1.0f
                 : zoom == 1.0f  ? 1.5f
                 : zoom == 1.5f  ? 2.0f
                                 : zoom * 2;
    applyZoom(next, "%4.0f %%");
}

void CDemoDoc::ZoomOut() {
    if (zoom <= 0.0625f)
        return;
    // Mirrors ZoomIn down to 0.0625; the format keeps one decimal for values such as 12.5 %.
    float next = zoom == 2.0f    ? 1.5f
                 : zoom == 1.5f  ? 1.0f
                 : zoom == 1.0f  ? 0.75f
                 : zoom == 0.75f ? 0.5f
                                 : zoom / 2;
    applyZoom(next, "%4.1f %%");
}

void CDemoDoc::NormalViewing() {
    applyZoom(1.0f, "%4.0f %%");
}
