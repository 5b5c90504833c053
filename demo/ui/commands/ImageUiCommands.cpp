/*
 * Implements the image commands that run directly on the user-interface thread and lists them,
 * with menu texts and enabling rules, in one static table. Most commands take an undo copy, change
 * the document's image in place, report a failed kit call, and then mark, redraw and update the
 * status bar through one helper. The split commands and Alpha Split instead open new documents
 * numbered with the application's counter, leaving the image as it was. The table also points at
 * the dialog commands defined in the other command files.
 */
#include "demo/ui/commands/ImageUiCommands.h"

#include <QApplication>
#include <QCursor>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/dialogs/DlgLevels.h"
#include "demo/edit/EllipseTransform.h"
#include "demo/ui/framework/ImageCommandIds.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "platform/kit/KitImage.h"
#include "demo/edit/SelectionCrop.h"

namespace {

// Redraws after the image changed in place; hint 1025 when its size may have changed.
void changed(CDemoDoc& doc, bool newSize = false) {
    doc.TouchImage();
    doc.Refresh(newSize ? HINT_NEW_IMAGE : HINT_REDRAW);
    doc.UpdateStatusBar();
}

void ellipse(CDemoDoc& doc) {
    doc.SubmitUndo();
    kitReport(*doc.image, ellipseTransform(*doc.image));
    changed(doc);
}

void pseudoColors(CDemoDoc& doc) {
    doc.SubmitUndo();
    KitImage& img = *doc.image;
    // Grey images skip the conversion. The hue palette is applied only after a successful
    // conversion, so a failure reports the conversion's error.
    bool ok = img.IsGrayScale() || img.GrayScale();
    ok = ok && img.HuePalette(1);
    kitReport(img, ok);
    changed(doc);
}

void crop(CDemoDoc& doc) {
    doc.SubmitUndo();
    // The selection is dropped only when the crop succeeds. The new-image hint is used either way.
    const bool ok = cropToSelection(*doc.image, doc.selectionPoints.data(), doc.selectionPointCount,
                                    doc.rotatableSelection != 0);
    if (kitReport(*doc.image, ok))
        doc.selectionPointCount = 0;
    changed(doc, true);
}

void alphaRemove(CDemoDoc& doc) {
    doc.SubmitUndo();
    doc.image->AlphaDelete();
    // Besides deleting the channel, the maximum alpha is reset to 255.
    doc.image->AlphaSetMax(255);
    changed(doc);
}

void alphaOpacity(CDemoDoc& doc) {
    DlgOpacity dlg(commandParent());
    // The dialog starts at the current maximum alpha. An image without alpha gets a channel
    // created before the new maximum is set.
    dlg.level->value = doc.image->AlphaGetMax();
    if (!dlg.run())
        return;
    doc.SubmitUndo();
    KitImage& img = *doc.image;
    if (!img.AlphaIsValid() && !kitReport(img, img.AlphaCreate()))
        return;
    img.AlphaSetMax(dlg.level->value);
    changed(doc);
}

void alphaInvert(CDemoDoc& doc) {
    doc.SubmitUndo();
    kitReport(*doc.image, doc.image->AlphaInvert());
    changed(doc);
}

void alphaPaletteToggle(CDemoDoc& doc) {
    doc.SubmitUndo();
    doc.image->AlphaPaletteEnable(!doc.image->AlphaPaletteIsEnabled());
    changed(doc);
}

void alphaStrip(CDemoDoc& doc) {
    doc.SubmitUndo();
    KitRGBQuad white;
    // The transparent colour is set to white before the alpha is stripped.
    white.red = white.green = white.blue = 255;
    doc.image->SetTransColor(white);
    kitReport(*doc.image, doc.image->AlphaStrip());
    changed(doc);
}

void alphaSplit(CDemoDoc& doc) {
    // No undo copy is taken: the image is only read, and the alpha goes to a new document.
    doc.StartStopwatch();
    auto alpha = std::make_unique<KitImage>();
    if (!kitReport(*doc.image, doc.image->AlphaSplit(alpha.get())))
        return;
    doc.StopStopwatch();
    const int number = nextImageNumber();
    openImageDocument(std::move(alpha),
                      QString("Alpha Channel %1 from %2").arg(number).arg(doc.GetTitle()));
    doc.UpdateStatusBar();
}

void alphaFromLightness(CDemoDoc& doc) {
    // No undo copy: this command cannot be undone.
    KitImage grey(*doc.image, true, false, false);
    // The copy is raised to at least 8 bits and inverted before the grey conversion. Each alpha
    // value therefore follows the negative of the pixel's lightness.
    bool ok = grey.GetBpp() >= 8 || grey.IncreaseBpp(8);
    ok = ok && grey.Negative() && grey.GrayScale();
    if (!kitReport(grey, ok))
        return;
    kitReport(*doc.image, doc.image->AlphaSetFrom(grey));
    changed(doc);
}

// One Split command: its id, the space number passed to KitImage::Split, and the channel names
// used in titles. A null fourth name means three channels.
struct ChannelSplit {
    int id;
    int space;
    const char* names[4];
};

const ChannelSplit kSplits[] = {
    {ID_IMAGE_SPLIT_RGB, 0, {"Red", "Green", "Blue", nullptr}},
    {ID_IMAGE_SPLIT_YUV, 2, {"Y", "U", "V", nullptr}},
    {ID_IMAGE_SPLIT_HSL, 1, {"Hue", "Saturation", "Lightness", nullptr}},
    {ID_IMAGE_SPLIT_YIQ, 3, {"Y", "I", "Q", nullptr}},
    {ID_IMAGE_SPLIT_XYZ, 4, {"X", "Y", "Z", nullptr}},
    {ID_IMAGE_SPLIT_CMYK, 5, {"C", "M", "Y", "K"}},
};

template <int Id>
void split(CDemoDoc& doc) {
    // Id must appear in kSplits; otherwise channels stays null. The table below instantiates only
    // ids listed there.
    const ChannelSplit* channels = nullptr;
    for (const ChannelSplit& s : kSplits)
        if (s.id == Id)
            channels = &s;
    doc.StartStopwatch();
    std::unique_ptr<KitImage> parts[4];
    // CMYK is the only four-channel entry. The others pass null as the fourth plane.
    const int count = channels->names[3] ? 4 : 3;
    for (int i = 0; i < count; ++i)
        parts[i] = std::make_unique<KitImage>();
    const bool ok = doc.image->Split(channels->space, parts[0].get(), parts[1].get(),
                                     parts[2].get(), count == 4 ? parts[3].get() : nullptr);
    doc.StopStopwatch();
    if (!kitReport(*doc.image, ok))
        return;
    const int number = nextImageNumber();  // one number for every channel
    const QString title = doc.GetTitle();
    // Titles look like "Red Channel 5 from photo", with the source document's title last.
    for (int i = 0; i < count; ++i)
        openImageDocument(
            std::move(parts[i]),
            QString("%1 Channel %2 from %3").arg(channels->names[i]).arg(number).arg(title));
    doc.UpdateStatusBar();
}

void repair(CDemoDoc& doc) {
    DlgRepair dlg(commandParent());
    if (!dlg.run())
        return;
    doc.SubmitUndo();
    // The wait cursor covers only the Repair call and is restored before any error box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    doc.StartStopwatch();
    const bool ok =
        doc.image->Repair(dlg.radius->value, dlg.iterations->value, dlg.colorSpace->currentIndex());
    doc.StopStopwatch();
    QApplication::restoreOverrideCursor();
    kitReport(*doc.image, ok);
    changed(doc);
}

bool hasSelection(const CDemoDoc& doc) {
    // A rotatable selection counts only with exactly five points; otherwise the image's own
    // selection decides.
    return (doc.rotatableSelection && doc.selectionPointCount == 5) ||
           doc.image->SelectionIsValid();
}

bool hasPalette(const CDemoDoc& doc) {
    // Palette is enabled only for images with at least one palette entry.
    return doc.image->GetNumColors() > 0;
}

bool hasAlpha(const CDemoDoc& doc) {
    return doc.image->AlphaIsValid();
}

bool hasAlphaPalette(const CDemoDoc& doc) {
    return doc.image->AlphaPaletteIsValid();
}

// Strip needs something to strip: an alpha channel or a palette with alphas.
bool hasAnyAlpha(const CDemoDoc& doc) {
    return hasAlpha(doc) || hasAlphaPalette(doc);
}

}  // namespace

const std::vector<ImageUiCommand>& imageUiCommands() {
    // Built on first call. A null text means the command table holds the text. A null rule means
    // the command needs only an image and an idle worker.
    static const std::vector<ImageUiCommand> commands = {
        {ID_IMAGE_ELLIPSE_TRANSFORM, nullptr, ellipse, nullptr},
        {ID_IMAGE_PSEUDOCOLORS, "Pseudo Colors", pseudoColors, nullptr},
        {ID_IMAGE_CROP, "Crop", crop, hasSelection},
        {ID_ALPHA_REMOVE, "Remove", alphaRemove, hasAlpha},
        {ID_ALPHA_OPACITY, "Opacity...", alphaOpacity, nullptr},
        {ID_ALPHA_INVERT, "Invert", alphaInvert, hasAlpha},
        {ID_ALPHA_PALETTE_TOGGLE, "Toggle Alpha Palette ", alphaPaletteToggle, hasAlphaPalette},
        {ID_ALPHA_STRIP, "Strip", alphaStrip, hasAnyAlpha},
        {ID_ALPHA_SPLIT, "Split", alphaSplit, hasAlpha},
        {ID_ALPHA_CREATE_FROM_LIGHTNESS, "Create from lightness", alphaFromLightness, nullptr},
        {ID_IMAGE_SPLIT_RGB, "Split to RGB", split<ID_IMAGE_SPLIT_RGB>, nullptr},
        {ID_IMAGE_SPLIT_YUV, "Split to YUV", split<ID_IMAGE_SPLIT_YUV>, nullptr},
        {ID_IMAGE_SPLIT_HSL, "Split to HSL", split<ID_IMAGE_SPLIT_HSL>, nullptr},
        {ID_IMAGE_SPLIT_YIQ, "Split to YIQ", split<ID_IMAGE_SPLIT_YIQ>, nullptr},
        {ID_IMAGE_SPLIT_XYZ, "Split to XYZ", split<ID_IMAGE_SPLIT_XYZ>, nullptr},
        {ID_IMAGE_SPLIT_CMYK, "Split to CMYK", split<ID_IMAGE_SPLIT_CMYK>, nullptr},
        {ID_VIEW_PALETTE, nullptr, runPalette, hasPalette},
        {ID_IMAGE_COMBINE, "Combine ...", runCombine, nullptr},
        {ID_IMAGE_FFT, "FFT...", runFFT, nullptr},
        {ID_IMAGE_REPAIR, "Repair...", repair, nullptr},
        {ID_IMAGE_MIX, "Mix ...", runMix, nullptr},
        {ID_IMAGE_JPEG_COMPRESSION, "JPEG compression ...", runJpegCompression, nullptr},
        {ID_IMAGE_OPTIONS, nullptr, runOptions, nullptr},
    };
    return commands;
}
