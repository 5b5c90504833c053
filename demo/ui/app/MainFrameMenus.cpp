// The menus of the main window: menu 128 while no document is open, menu 129 while
// documents are open, and the view's context menu 142. Item 0 is a separator.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenuBar>

#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/commands/ImageCommandMenus.h"
#include "demo/ui/commands/ImageMenuItems.h"
#include "platform/ui/StyledMenu.h"

// Appends the ids in order: 0 adds a separator, and an id that action() gives no action for is
// skipped without leaving a gap, so a separator written next to it still appears.
void CMainFrame::fillMenu(QMenu* menu, const std::vector<int>& ids) {
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else if (QAction* a = action(id))
            menu->addAction(a);
    }
}

// Every menu made here refreshes the command states through updateCommands just before it opens;
// the parent owns the menu, so the frame keeps both bar sets alive while the bar switches between
// them.
StyledMenu* CMainFrame::makeMenu(const QString& title, const std::vector<int>& ids,
                                 QWidget* parent) {
    auto* menu = new StyledMenu(title, parent);
    fillMenu(menu, ids);
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommands);
    return menu;
}

// Without a document, the resource loaders and the demos sit flat in the Image menu. With one, the
// image commands and editing submenus come first and the same two lists move into the Resources
// and Demo submenus, where Demo also gains a separator and the ellipse transform.
void CMainFrame::buildImageMenu(StyledMenu* image, bool withDocument) {
    const std::vector<int> resources = {ID_IMAGE_LOAD_BITMAP_RESOURCE, ID_IMAGE_LOAD_JPEG_RESOURCE,
                                        ID_IMAGE_LOAD_ICON_RESOURCE,   ID_IMAGE_LOAD_PNG_RESOURCE,
                                        ID_IMAGE_LOAD_GIF_RESOURCE,    ID_IMAGE_LOAD_TIF_RESOURCE};
    const std::vector<int> demos = {ID_IMAGE_SAVE_MULTIPAGE_TIFF, ID_IMAGE_SAVE_ANIMATED_GIF,
                                    ID_IMAGE_DOWNLOAD_FROM_URL, ID_IMAGE_CREATE_FROM_ARRAY};
    if (!withDocument) {
        fillMenu(image, resources);
        fillMenu(image, demos);
        return;
    }
    fillMenu(image, imageCommandItems());
    addEditingSubmenus(image);
    image->addSeparator();
    StyledMenu* res = image->addStyledMenu("Resources");
    fillMenu(res, resources);
    StyledMenu* demo = image->addStyledMenu("Demo");
    fillMenu(demo, demos);
    fillMenu(demo, {0, ID_IMAGE_ELLIPSE_TRANSFORM});
    // Submenus from addStyledMenu get the same updateCommands hook that makeMenu gives its menus,
    // so their items are current when opened.
    for (QMenu* sub : {static_cast<QMenu*>(res), static_cast<QMenu*>(demo)})
        connect(sub, &QMenu::aboutToShow, this, &CMainFrame::updateCommands);
}

// The separator keeps the editing submenus apart from whatever the caller put above them, in both
// the document Image menu and the context menu.
void CMainFrame::addEditingSubmenus(StyledMenu* menu) {
    menu->addSeparator();
    addSubmenus(menu, imageEditingSubmenus());
}

// Adds one submenu per group, in the groups' order, titled from the group and filled by fillMenu.
void CMainFrame::addSubmenus(StyledMenu* menu, const std::vector<ImageSubmenu>& groups) {
    for (const ImageSubmenu& group : groups) {
        StyledMenu* sub = menu->addStyledMenu(group.title);
        fillMenu(sub, group.ids);
        connect(sub, &QMenu::aboutToShow, this, &CMainFrame::updateCommands);
    }
}

// Builds the no-document bar set, the document bar set and the context menu once, then lets
// updateMenuBar put the right set on the bar.
void CMainFrame::createMenus() {
    const std::vector<int> fileDefault = {ID_FILE_NEW,
                                          ID_FILE_OPEN,
                                          0,
                                          ID_IMAGE_SELECT_SOURCE,
                                          ID_IMAGE_ACQUIRE,
                                          ID_IMAGE_CAPTURE,
                                          0,
                                          ID_FILE_PRINT_SETUP,
                                          0};
    const std::vector<int> fileDocument = {ID_FILE_NEW,
                                           ID_FILE_OPEN,
                                           ID_FILE_CLOSE,
                                           ID_FILE_SAVE,
                                           ID_FILE_SAVE_AS,
                                           0,
                                           ID_IMAGE_SELECT_SOURCE,
                                           ID_IMAGE_ACQUIRE,
                                           ID_IMAGE_CAPTURE,
                                           0,
                                           ID_FILE_PRINT,
                                           ID_FILE_PRINT_PREVIEW,
                                           ID_FILE_PRINT_SETUP,
                                           0};
    // Called once for each View menu, so each gets its own Menu Style submenu parented to that
    // View menu.
    auto menuStyle = [this](QWidget* parent) {
        return makeMenu("Menu Style", {ID_VIEW_MENUSTYLE_DEFAULT, ID_VIEW_MENUSTYLE_XP}, parent);
    };

    std::vector<int> recent;
    // Nine recent-file ids, ID_FILE_MRU_FIRST to ID_FILE_MRU_FIRST + 8, then a separator and Exit;
    // both File menus end with these eleven items.
    for (int i = 0; i < 9; ++i)
        recent.push_back(ID_FILE_MRU_FIRST + i);
    recent.push_back(0);
    recent.push_back(ID_APP_EXIT);
    // Takes the list by value and returns it extended, so fileDefault and fileDocument stay
    // unchanged; fileDefault's nine items become twenty.
    const auto withRecent = [&recent](std::vector<int> items) {
        items.insert(items.end(), recent.begin(), recent.end());
        return items;
    };

    // Menu 128: no document open.
    defaultMenus_.push_back(makeMenu("&File", withRecent(fileDefault), this));
    defaultMenus_.push_back(makeMenu("&Edit", {ID_EDIT_PASTE}, this));
    StyledMenu* view =
        makeMenu("&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_HISTOGRAM}, this);
    view->addMenu(menuStyle(view));
    fillMenu(view, {ID_VIEW_FULLSCREEN});
    defaultMenus_.push_back(view);
    // Made empty so that buildImageMenu can fill it; makeMenu has already hooked it to
    // updateCommands.
    StyledMenu* image = makeMenu("Image", {}, this);
    buildImageMenu(image, false);
    defaultMenus_.push_back(image);
    defaultMenus_.push_back(makeMenu("NBX", {ID_NBX_BATCH_CONVERSION_APP}, this));
    defaultMenus_.push_back(makeMenu("&Help", {ID_APP_ABOUT}, this));

    // Menu 129: documents open.
    documentMenus_.push_back(makeMenu("&File", withRecent(fileDocument), this));
    documentMenus_.push_back(makeMenu(
        "&Edit", {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}, this));
    StyledMenu* docView = makeMenu(
        "&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_HISTOGRAM, ID_VIEW_PALETTE, 0},
        this);
    docView->addMenu(makeMenu(
        "Tools", {ID_TOOLS_MOVE, ID_TOOLS_SELECT, ID_TOOLS_ZOOM, ID_TOOLS_TEXT, ID_TOOLS_TRACKER},
        docView));
    docView->addMenu(menuStyle(docView));
    fillMenu(docView, {0, ID_VIEW_STRETCH, ID_VIEW_SMOOTH, ID_VIEW_FULLSCREEN, 0, ID_VIEW_ZOOMIN,
                       ID_VIEW_ZOOMOUT, ID_VIEW_NORMALVIEWING11});
    documentMenus_.push_back(docView);
    StyledMenu* docImage = makeMenu("Image", {}, this);
    buildImageMenu(docImage, true);
    documentMenus_.push_back(docImage);
    documentMenus_.push_back(
        makeMenu("NBX",
                 {ID_NBX_DEFAULTS, ID_NBX_CROP, ID_NBX_SCRATCH_DUST, ID_NBX_INPAINT,
                  ID_NBX_SAVE_TIFF48, 0, ID_NBX_BATCH_CONVERSION},
                 this));
    // The filter submenus come first, then the plain filter items below them.
    StyledMenu* filters = makeMenu("Filters", {}, this);
    addSubmenus(filters, imageFilterSubmenus());
    fillMenu(filters, filterCommandItems());
    documentMenus_.push_back(filters);
    // Kept in windowMenu_ so fillWindowList can append the open windows. It is connected after
    // makeMenu's hook, so Qt runs updateCommands before fillWindowList each time the menu opens.
    windowMenu_ = makeMenu("&Window",
                           {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ,
                            ID_WINDOW_ARRANGE, 0, ID_WINDOW_CLOSEALL, ID_WINDOW_DUPLICATE},
                           this);
    connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::fillWindowList);
    documentMenus_.push_back(windowMenu_);
    documentMenus_.push_back(makeMenu("&Help", {ID_APP_ABOUT}, this));

    // Menu 142: the view's context menu.
    std::vector<int> context = {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_COPY, ID_EDIT_PASTE, 0};
    for (int id : imageCommandItems())
        context.push_back(id);
    contextMenu_ = makeMenu(QString(), context, this);
    addEditingSubmenus(contextMenu_);

    // Puts one set on the bar at once, so the bar is not empty after construction.
    updateMenuBar();
}

void CMainFrame::updateMenuBar() {
    // Any sub window in the list, hidden or not, counts as an open document.
    const bool documents = !mdiArea_->subWindowList().isEmpty();
    // Rebuilds only when the set changes; the empty-bar test forces the first fill even when
    // documentMenuShown_ already matches.
    if (documents == documentMenuShown_ && !menuBar()->actions().isEmpty())
        return;
    documentMenuShown_ = documents;
    // clear() only takes the menus off the bar; they stay owned by the frame and are added again
    // on the next switch.
    menuBar()->clear();
    for (QMenu* menu : documents ? documentMenus_ : defaultMenus_)
        menuBar()->addMenu(menu);
}

QMenu* CMainFrame::contextMenu() const {
    return contextMenu_;
}

// Runs each time the Window menu opens: it drops the separator and entries from the last opening,
// then lists the visible windows in creation order.
void CMainFrame::fillWindowList() {
    // The open document windows after the commands, numbered, the active one checked; the
    // tool tip and status tip hold the whole title.
    for (QAction* entry : windowListActions_) {
        windowMenu_->removeAction(entry);
        entry->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        if (window->isHidden())
            continue;
        // The separator is added only before the first visible window, so with no visible window
        // the menu ends at Duplicate.
        if (number == 0)
            windowListActions_.push_back(windowMenu_->addSeparator());
        ++number;
        // Windows one to nine get an ampersand mnemonic and later ones get none: the third reads
        // "&3 title", the twelfth "12 title".
        const QString key = number < 10 ? QString("&%1 ").arg(number) : QString("%1 ").arg(number);
        QAction* entry = windowMenu_->addAction(key + window->windowTitle());
        entry->setCheckable(true);
        // Only the active sub window is checked; the entries are rebuilt on each opening, so the
        // check follows the current activation.
        entry->setChecked(window == mdiArea_->activeSubWindow());
        entry->setToolTip(window->toolTip());
        entry->setStatusTip(window->toolTip());
        // QPointer goes null if the window is destroyed before the entry is triggered, and the
        // handler then does nothing.
        QPointer<QMdiSubWindow> target(window);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target)
                mdiArea_->setActiveSubWindow(target);
        });
        windowListActions_.push_back(entry);
    }
}

QMenu* CMainFrame::windowMenu() const {
    return windowMenu_;
}
