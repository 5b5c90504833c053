// Zoom, display modes and mouse tools of a document.
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/document/DocumentCommandSets.h"

// The update handlers stop Zoom In at 16 and Zoom Out at 0.125. All three zoom items are disabled
// while stretch mode is on.
void addViewCommands(CDemoDoc& doc) {
    CommandMap& map = doc.commands();
    CDemoDoc* d = &doc;
    map.on(
        ID_VIEW_ZOOMIN, [d] { d->ZoomIn(); },
        [d](CmdUI& ui) { ui.Enable(!d->stretchMode && d->zoom < 16); });
    map.on(
        ID_VIEW_ZOOMOUT, [d] { d->ZoomOut(); },
        [d](CmdUI& ui) { ui.Enable(!d->stretchMode && d->zoom > 0.125f); });
    map.on(
        ID_VIEW_NORMALVIEWING11, [d] { d->NormalViewing(); },
        [d](CmdUI& ui) { ui.Enable(!d->stretchMode && d->zoom != 1.0f); });
    map.on(
        ID_VIEW_STRETCH,
        [d] {
            // Toggles the flag and redraws; the update handler shows the state as a check mark.
            d->stretchMode = !d->stretchMode;
            d->Refresh(HINT_REDRAW);
        },
        [d](CmdUI& ui) { ui.SetCheck(d->stretchMode != 0); });
    map.on(
        ID_VIEW_SMOOTH,
        [d] {
            d->smoothDisplay = !d->smoothDisplay;
            d->Refresh(HINT_REDRAW);
        },
        [d](CmdUI& ui) { ui.SetCheck(d->smoothDisplay != 0); });
    // Command id to tool number. Number 3 belongs to none of these commands, so when tool holds 3,
    // or -1 as set by the Text tool, no tool item is checked.
    const std::pair<int, int> tools[] = {
        {ID_TOOLS_MOVE, 0}, {ID_TOOLS_SELECT, 1}, {ID_TOOLS_ZOOM, 2}, {ID_TOOLS_TRACKER, 4}};
    for (auto [id, tool] : tools) {
        // Writing tool = tool copies the structured binding, which a lambda cannot capture
        // directly before C++20.
        map.on(
            id, [d, tool = tool] { d->tool = tool; },
            [d, tool = tool](CmdUI& ui) { ui.SetCheck(d->tool == tool); });
    }
}
