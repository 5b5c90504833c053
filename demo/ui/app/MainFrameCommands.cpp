// Commands of the main window: full screen, menu style, bars, the Window menu; and the
// window placement kept in the profile.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "demo/ui/framework/CChildFrame.h"
#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/framework/CDocTemplate.h"
#include "demo/ui/framework/CDocument.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CView.h"
#include "demo/ui/framework/CommandIds.h"
#include "platform/ui/IniProfile.h"
#include "platform/ui/StyledMenu.h"
#include "demo/ui/framework/WindowPlacement.h"

// The menu style commands have no update handler, so they are never checked or disabled here.
void CMainFrame::addCommands() {
    CommandMap& map = commands();
    map.on(ID_VIEW_MENUSTYLE_DEFAULT, [] { StyledMenu::setDrawMode(StyledMenu::Default); });
    map.on(ID_VIEW_MENUSTYLE_XP, [] { StyledMenu::setDrawMode(StyledMenu::XP); });
    map.on(
        ID_VIEW_FULLSCREEN, [this] { OnViewFullScreen(); },
        [this](CmdUI& ui) { ui.SetCheck(fullScreen_); });
    map.on(
        ID_VIEW_TOOLBAR, [this] { toolBar_->setVisible(!toolBar_->isVisible()); },
        [this](CmdUI& ui) { ui.SetCheck(!toolBar_->isHidden()); });
    map.on(
        ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CmdUI& ui) { ui.SetCheck(!statusBar()->isHidden()); });
    map.on(ID_APP_EXIT, [this] { close(); });
    map.on(ID_NBX_BATCH_CONVERSION_APP, [this] { app_.OnNbxBatchConversion(); });
    map.on(ID_FILE_PRINT_SETUP, [this] {
        QPageSetupDialog dialog(&app_.printer(), this);
        dialog.exec();
    });
    // Arranging and pane switching are enabled only while at least one MDI child exists.
    auto anyWindow = [this](CmdUI& ui) { ui.Enable(!mdiArea_->subWindowList().isEmpty()); };
    map.on(
        ID_WINDOW_CASCADE, [this] { mdiArea_->cascadeSubWindows(); }, anyWindow);
    map.on(
        ID_WINDOW_TILE_HORZ, [this] { mdiArea_->tileSubWindows(); }, anyWindow);
    map.on(
        ID_WINDOW_ARRANGE, [this] { arrangeIcons(); }, anyWindow);
    map.on(
        ID_WINDOW_NEW, [this] { newWindow(); },
        [this](CmdUI& ui) { ui.Enable(activeView() != nullptr); });
    map.on(
        ID_NEXT_PANE, [this] { mdiArea_->activateNextSubWindow(); }, anyWindow);
    map.on(
        ID_PREV_PANE, [this] { mdiArea_->activatePreviousSubWindow(); }, anyWindow);
}

void CMainFrame::newWindow() {
    CView* view = activeView();
    CDocTemplate* docTemplate = app_.docTemplate();
    // Nothing happens without an active view, a template or the view's document.
    if (view == nullptr || docTemplate == nullptr || view->GetDocument() == nullptr)
        return;
    CChildFrame* frame = docTemplate->CreateNewFrame(view->GetDocument());
    docTemplate->InitialUpdateFrame(frame, true);
    // The new view gets the refresh hint, so it shows the document at once.
    frame->view()->OnUpdate(nullptr, WM_VIEW_REFRESH);
}

void CMainFrame::arrangeIcons() {
    // Minimised windows in a row along the bottom of the MDI area, left to right.
    int x = 0;
    const int bottom = mdiArea_->viewport()->height();
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        // Only shown, minimised children are placed, in creation order. A row that would overflow
        // restarts at x 0 on the same bottom line: in a 500-wide area, a fourth 160-wide icon
        // lands on the first.
        if (!window->isMinimized() || window->isHidden())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > mdiArea_->viewport()->width())
            x = 0;
        window->move(x, bottom - size.height());
        x += size.width();
    }
}

void CMainFrame::OnViewFullScreen() {
    // Leaving full screen shows both bars again, whatever their state was before entering it.
    if (!fullScreen_) {
        showFullScreen();
        if (QMdiSubWindow* child = mdiArea_->activeSubWindow())
            child->showMaximized();
        toolBar_->hide();
        statusBar()->hide();
        fullScreen_ = true;
    } else {
        showNormal();
        toolBar_->show();
        statusBar()->show();
        fullScreen_ = false;
    }
}

void CMainFrame::readPlacement() {
    const IniProfile& profile = app_.profile();
    WindowRect rect{profile.getInt("Screen", "left", 0), profile.getInt("Screen", "top", 0),
                    profile.getInt("Screen", "right", 850),
                    profile.getInt("Screen", "bottom", 650)};
    // 850x650 is kept when the saved rectangle is not usable. Otherwise the saved corners set
    // position and size, so left 100 and right 950 give width 850.
    resize(850, 650);
    if (placementUsable(rect)) {
        move(rect.left, rect.top);
        resize(rect.right - rect.left, rect.bottom - rect.top);
    }
}

void CMainFrame::writeSettings() {
    IniProfile& profile = app_.profile();
    // Full screen shows the window maximized.
    profile.writeInt("Screen", "maximized", isMaximized() || isFullScreen() ? 1 : 0);
    if (!isMaximized() && !isMinimized() && !isFullScreen()) {
        // Without a known screen, 1024x768 is the size the rectangle is clamped to.
        QSize screen(1024, 768);
        if (QScreen* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
            screen = s->geometry().size();
        WindowRect rect = clampedPlacement(WindowRect{x(), y(), x() + width(), y() + height()},
                                           screen.width(), screen.height());
        profile.writeInt("Screen", "left", rect.left);
        profile.writeInt("Screen", "top", rect.top);
        profile.writeInt("Screen", "right", rect.right);
        profile.writeInt("Screen", "bottom", rect.bottom);
    }
    app_.writeProfileSettings();
}
