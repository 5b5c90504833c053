// The document side of demo's document/view frame: a document owns its data, knows its
// views and its template, and closes its frames when it is closed.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "demo/ui/framework/CommandRouting.h"

class CChildFrame;
class CDocTemplate;
class CView;

// The caption of a document's window: its title with a path in it (from a '/' that starts the
// title or a word) shortened to the file's name after its last `folders` folder names (a raw
// scan's "ir.txt" or "vs.txt" keeps one more), so that cascaded windows can be told apart. The
// whole title is the window's tool tip.
QString documentCaption(const QString& title, int folders = 0);
// The file's name of `path` after the last `folders` names of its folder ("a/pic.png" for 1).
QString pathTail(const QString& path, int folders);
class CDocument;
// Gives `frame` the caption and tool tip of `document`.
void setFrameTitle(CChildFrame* frame, const CDocument& document);

class CDocument : public QObject, public CommandTarget {
    Q_OBJECT
  public:
    CDocument();
    ~CDocument() override;

    const QString& GetTitle() const { return title_; }
    virtual void SetTitle(const QString& title);
    const QString& GetPathName() const { return pathName_; }
    // Records the path; the title becomes the file name unless the document has one.
    void SetPathName(const QString& path);
    // The title becomes the name of the document's file, with its folder's name before it while
    // another open document has a file of that name in another folder.
    void UseFileTitle();
    bool HasFileTitle() const { return fileTitle_; }
    // Sets a title made from the file by the template (UseFileTitle); it stays whole in the
    // caption.
    void setFileTitle(const QString& title);
    // The caption of the document's windows: a path in the title is shortened to its file's
    // name with as many folder names as the template asks for (documentCaption), a title made
    // from the document's file stays whole.
    QString Caption() const;
    // Keeps `folders` folder names before the file's name in the caption (set by the template
    // where two documents' captions would be the same).
    void setCaptionFolders(int folders);
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    // Save (replace = true with the path, or Save As with an empty path).
    virtual bool DoSave(const QString& path, bool replace = true);
    // Asks whether to save a modified document; false when the user cancels.
    virtual bool SaveModified();
    // Closes every frame of the document and deletes it.
    virtual void OnCloseDocument();

    void UpdateAllViews(CView* sender, long hint);
    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& views() const { return views_; }
    CView* firstView() const { return views_.empty() ? nullptr : views_.front(); }

    CDocTemplate* GetDocTemplate() const { return template_; }
    void setDocTemplate(CDocTemplate* docTemplate) { template_ = docTemplate; }

  private:
    QString title_;
    QString pathName_;
    bool fileTitle_ = false;
    int captionFolders_ = 0;
    bool modified_ = false;
    bool closing_ = false;
    std::vector<CView*> views_;
    CDocTemplate* template_ = nullptr;
};
