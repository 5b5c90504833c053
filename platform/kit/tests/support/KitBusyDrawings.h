// Busy but ordinary metafiles: gradients drawn as hundreds of nested filled shapes, a printer
// page of large boxes, a sheet of many lines. Each is drawn whole by the readers within a few
// tenths of a second up to about a second and a half; none may be refused for its drawing work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kittest {

struct BusyDrawing {
    std::string name;
    std::vector<uint8_t> bytes;
    uint32_t width, height;  // the picture drawn
};

std::vector<BusyDrawing> busyDrawings();

// A placeable WMF of `width` x `height` inches: `lines` lines of a 1-pixel pen, each a
// two-point polyline record, across the page.
std::vector<uint8_t> wmfSheetOfLines(int width, int height, int lines);

}  // namespace kittest
