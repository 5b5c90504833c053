// Commands that make a new document from one or more open documents: Combine, FFT, Mix and
// the JPEG compression preview. Each times itself with the stopwatch of the active document.
#include <vector>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/app/DlgDocuments.h"
#include "demo/ui/dialogs/DlgLevels.h"
#include "demo/ui/commands/ImageCommandSupport.h"
#include "demo/ui/commands/ImageUiCommands.h"
#include "platform/kit/KitImage.h"

namespace {

// The channel image Combine takes from a document: a grey copy (0) or red, green or blue.
std::unique_ptr<KitImage> channelImage(const KitImage& image, int channel) {
    auto result = std::make_unique<KitImage>();
    // Channel 0 converts a copy to grey, so the source stays unchanged. Any other index splits in
    // space 0 and keeps one plane: 1 red, 2 green, anything else blue.
    if (channel == 0) {
        *result = image;
        if (!result->GrayScale())
            return nullptr;
        return result;
    }
    KitImage r, g, b;
    if (!image.Split(0, &r, &g, &b))
        return nullptr;
    *result = channel == 1 ? r : channel == 2 ? g : b;
    return result;
}

}  // namespace

void runCombine(CDemoDoc& doc) {
    DlgCombine dlg(commandParent());
    if (!dlg.run())
        return;
    doc.StartStopwatch();
    // Slots whose source is empty or has no image stay null and reach Combine as null.
    std::unique_ptr<KitImage> parts[4];
    for (int i = 0; i < 4; ++i) {
        CDemoDoc* source = dlg.source(i);
        if (source == nullptr || !source->HasImage())
            continue;
        parts[i] = channelImage(*source->image, dlg.channels[i]->currentIndex());
        if (!parts[i])
            return (void)kitReport(*source->image, false);
    }
    auto result = std::make_unique<KitImage>();
    const bool ok = result->Combine(parts[0].get(), parts[1].get(), parts[2].get(), parts[3].get(),
                                    dlg.colorSpace->currentIndex());
    doc.StopStopwatch();
    if (!kitReport(*result, ok))
        return;
    // The title takes the counter's current value, which is then raised; for example, a counter at
    // 7 gives NewImage7.
    openImageDocument(std::move(result), QString("NewImage%1").arg(nextImageNumber()));
    doc.UpdateStatusBar();
}

void runFFT(CDemoDoc& doc) {
    DlgFFT dlg(commandParent());
    if (!dlg.run())
        return;
    CDemoDoc* realDoc = dlg.realDoc();
    CDemoDoc* imagDoc = dlg.imaginaryDoc();
    // At least one of the two documents is needed. A missing half becomes an 8-bit grey-palette
    // image the size of the other.
    if (realDoc == nullptr && imagDoc == nullptr)
        return;
    doc.StartStopwatch();
    KitImage real, imag;
    auto blackLike = [](KitImage& out, const KitImage& other) {
        out.Create(other.GetWidth(), other.GetHeight(), 8);
        out.SetGrayPalette();
    };
    // The inputs are copies, so the chosen documents are never changed.
    if (realDoc)
        real = *realDoc->image;
    if (imagDoc)
        imag = *imagDoc->image;
    if (!realDoc)
        blackLike(real, imag);
    if (!imagDoc)
        blackLike(imag, real);
    auto dstReal = std::make_unique<KitImage>();
    auto dstImag = std::make_unique<KitImage>();
    const bool magnitude = dlg.magnitude->value;
    // The direction is -1 when Inverse is checked, else 1. With the magnitude option the titles
    // below name the outputs magnitude and phase instead of real and imaginary.
    const bool ok = dstReal->FFT2(&real, &imag, dstReal.get(), dstImag.get(),
                                  dlg.inverse->value ? -1 : 1, dlg.force->value, magnitude);
    doc.StopStopwatch();
    if (!kitReport(*dstReal, ok))
        return;
    // Both results share one counter value, for example FFT Real 4 and FFT Imag 4.
    const int number = nextImageNumber();
    openImageDocument(std::move(dstReal),
                      QString(magnitude ? "FFT Magnitude %1" : "FFT Real %1").arg(number));
    openImageDocument(std::move(dstImag),
                      QString(magnitude ? "FFT Phase %1" : "FFT Imag %1").arg(number));
    doc.UpdateStatusBar();
}

void runMix(CDemoDoc& doc) {
    DlgMix dlg(commandParent());
    if (!dlg.run())
        return;
    CDemoDoc* dst = dlg.destinationDoc();
    CDemoDoc* src = dlg.sourceDoc();
    // Both documents must exist and hold images; otherwise the command ends without a message.
    if (dst == nullptr || src == nullptr || !dst->HasImage() || !src->HasImage())
        return;
    doc.StartStopwatch();
    // Mix works on a copy of the destination image, so the destination document keeps its image.
    auto result = std::make_unique<KitImage>(*dst->image);
    const bool ok = result->Mix(*src->image, dlg.op(), dlg.xOffset->value, dlg.yOffset->value,
                                dlg.mixAlpha->value);
    doc.StopStopwatch();
    if (!kitReport(*result, ok))
        return;
    openImageDocument(std::move(result), QString("Mix %1").arg(nextImageNumber()));
    doc.UpdateStatusBar();
}

void runJpegCompression(CDemoDoc& doc) {
    DlgJpegCompression dlg(commandParent());
    if (!dlg.run())
        return;
    doc.StartStopwatch();
    KitImage copy(*doc.image);
    // Colour images below 24 bits are raised to 24 before encoding; grey images keep their depth.
    if (!copy.IsGrayScale() && copy.GetBpp() < 24 && !kitReport(copy, copy.IncreaseBpp(24)))
        return;
    copy.SetTransIndex(-1);
    const int quality = dlg.level->value;
    // The quality is capped at 255 before narrowing to 8 bits, so 300 becomes 255 instead of
    // wrapping to 44.
    copy.SetJpegQuality(uint8_t(quality > 255 ? 255 : quality));
    // Radio id 1 selects JPC; any other choice selects JPG.
    const uint32_t format = dlg.format->checkedId() == 1 ? KIT_FORMAT_JPC : KIT_FORMAT_JPG;
    std::vector<uint8_t> encoded;
    if (!kitReport(copy, copy.Encode(encoded, format)))
        return;
    // Decoding the encoded bytes back shows the compression result. The title records the quality
    // and the encoded size in bytes.
    auto decoded = std::make_unique<KitImage>(format);
    if (!kitReport(*decoded, decoded->Decode(encoded.data(), encoded.size(), format)))
        return;
    doc.StopStopwatch();
    openImageDocument(std::move(decoded), QString("Jpeg compr. %1, q = %2, size = %3")
                                              .arg(nextImageNumber())
                                              .arg(quality)
                                              .arg(encoded.size()));
    doc.UpdateStatusBar();
}
