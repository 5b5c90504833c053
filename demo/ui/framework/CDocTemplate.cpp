/*
 * Creates documents with their first frame and view, cascades frames in the MDI area, and keeps
 * the list of open documents from which titles are worked out. OpenDocumentFile registers a
 * document before loading it, so a failed load can close it through OnCloseDocument, whose
 * destructor calls RemoveDocument. UpdateTitles goes over the whole list whenever a document comes
 * or goes or a title changes, adding folder names only where captions or file names would
 * otherwise read the same.
 */
#include "demo/ui/framework/CDocTemplate.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <functional>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CDocument.h"
#include "demo/ui/framework/CView.h"

CDocTemplate::CDocTemplate(DocumentFactory makeDocument, ViewFactory makeView)
    : makeDocument_(std::move(makeDocument)), makeView_(std::move(makeView)) {}

CDocTemplate::~CDocTemplate() {
    // Documents still open are closed without being asked to save.
    CloseAllDocuments();
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
    CDocument* document = makeDocument_();
    if (document == nullptr)
        return nullptr;
    document->setDocTemplate(this);
    // Listed before loading, so that RemoveDocument finds it when a failed load deletes the
    // document.
    documents_.push_back(document);
    CChildFrame* frame = CreateNewFrame(document);
    if (path.isEmpty()) {
        // Untitled documents are numbered Demo1, Demo2, and so on; the counter never goes down, so
        // a closed number is not reused.
        document->SetTitle(QString("Demo%1").arg(++untitledCount_));
        if (!document->OnNewDocument()) {
            // Destroys the frame made above and deletes the document; the caller gets null.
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
    // Runs only after a successful load; a failed load has already notified the observer through
    // RemoveDocument.
    if (observer_)
        observer_();
    InitialUpdateFrame(frame, makeVisible);
    return document;
}

CChildFrame* CDocTemplate::CreateNewFrame(CDocument* document) {
    auto* frame = new CChildFrame;
    // Deletion is left to destroyFrame, which calls deleteLater itself.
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
        // With 3 windows already in the area the new one goes to (72, 72); at 10 windows the step
        // wraps back to (0, 0).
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
    // A document that is not in the list is ignored.
    auto it = std::find(documents_.begin(), documents_.end(), document);
    if (it == documents_.end())
        return;
    documents_.erase(it);
    // A departing document may leave another alone with its file name, which can then drop its
    // folder names.
    UpdateTitles();
    if (observer_)
        observer_();
}

namespace {

// The fewest folder names for which `shorten` tells `mine` from every one of `others`.
int foldersApart(const QString& mine, const std::vector<QString>& others,
                 const std::function<QString(const QString&, int)>& shorten) {
    // Starts from the bare name and adds one folder at a time until no other string shortens to
    // the same text, giving up at 64. With "/x/a/pic.png" against "/x/b/pic.png", 0 clashes on
    // "pic.png" and 1 gives "a/pic.png" against "b/pic.png", so 1 is returned.
    int folders = 0;
    auto clashes = [&] {
        const QString shortened = shorten(mine, folders);
        return std::any_of(others.begin(), others.end(), [&](const QString& other) {
            return shorten(other, folders) == shortened;
        });
    };
    while (clashes() && folders < 64)
        ++folders;
    return folders;
}

}  // namespace

void CDocTemplate::UpdateTitles() {
    for (CDocument* document : documents_) {
        if (!document->HasFileTitle()) {
            // Other titles whose captions read the same as this one's.
            std::vector<QString> others;
            // Titles equal to this one are left out, since no number of folder names could tell
            // them apart.
            const QString caption = documentCaption(document->GetTitle());
            for (CDocument* other : documents_)
                if (!other->HasFileTitle() && other->GetTitle() != document->GetTitle() &&
                    documentCaption(other->GetTitle()) == caption)
                    others.push_back(other->GetTitle());
            document->setCaptionFolders(foldersApart(
                document->GetTitle(), others,
                [](const QString& title, int folders) { return documentCaption(title, folders); }));
            continue;
        }
        // Only file-titled documents with the same file name in another folder count, so the same
        // file opened twice keeps its bare name.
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
        const QString title = pathTail(file.absoluteFilePath(),
                                       foldersApart(file.absoluteFilePath(), others, pathTail));
        // Set only on a change, which spares the frames a caption update; setFileTitle does not
        // call UpdateTitles back, so this loop does not recurse.
        if (document->GetTitle() != title)
            document->setFileTitle(title);
    }
}
