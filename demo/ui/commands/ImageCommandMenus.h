// Menu texts of the image editing commands and how the Image and Filters menus group them.
#pragma once

#include <vector>

#include "demo/ui/commands/CommandTable.h"

// Texts of every image editing command that the command table does not hold itself.
std::vector<CommandInfo> imageEditingCommandInfos();

struct ImageSubmenu {
    const char* title;
    std::vector<int> ids;  // 0: separator
};
// The Image menu's submenus of editing commands, by kind.
const std::vector<ImageSubmenu>& imageEditingSubmenus();
// The Filters menu: its submenus of linear and non-linear filters, then its other items.
const std::vector<ImageSubmenu>& imageFilterSubmenus();
std::vector<int> imageFilterItems();
