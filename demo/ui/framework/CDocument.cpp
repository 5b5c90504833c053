/*
 * Holds a document's title, path, modified flag and views, and makes window captions from titles.
 * Each title change goes to every view's frame through setFrameTitle. SetTitle and UseFileTitle
 * then ask the template to work out all titles again, but setFileTitle, which the template itself
 * calls, does not, so that work never recurses. Closing destroys each frame and then deletes the
 * document, whose destructor takes it off its template's list.
 */
#include "demo/ui/framework/CDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <algorithm>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CView.h"
#include "platform/ui/DialogSeam.h"

namespace {

// Where a path starts in a title: a '/' that begins the title or a word ("IMAGE of /scans/..."),
// not one inside a word ("Copy 1 of a/pic.png"); -1 when there is none.
qsizetype pathStart(const QString& title) {
    // In "Copy 1 of a/pic.png" the '/' follows 'a', so it is skipped and -1 returned; in "IMAGE of
    // /scans/r.nbx" the '/' after the space starts the path.
    for (qsizetype at = title.indexOf('/'); at >= 0; at = title.indexOf('/', at + 1))
        if (at == 0 || title[at - 1] == ' ')
            return at;
    return -1;
}

}  // namespace

QString pathTail(const QString& path, int folders) {
    // The path is made absolute before splitting, and the empty part before a leading '/' is
    // dropped. "/x/a/pic.png" with folders 1 splits to [x, a, pic.png] and keeps from index 1,
    // giving "a/pic.png"; a count beyond the folders keeps the whole path without its leading '/'.
    const QStringList names = QFileInfo(path).absoluteFilePath().split('/', Qt::SkipEmptyParts);
    return names.mid(std::max<qsizetype>(0, names.size() - 1 - folders)).join('/');
}

QString documentCaption(const QString& title, int folders) {
    const qsizetype start = pathStart(title);
    if (start < 0)
        return title;
    const QString path = title.mid(start);
    const QString name = QFileInfo(path).fileName();
    // These two names get one extra folder name, so with folders 0 a path ending "Roll_1/ir.txt"
    // reads "Roll_1/ir.txt".
    if (name == "ir.txt" || name == "vs.txt")
        ++folders;
    return title.left(start) + pathTail(path, folders);
}

void setFrameTitle(CChildFrame* frame, const CDocument& document) {
    if (frame == nullptr)
        return;
    frame->setWindowTitle(document.Caption());
    frame->setToolTip(document.HasFileTitle() ? document.GetPathName() : document.GetTitle());
}

CDocument::CDocument() = default;

CDocument::~CDocument() {
    if (template_)
        template_->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title) {
    // A title set here is never a file title, so Caption shortens any path in it.
    fileTitle_ = false;
    title_ = title;
    for (CView* view : views_)
        setFrameTitle(view->GetParentFrame(), *this);
    // A file title given up may leave another document alone with its file's name; a new
    // caption may be the same as another document's.
    if (template_)
        template_->UpdateTitles();
}

void CDocument::setFileTitle(const QString& title) {
    fileTitle_ = true;
    title_ = title;
    for (CView* view : views_)
        setFrameTitle(view->GetParentFrame(), *this);
}

QString CDocument::Caption() const {
    return fileTitle_ ? title_ : documentCaption(title_, captionFolders_);
}

void CDocument::setCaptionFolders(int folders) {
    if (folders == captionFolders_)
        return;
    captionFolders_ = folders;
    for (CView* view : views_)
        setFrameTitle(view->GetParentFrame(), *this);
}

void CDocument::SetPathName(const QString& path) {
    pathName_ = path;
    // A title given earlier through SetTitle is kept; a file title is replaced by the new file's
    // name.
    if (title_.isEmpty() || fileTitle_)
        UseFileTitle();
}

void CDocument::UseFileTitle() {
    // Gives the bare file name first; UpdateTitles may then add folder names while another open
    // document has a file of that name elsewhere.
    setFileTitle(QFileInfo(pathName_).fileName());
    if (template_)
        template_->UpdateTitles();
}

bool CDocument::OnNewDocument() {
    pathName_.clear();
    modified_ = false;
    return true;
}

bool CDocument::OnOpenDocument(const QString& /*path*/) {
    // This base version opens nothing, so OpenDocumentFile closes any document whose class does
    // not override it.
    return false;
}

bool CDocument::OnSaveDocument(const QString& /*path*/) {
    return false;
}

bool CDocument::DoSave(const QString& path, bool /*replace*/) {
    // An empty path, as in Save As, fails in this base version.
    return !path.isEmpty() && OnSaveDocument(path);
}

bool CDocument::SaveModified() {
    if (!modified_)
        return true;
    // Asked about one window among others (Close All, Exit): the window comes forward first,
    // and the question names it as its title bar does.
    CChildFrame* frame = firstView() ? firstView()->GetParentFrame() : nullptr;
    if (frame && frame->isVisible()) {
        if (frame->isMinimized())
            frame->showNormal();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
    QWidget* parent = firstView() ? firstView()->widget() : nullptr;
    DialogAnswer answer = dialogs().message(
        parent, MessageRequest{QString("Save changes to %1?").arg(Caption()), QString(),
                               MessageButtons::YesNoCancel, MessageIcon::Warning});
    if (answer == DialogAnswer::Cancel)
        return false;
    // A failed save returns false just as Cancel does, so the close stops.
    if (answer == DialogAnswer::Yes)
        return DoSave(pathName_);
    return true;
}

void CDocument::OnCloseDocument() {
    // A second call while frames are being destroyed returns at once, so the document is deleted
    // only once.
    if (closing_)
        return;
    closing_ = true;
    // Works on a copy, because destroyFrame calls RemoveView, which erases from views_.
    std::vector<CView*> views = views_;
    for (CView* view : views)
        if (CChildFrame* frame = view->GetParentFrame())
            frame->destroyFrame();
    // The destructor takes the document off its template's list; nothing may touch this object
    // after this line.
    delete this;
}

void CDocument::UpdateAllViews(CView* sender, long hint) {
    // Works on a copy, so views added or removed during an OnUpdate do not disturb the loop.
    std::vector<CView*> views = views_;
    for (CView* view : views)
        if (view != sender)
            view->OnUpdate(sender, hint);
}

void CDocument::AddView(CView* view) {
    views_.push_back(view);
    view->attachDocument(this);
}

void CDocument::RemoveView(CView* view) {
    // Removes every entry of the view; its document pointer is cleared even if it was not in the
    // list.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    view->attachDocument(nullptr);
}
