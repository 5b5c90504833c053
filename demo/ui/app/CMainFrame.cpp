/*
 * Builds the main window: an MDI area, one QAction per command-table entry, a toolbar, and eight
 * status panes. Each action's trigger calls runCommand, which hands the id to routeCommand along a
 * route that runs from the active view to its document, its child frame, this window and the
 * application. updateCommands then asks the same route to refresh every action. Pane 0 also holds
 * a document's word. The documents it is about are kept in statusDocuments_, and
 * destroyed-connections in statusWatches_ take the word away when one of them goes. On closing,
 * opens and acquisition stop first, the user is asked about modified documents, settings are
 * written once, and all documents close.
 */
#include "demo/ui/app/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CDocument.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/CMdiBackgroundWnd.h"
#include "demo/ui/app/IdleMemoryRelease.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/commands/CommandTable.h"
#include "demo/ui/framework/DemoResources.h"
#include "demo/ui/acquire/ImageAcquisition.h"
#include "platform/ui/DialogSeam.h"

CMainFrame::CMainFrame(CDemoApp& app) : app_(app) {
    setWindowTitle("demo");
    mdiArea_ = new CMdiBackgroundWnd(this);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    // Actions come first because the menus and toolbar look them up by id through action(), which
    // returns null for an id with no action.
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    addCommands();
    addAcquireCommands();
    readPlacement();
    createHistogramBar();
    startIdleMemoryRelease(this, app_);
    setAcceptDrops(true);
    // A null window or one that is not a CChildFrame skips the view part, but the menu bar and
    // command states are still refreshed.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (auto* frame = dynamic_cast<CChildFrame*>(window))
            if (frame->view()) {
                frame->view()->OnActivateView(true);
                documentActivated(frame->view()->GetDocument());
                // The status bar speaks of the active window's open, or of none.
                if (auto* doc = dynamic_cast<CDemoDoc*>(frame->view()->GetDocument()))
                    doc->showOpenInStatusBar();
            }
        updateMenuBar();
        updateCommands();
    });
    // Any message box takes the document's word out of pane 0.
    setMessageListener([this](const MessageRequest&) { clearDocumentStatus(); });
}

CMainFrame::~CMainFrame() {
    // The listener captures this; emptying it keeps later message requests from reaching a
    // destroyed frame.
    setMessageListener({});
}

void CMainFrame::createActions() {
    for (const CommandInfo& info : commandTable()) {
        auto* a = new QAction(QString::fromUtf8(info.text), this);
        a->setShortcuts(info.keys);
        // With WindowShortcut, the keys fire while focus is anywhere inside this window, including
        // MDI children.
        a->setShortcutContext(Qt::WindowShortcut);
        const int id = info.id;
        a->setData(id);
        // Tool tips: the menu text without its mnemonic and key text.
        QString tip = a->text().section('\t', 0, 0);
        tip.remove('&');
        a->setToolTip(tip);
        QIcon icon = commandIcon(id);
        if (!icon.isNull())
            a->setIcon(icon);
        // A null view makes runCommand route to whichever view is active when the action fires.
        connect(a, &QAction::triggered, this, [this, id] { runCommand(nullptr, id); });
        addAction(a);  // keys work whichever menu is shown
        actions_[id] = a;
        // Update handlers may replace an action's text; updateCommands falls back to this table
        // text when a handler sets none.
        tableTexts_[id] = a->text();
    }
}

QAction* CMainFrame::action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::createToolBar() {
    toolBar_ = addToolBar("Toolbar");
    toolBar_->setObjectName("toolbar128");
    toolBar_->setIconSize(QSize(16, 16));
    for (int id : toolbarButtons()) {
        // Id 0 marks a separator; ids without an action are skipped.
        if (id == 0)
            toolBar_->addSeparator();
        else if (QAction* a = action(id))
            toolBar_->addAction(a);
    }
}

void CMainFrame::createStatusBar() {
    // Pane widths are those of their indicator texts: blanks for the program's panes.
    const int blanks[kPaneCount] = {0, 1, 28, 8, 28, 0, 0, 0};
    const char* lockTexts[3] = {"CAP", "NUM", "SCRL"};
    for (int pane = 0; pane < kPaneCount; ++pane) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("pane%1").arg(pane));
        if (pane == 0) {
            // Pane 0 stretches over the free space on the left; the others are permanent widgets
            // on the right.
            statusBar()->addWidget(label, 1);
        } else {
            const QFontMetrics metrics(label->font());
            const QString indicator =
                pane >= 5 ? QString(lockTexts[pane - 5]) : QString(blanks[pane], QLatin1Char(' '));
            label->setMinimumWidth(metrics.horizontalAdvance(indicator) + 6);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            statusBar()->addPermanentWidget(label);
        }
        panes_.push_back(label);
    }
    // Qt cannot read the state of the lock keys: panes 5 to 7 stay empty.
    statusBar()->setSizeGripEnabled(true);
}

void CMainFrame::setPaneText(int pane, const QString& text) {
    // A pane index out of range is ignored, and paneText returns an empty string for it.
    if (pane >= 0 && pane < int(panes_.size()))
        panes_[size_t(pane)]->setText(text);
}

QString CMainFrame::paneText(int pane) const {
    return pane >= 0 && pane < int(panes_.size()) ? panes_[size_t(pane)]->text() : QString();
}

void CMainFrame::setDocumentStatus(const QString& text, CDocument* document) {
    const bool ofDocumentGone = document == nullptr;
    if (document == nullptr)
        if (CView* view = activeView())
            document = view->GetDocument();
    if (text.isEmpty()) {
        // The document takes its word back (a command of it has ended): the word of another
        // document, shown since, stays.
        if (document && std::find(statusDocuments_.begin(), statusDocuments_.end(), document) !=
                            statusDocuments_.end())
            clearDocumentStatus();
        return;
    }
    std::vector<const CDocument*> about;
    if (document) {
        about.push_back(document);
        // A raw scan's linked half is added so that activating it does not clear the word.
        if (auto* scan = dynamic_cast<CDemoDoc*>(document); scan && scan->linkedDoc)
            about.push_back(scan->linkedDoc);
    }
    // Watches are rewired only when the set of documents changes, so repeated words about the same
    // documents do not pile up connections.
    if (about != statusDocuments_) {
        for (const QMetaObject::Connection& watch : statusWatches_)
            disconnect(watch);
        statusWatches_.clear();
        statusDocuments_ = about;
        for (const CDocument* closing : about)
            statusWatches_.push_back(
                connect(closing, &QObject::destroyed, this, [this] { clearDocumentStatus(); }));
    }
    documentStatus_ = text;
    statusOfDocumentGone_ = ofDocumentGone;
    setPaneText(0, text);
}

void CMainFrame::giveWayToWorkOf(const CDocument* document) {
    // Only a word about a gone document yields; a document's own word stays while its work runs.
    if (statusOfDocumentGone_ && document != nullptr &&
        std::find(statusDocuments_.begin(), statusDocuments_.end(), document) !=
            statusDocuments_.end())
        clearDocumentStatus();
}

void CMainFrame::clearDocumentStatus() {
    // The pane is blanked only if it still shows this word; text put into pane 0 since then stays.
    if (!documentStatus_.isEmpty() && paneText(0) == documentStatus_)
        setPaneText(0, QString());
    documentStatus_.clear();
    statusOfDocumentGone_ = false;
    for (const QMetaObject::Connection& watch : statusWatches_)
        disconnect(watch);
    statusWatches_.clear();
    statusDocuments_.clear();
}

void CMainFrame::documentActivated(const CDocument* document) {
    // With no document or no word there is nothing to compare.
    if (document == nullptr || documentStatus_.isEmpty())
        return;
    if (std::find(statusDocuments_.begin(), statusDocuments_.end(), document) ==
        statusDocuments_.end())
        clearDocumentStatus();
}

CView* CMainFrame::activeView() const {
    auto* frame = dynamic_cast<CChildFrame*>(mdiArea_->currentSubWindow());
    // A hidden current subwindow counts as no active view.
    if (frame == nullptr || frame->isHidden())
        return nullptr;
    return frame->view();
}

CommandRoute CMainFrame::routeFor(CView* view) {
    CommandRoute route;
    // A view with no document is left out, so the route is just this window and the application.
    if (view && view->GetDocument()) {
        route.push_back(view);
        route.push_back(view->GetDocument());
        route.push_back(view->GetParentFrame());
    }
    route.push_back(this);
    route.push_back(&app_);
    return route;
}

bool CMainFrame::runCommand(CView* view, int id) {
    bool handled = routeCommand(routeFor(view ? view : activeView()), id);
    // Command states are refreshed after every command, handled or not.
    updateCommands();
    return handled;
}

void CMainFrame::updateCommands() {
    const CommandRoute route = routeFor(activeView());
    for (auto& [id, a] : actions_) {
        // A fresh CmdUI per action, so no handler's result leaks into the next action.
        CmdUI ui;
        ui.id = id;
        routeUpdate(route, ui);
        a->setEnabled(ui.enabled);
        // An action is checkable only while its handler sets a checked state.
        a->setCheckable(ui.checked.has_value());
        if (ui.checked)
            a->setChecked(*ui.checked);
        a->setText(ui.text ? *ui.text : tableTexts_[id]);
        a->setVisible(ui.visible);
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted; the drop then opens just the local ones.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    openDroppedFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

void CMainFrame::openDroppedFiles(const QList<QUrl>& urls) {
    // Only files of this machine; links to elsewhere are not fetched.
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            app_.OpenDocumentFile(url.toLocalFile());
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
    // Escape anywhere in the window (a view passes it on after stopping its own open) stops
    // the acquisition under way, as its window's Cancel does.
    if (event->key() == Qt::Key_Escape && acquisition_ && acquisition_->running())
        acquisition_->cancel();
    // Escape still goes on to QMainWindow after any cancel.
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Opens stop before the questions, as for Close All; so does an acquisition, whose pages
    // taken so far are then asked about with the others.
    app_.CloseOpeningDocuments();
    if (acquisition_)
        acquisition_->stopAndHandOver();
    // Cancel leaves the window open, the remaining documents as they are, and the settings
    // unwritten.
    if (!app_.SaveAllModified()) {
        event->ignore();
        return;
    }
    // A later close event does not write the settings a second time.
    if (!settingsWritten_) {
        writeSettings();
        settingsWritten_ = true;
    }
    // Every document stops and joins its worker and closes its raw-scan partner.
    if (CDocTemplate* docTemplate = app_.docTemplate())
        docTemplate->CloseAllDocuments();
    event->accept();
}
