/*
 * Places the application's text settings as a string at an image point, with an undo snapshot, an
 * error report and a redraw.
 */
#include "TextTool.h"

#include "CDemoApp.h"
#include "CDemoDoc.h"
#include "CommandIds.h"
#include "ImageCommandSupport.h"
#include "KitImage.h"

bool placeTextTool(CDemoDoc& doc, QPoint imagePoint) {
    // The tool is reset first, so it is cleared even when the placement is refused.
    doc.tool = -1;
    CDemoApp* app = theApp();
    if (app == nullptr || !doc.HasImage() || doc.RefuseWhileBusy())
        return false;
    doc.SubmitUndo();
    const bool ok =
        doc.image->DrawStringEx(nullptr, imagePoint.x(), imagePoint.y(), &app->textInfo, false);
    kitReport(*doc.image, ok);
    doc.TouchImage();
    doc.Refresh(HINT_REDRAW);
    return ok;
}
