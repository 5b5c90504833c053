// "Options..." and "Palette": the image's saving options and its palette.
#include <algorithm>

#include "demo/ui/app/CDemoApp.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/dialogs/DlgOptions.h"
#include "demo/ui/dialogs/DlgPalette.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "demo/ui/commands/ImageUiCommands.h"
#include "platform/kit/KitImage.h"

// Fills the dialog from the image and writes every value back only when the dialog is accepted.
// The quality is also stored in the application's jpegQuality.
void runOptions(CDemoDoc& doc) {
    KitImage& img = *doc.image;
    DlgOptions dlg(commandParent());
    dlg.quality->value = img.GetJpegQuality();
    dlg.xDpi->value = img.GetXDPI();
    // A negative Y resolution is shown as 0, because the dialog field is unsigned.
    dlg.yDpi->value = uint32_t(std::max(0, img.GetYDPI()));
    dlg.tiffOption = img.GetCodecOption(KIT_FORMAT_TIF);
    dlg.gifOption = img.GetCodecOption(KIT_FORMAT_GIF);
    dlg.jpegOption = img.GetCodecOption(KIT_FORMAT_JPG);
    dlg.pngOption = img.GetCodecOption(KIT_FORMAT_PNG);
    // The dialog reads the document's EXIF data through this pointer while the command runs.
    dlg.jpegInfo = &doc.exifData;
    if (!dlg.run())
        return;
    img.SetJpegQuality(dlg.quality->value);
    img.SetXDPI(dlg.xDpi->value);
    img.SetYDPI(int32_t(dlg.yDpi->value));
    img.SetCodecOption(dlg.tiffOption, KIT_FORMAT_TIF);
    img.SetCodecOption(dlg.gifOption, KIT_FORMAT_GIF);
    img.SetCodecOption(dlg.jpegOption, KIT_FORMAT_JPG);
    img.SetCodecOption(dlg.pngOption, KIT_FORMAT_PNG);
    if (CDemoApp* app = theApp())
        app->jpegQuality = dlg.quality->value;
}

void runPalette(CDemoDoc& doc) {
    KitImage& img = *doc.image;
    DlgPalette dlg(commandParent());
    const KitRGBQuad* colors = img.GetPalette();
    dlg.palette.assign(colors, colors + img.GetNumColors());
    // Nothing changes, and no undo copy is taken, unless the dialog was accepted and the palette
    // edited.
    if (!dlg.run() || !dlg.changed)
        return;
    doc.SubmitUndo();
    const uint32_t oldBits = img.GetBpp();
    bool ok = true;
    // Load option 1 replaces the palette entries in place. Otherwise the image goes to 24 bits and
    // back to its old depth with the edited palette, with diffusion when the option is 3.
    if (dlg.loadOption() == 1) {
        img.SetPalette(dlg.palette.data(), uint32_t(dlg.palette.size()));
    } else {
        ok = img.IncreaseBpp(24) &&
             img.DecreaseBpp(oldBits, dlg.loadOption() == 3, dlg.palette.data(),
                             uint32_t(dlg.palette.size()));
    }
    // A failure is only reported; the image is marked changed and redrawn either way.
    kitReport(img, ok);
    doc.TouchImage();
    doc.Refresh(0);
    doc.UpdateStatusBar();
}
