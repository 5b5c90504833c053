// The image commands of the document's Image menu (also the view's context menu) and of its
// Filters menu, as command ids in menu order (0 for a separator). Sets of image commands add
// their ids here.
#pragma once

#include <vector>

std::vector<int> imageCommandItems();
std::vector<int> filterCommandItems();
