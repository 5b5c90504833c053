/*
 * Draws the application's text settings into a document's image at a clicked point, after an undo
 * step, then redraws.
 */
#include "demo/ui/document/TextTool.h"

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "platform/kit/KitImage.h"

bool placeTextTool(CDemoDoc& doc, QPoint imagePoint) {
    // The tool is reset before any check, so even a refused click ends the Text tool.
    doc.tool = -1;
    CDemoApp* app = theApp();
    if (app == nullptr || !doc.HasImage() || doc.RefuseWhileBusy())
        return false;
    doc.SubmitUndo();
    const bool ok =
        doc.image->DrawStringEx(nullptr, imagePoint.x(), imagePoint.y(), &app->textInfo, false);
    // The result is reported, and the image is touched and redrawn even when drawing failed.
    kitReport(*doc.image, ok);
    doc.TouchImage();
    doc.Refresh(HINT_REDRAW);
    return ok;
}
