/*
 * An MDI subwindow holding one view. Closing the last view of a document goes through the
 * document's save prompt and close, while any other close only removes this frame.
 */
#include "CChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "CDocument.h"
#include "CView.h"

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {}

void CChildFrame::setView(CView* view) {
    view_ = view;
    view->setParentFrame(this);
    setWidget(view->widget());
}

// Unregisters the view from its document and takes the frame out of the MDI area. Deletion is
// deferred because this runs inside the frame's own event handling.
void CChildFrame::destroyFrame() {
    if (view_ && view_->GetDocument())
        view_->GetDocument()->RemoveView(view_);
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    deleteLater();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // The close event is always ignored. The frame is either destroyed here or through the
    // document's close.
    event->ignore();
    CDocument* document = view_ ? view_->GetDocument() : nullptr;
    if (document == nullptr || document->views().size() > 1) {
        destroyFrame();
        return;
    }
    // If the user cancels the save prompt, the frame stays open.
    if (!document->SaveModified())
        return;
    document->OnCloseDocument();
}
