#include "demo/ui/framework/CDocTemplate.h"

#include <QFileInfo>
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
        setFrameTitle(frame, *document);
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
            setFrameTitle(frame, *document);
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
    UpdateFileTitles();
    if (observer_)
        observer_();
}

namespace {

// The file's name after the last `parts` names of its folder ("scans/a/pic.png" for 2).
QString nameWithFolders(const QString& path, int parts) {
    const QStringList names = QFileInfo(path).absoluteFilePath().split('/', Qt::SkipEmptyParts);
    return names.mid(std::max<qsizetype>(0, names.size() - 1 - parts)).join('/');
}

}  // namespace

void CDocTemplate::UpdateFileTitles() {
    for (CDocument* document : documents_) {
        if (!document->HasFileTitle())
            continue;
        const QFileInfo file(document->GetPathName());
        std::vector<QString> others;  // files of the same name in other folders
        for (CDocument* other : documents_) {
            const QFileInfo otherFile(other->GetPathName());
            if (other != document && other->HasFileTitle() &&
                otherFile.fileName() == file.fileName() &&
                otherFile.absolutePath() != file.absolutePath())
                others.push_back(otherFile.absoluteFilePath());
        }
        // As few folder names as tell this file from the others, nearest folder first.
        int parts = 0;
        auto clashes = [&] {
            const QString mine = nameWithFolders(file.absoluteFilePath(), parts);
            return std::any_of(others.begin(), others.end(), [&](const QString& other) {
                return nameWithFolders(other, parts) == mine;
            });
        };
        while (clashes() && parts < 64)
            ++parts;
        const QString title = nameWithFolders(file.absoluteFilePath(), parts);
        if (document->GetTitle() != title)
            document->setFileTitle(title);
    }
}
