/*
 * Lists the Image and Filters menu command ids in menu order, 0 marking a separator.
 */
#include "demo/ui/commands/ImageMenuItems.h"

#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/commands/ImageCommandMenus.h"

std::vector<int> imageCommandItems() {
    return {ID_IMAGE_SETTRANSPARENCY, ID_IMAGE_REMOVETRANSPARENCY, 0, ID_IMAGE_OPTIONS};
}

std::vector<int> filterCommandItems() {
    return imageFilterItems();
}
