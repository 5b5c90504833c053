/*
 * Gives each view an MDI subwindow whose close button removes only that view, or, for a document's
 * last view, asks to save and then closes the whole document. destroyFrame is the one teardown
 * path: it detaches the view, leaves the MDI area and defers deletion.
 */
#include "demo/ui/framework/CChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QStyle>

#include "demo/ui/framework/CDocument.h"
#include "demo/ui/framework/CView.h"

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent) {
    // Small pictures still get a window whose caption and three buttons can be read.
    const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int caption = fontMetrics().horizontalAdvance(QString(12, QLatin1Char('x')));
    setMinimumSize(caption + 4 * bar, 3 * bar);
}

void CChildFrame::setView(CView* view) {
    view_ = view;
    view->setParentFrame(this);
    setWidget(view->widget());
}

void CChildFrame::destroyFrame() {
    if (view_ && view_->GetDocument())
        view_->GetDocument()->RemoveView(view_);
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    deleteLater();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // Qt never closes the frame itself; it goes only through destroyFrame, either here or from the
    // document's OnCloseDocument.
    event->ignore();
    CDocument* document = view_ ? view_->GetDocument() : nullptr;
    if (document == nullptr || document->views().size() > 1) {
        destroyFrame();
        return;
    }
    // Cancel in the save question leaves the document, view and frame as they were.
    if (!document->SaveModified())
        return;
    document->OnCloseDocument();
}
