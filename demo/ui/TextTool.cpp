#include "TextTool.h"

#include <memory>

#include "CDemoApp.h"
#include "CDemoDoc.h"
#include "CommandIds.h"
#include "DlgPlaceText.h"
#include "ImageCommandSupport.h"
#include "KitImage.h"

bool placeTextTool(CDemoDoc& doc, QPoint imagePoint) {
    doc.tool = -1;
    CDemoApp* app = theApp();
    if (app == nullptr || !doc.HasImage() || doc.RefuseWhileBusy())
        return false;
    doc.SubmitUndo();
    auto info = std::make_unique<tagKitTextInfo>();
    kitTextInfoFromSettings(app->textInfo, *info);
    const bool ok =
        doc.image->DrawStringEx(nullptr, imagePoint.x(), imagePoint.y(), info.get(), false);
    kitReport(*doc.image, ok);
    doc.TouchImage();
    doc.Refresh(HINT_REDRAW);
    return ok;
}
