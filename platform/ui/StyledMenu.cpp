/*
 * Keeps one draw mode for the whole program and a list of the menus still alive. Each constructor
 * registers its menu and applies the current mode, and each destructor removes its menu, so
 * setDrawMode restyles only menus that still exist.
 */
#include "platform/ui/StyledMenu.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<StyledMenu*>& allMenus() {
    // Function-local statics are made on first use, before any menu needs them.
    static std::vector<StyledMenu*> menus;
    return menus;
}

StyledMenu::DrawMode& currentMode() {
    static StyledMenu::DrawMode mode = StyledMenu::Default;
    return mode;
}

const char* const kXpSheet =
    "QMenu { background: #fcfcf9; border: 1px solid #8a867a; }"
    "QMenu::item { padding: 3px 24px 3px 30px; background: transparent; }"
    "QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: black; }"
    "QMenu::item:disabled { color: #a0a0a0; }"
    "QMenu::icon { padding-left: 4px; }"
    "QMenu::separator { height: 1px; background: #c5c2b8; margin: 2px 2px 2px 28px; }";

}  // namespace

StyledMenu::StyledMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    allMenus().push_back(this);
    applyMode();
}

StyledMenu::~StyledMenu() {
    auto& menus = allMenus();
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

StyledMenu* StyledMenu::addStyledMenu(const QString& title) {
    auto* menu = new StyledMenu(title, this);
    addMenu(menu);
    return menu;
}

void StyledMenu::setDrawMode(DrawMode mode) {
    currentMode() = mode;
    for (StyledMenu* menu : allMenus())
        menu->applyMode();
}

StyledMenu::DrawMode StyledMenu::drawMode() {
    return currentMode();
}

void StyledMenu::applyMode() {
    // An empty sheet returns the menu to the toolkit's own look.
    setStyleSheet(currentMode() == XP ? kXpSheet : "");
}
