// The main window of demo: MDI area, toolbar, eight-pane status bar, the two menus (no
// document / documents open), the command table and the routing of commands to the active
// view, its document, its frame, this window and the application.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

#include "demo/ui/framework/CommandRouting.h"

class CDemoApp;
class CDocument;
class CView;
class DlgHistogramBar;
class ImageAcquisition;
class KitImage;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class StyledMenu;
struct ImageSubmenu;

class CMainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
  public:
    explicit CMainFrame(CDemoApp& app);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return mdiArea_; }
    // The view of the active child frame, or null.
    CView* activeView() const;
    // Runs a command as if chosen while `view` was active (null: the active view).
    bool runCommand(CView* view, int id);
    // Runs every update handler and applies the results to the actions.
    void updateCommands();
    QAction* action(int id) const;

    void setPaneText(int pane, const QString& text);
    QString paneText(int pane) const;
    static constexpr int kPaneCount = 8;
    // A word about `document` in pane 0 (what one of its commands did or could not do, its
    // view's pointer readout). It goes when the document closes, when another document
    // becomes active (a raw scan's other half is the same scan) and when a message box comes
    // up. Null: a word about a document gone; the document active then stands in for it.
    // An empty text takes the document's own word away, and no other.
    void setDocumentStatus(const QString& text, CDocument* document);
    // The work of `document` (an open, a command) speaks again in pane 0: a word about a
    // document gone that the document stood in for goes, as it spoke of what has ended.
    void giveWayToWorkOf(const CDocument* document);

    QMenu* contextMenu() const;
    // The Window menu of the document menus; the list of open windows is filled each time
    // it opens.
    QMenu* windowMenu() const;
    void fillWindowList();
    bool isFullScreenMode() const { return fullScreen_; }
    // Shows the document menu while documents are open, else the default menu.
    void updateMenuBar();
    // Opens the dropped files that are files of this machine; other links are ignored.
    void openDroppedFiles(const QList<QUrl>& urls);

    // Acquisition (MainFrameAcquire.cpp): scanners through SANE, window capture, clipboard.
    ImageAcquisition* acquisition() const { return acquisition_.get(); }
    // A new document holding `image` (may be null), titled "Acquired Image %d".
    CDocument* AcceptAcquiredImage(std::unique_ptr<KitImage> image);
    void OnFileSelectSource();
    void OnFileAcquire();
    void OnFileCapture();
    void OnEditPaste();
    // Paste is enabled only while the clipboard holds a picture.
    void OnUpdateEditPaste(CmdUI& ui);

    // The floating histogram bar (MainFrameBars.cpp), hidden until View > Histogram.
    DlgHistogramBar* histogramBar() const { return histogramBar_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void createActions();
    void createMenus();
    StyledMenu* makeMenu(const QString& title, const std::vector<int>& ids, QWidget* parent);
    void fillMenu(QMenu* menu, const std::vector<int>& ids);
    void buildImageMenu(StyledMenu* image, bool withDocument);
    // The Image menu's submenus of editing commands, by kind.
    void addEditingSubmenus(StyledMenu* menu);
    void addSubmenus(StyledMenu* menu, const std::vector<ImageSubmenu>& groups);
    void createToolBar();
    void createStatusBar();
    void addCommands();
    void addAcquireCommands();
    void createHistogramBar();
    void readPlacement();
    void writeSettings();
    CommandRoute routeFor(CView* view);
    void OnViewFullScreen();
    void arrangeIcons();
    void newWindow();
    // Takes the document's word out of pane 0 while the pane still shows it.
    void clearDocumentStatus();
    // A document became active: another's word goes.
    void documentActivated(const CDocument* document);

    CDemoApp& app_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QString> tableTexts_;
    std::vector<QLabel*> panes_;
    std::vector<QMenu*> defaultMenus_;
    std::vector<QMenu*> documentMenus_;
    StyledMenu* contextMenu_ = nullptr;
    StyledMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowListActions_;
    bool documentMenuShown_ = false;
    bool fullScreen_ = false;
    bool settingsWritten_ = false;
    std::unique_ptr<ImageAcquisition> acquisition_;
    DlgHistogramBar* histogramBar_ = nullptr;
    // The word of setDocumentStatus, whether a gone document's, the documents it is about
    // (compared, never used) and the watch on their closing.
    QString documentStatus_;
    bool statusOfDocumentGone_ = false;  // the word is about a document gone
    std::vector<const CDocument*> statusDocuments_;
    std::vector<QMetaObject::Connection> statusWatches_;
};
