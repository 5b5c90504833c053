/*
 * Supplies the command ids of the image menu, and takes the filter menu's ids from the shared
 * filter list.
 */
#include "ImageMenuItems.h"

#include "CommandIds.h"
#include "ImageCommandMenus.h"

std::vector<int> imageCommandItems() {
    return {ID_IMAGE_SETTRANSPARENCY, ID_IMAGE_REMOVETRANSPARENCY, 0, ID_IMAGE_OPTIONS};
}

std::vector<int> filterCommandItems() {
    return imageFilterItems();
}
