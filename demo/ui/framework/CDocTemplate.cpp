#include "demo/ui/framework/CDocTemplate.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CDocument.h"
#include "demo/ui/framework/CView.h"

CDocTemplate::CDocTemplate(DocumentFactory makeDocument, ViewFactory makeView)
    : makeDocument_(std::move(makeDocument)), makeView_(std::move(makeView)) {}

CDocTemplate::~CDocTemplate() {
    CloseAllDocuments();
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
    CDocument* document = makeDocument_();
    if (document == nullptr)
        return nullptr;
    document->setDocTemplate(this);
    documents_.push_back(document);
    CChildFrame* frame = CreateNewFrame(document);
    if (path.isEmpty()) {
        document->SetTitle(QString("Demo%1").arg(++untitledCount_));
        if (!document->OnNewDocument()) {
            document->OnCloseDocument();
            return nullptr;
        }
    } else {
        if (!document->OnOpenDocument(path)) {
            document->OnCloseDocument();
            return nullptr;
        }
        document->SetPathName(path);
    }
    if (observer_)
        observer_();
    InitialUpdateFrame(frame, makeVisible);
    return document;
}

CChildFrame* CDocTemplate::CreateNewFrame(CDocument* document) {
    auto* frame = new CChildFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    CView* view = makeView_();
    frame->setView(view);
    document->AddView(view);
    if (!document->GetTitle().isEmpty())
        setFrameTitle(frame, document->GetTitle());
    if (area_) {
        // Each new window a caption lower and further right than the last, as in a cascade.
        // (Closed windows have left the area already.)
        const int count = int(area_->subWindowList().size());
        area_->addSubWindow(frame);
        const int step = 24 * (count % 10);
        frame->move(step, step);
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CChildFrame* frame, bool makeVisible) {
    if (CView* view = frame->view()) {
        if (CDocument* document = view->GetDocument())
            setFrameTitle(frame, document->GetTitle());
        view->OnInitialUpdate();
    }
    if (makeVisible) {
        frame->show();
        if (area_)
            area_->setActiveSubWindow(frame);
    }
}

void CDocTemplate::CloseAllDocuments() {
    // Closing one member of a raw-scan pair closes the other: look each one up again.
    while (!documents_.empty())
        documents_.front()->OnCloseDocument();
}

bool CDocTemplate::contains(const CDocument* document) const {
    return std::find(documents_.begin(), documents_.end(), document) != documents_.end();
}

void CDocTemplate::RemoveDocument(CDocument* document) {
    auto it = std::find(documents_.begin(), documents_.end(), document);
    if (it == documents_.end())
        return;
    documents_.erase(it);
    if (observer_)
        observer_();
}
