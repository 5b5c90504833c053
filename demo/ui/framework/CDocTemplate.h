// Makes documents with their child frames and views inside the main window's MDI area,
// and keeps the list of open documents.
#pragma once

#include <QString>
#include <functional>
#include <vector>

class CChildFrame;
class CDocument;
class CView;
class QMdiArea;

class CDocTemplate {
  public:
    using DocumentFactory = std::function<CDocument*()>;
    using ViewFactory = std::function<CView*()>;
    // Called whenever a document is added or removed.
    using ListObserver = std::function<void()>;

    CDocTemplate(DocumentFactory makeDocument, ViewFactory makeView);
    ~CDocTemplate();

    void setMdiArea(QMdiArea* area) { area_ = area; }
    QMdiArea* mdiArea() const { return area_; }
    void setListObserver(ListObserver observer) { observer_ = std::move(observer); }

    // A new document in a new frame: empty (path empty) or opened from `path`. Null when
    // the document could not be created or opened (the failure was reported).
    CDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
    // A further frame and view on an open document.
    CChildFrame* CreateNewFrame(CDocument* document);
    void InitialUpdateFrame(CChildFrame* frame, bool makeVisible);
    // Closes every document at once, without asking to save.
    void CloseAllDocuments();

    const std::vector<CDocument*>& documents() const { return documents_; }
    bool contains(const CDocument* document) const;
    // Called by the document on its way out.
    void RemoveDocument(CDocument* document);
    // Titles made from files name the file; where open documents have files of the same name
    // in different folders, each title puts before the name as many of its folders' names as
    // tell the files apart ("a/pic.png", "b/pic.png"). Captions shortened from paths in other
    // titles ("IMAGE of Roll_1.nbx") keep folder names the same way where two would be equal.
    void UpdateTitles();

  private:
    DocumentFactory makeDocument_;
    ViewFactory makeView_;
    ListObserver observer_;
    QMdiArea* area_ = nullptr;
    std::vector<CDocument*> documents_;
    int untitledCount_ = 0;
};
