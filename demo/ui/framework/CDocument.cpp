#include "demo/ui/framework/CDocument.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CView.h"
#include "platform/ui/DialogSeam.h"

QString documentCaption(const QString& title) {
    const qsizetype start = title.indexOf('/');
    if (start < 0)
        return title;
    const QFileInfo file(title.mid(start));
    QString name = file.fileName();
    if (name == "ir.txt" || name == "vs.txt")
        name = file.dir().dirName() + "/" + name;
    return title.left(start) + name;
}

void setFrameTitle(CChildFrame* frame, const QString& title) {
    if (frame == nullptr)
        return;
    frame->setWindowTitle(documentCaption(title));
    frame->setToolTip(title);
}

CDocument::CDocument() = default;

CDocument::~CDocument() {
    if (template_)
        template_->RemoveDocument(this);
}

void CDocument::SetTitle(const QString& title) {
    title_ = title;
    for (CView* view : views_)
        setFrameTitle(view->GetParentFrame(), title);
}

void CDocument::SetPathName(const QString& path) {
    pathName_ = path;
    if (title_.isEmpty())
        SetTitle(QFileInfo(path).fileName());
}

bool CDocument::OnNewDocument() {
    pathName_.clear();
    modified_ = false;
    return true;
}

bool CDocument::OnOpenDocument(const QString& /*path*/) {
    return false;
}

bool CDocument::OnSaveDocument(const QString& /*path*/) {
    return false;
}

bool CDocument::DoSave(const QString& path, bool /*replace*/) {
    return !path.isEmpty() && OnSaveDocument(path);
}

bool CDocument::SaveModified() {
    if (!modified_)
        return true;
    QWidget* parent = firstView() ? firstView()->widget() : nullptr;
    DialogAnswer answer = dialogs().message(
        parent, MessageRequest{QString("Save changes to %1?").arg(title_), QString(),
                               MessageButtons::YesNoCancel, MessageIcon::Warning});
    if (answer == DialogAnswer::Cancel)
        return false;
    if (answer == DialogAnswer::Yes)
        return DoSave(pathName_);
    return true;
}

void CDocument::OnCloseDocument() {
    if (closing_)
        return;
    closing_ = true;
    std::vector<CView*> views = views_;
    for (CView* view : views)
        if (CChildFrame* frame = view->GetParentFrame())
            frame->destroyFrame();
    delete this;
}

void CDocument::UpdateAllViews(CView* sender, long hint) {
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
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    view->attachDocument(nullptr);
}
