#include "demo/ui/framework/KitQImage.h"

#include <cstring>

#include "platform/kit/KitImage.h"

namespace {

// The palette as ARGB words: opaque, or the palette's own alphas when the image uses them;
// the transparent index gets alpha 0.
void paletteWords(const KitImage& image, bool transparent, bool paletteAlpha, QRgb (&words)[256]) {
    const KitRGBQuad* palette = image.GetPalette();
    uint32_t count = image.GetNumColors();
    for (uint32_t i = 0; i < 256; ++i) {
        KitRGBQuad c = (palette && i < count) ? palette[i] : KitRGBQuad{};
        if (!palette)
            c = KitRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        words[i] = qRgba(c.red, c.green, c.blue, paletteAlpha ? c.alpha : 255);
    }
    if (transparent && image.GetTransIndex() >= 0 && image.GetTransIndex() < 256)
        words[image.GetTransIndex()] &= 0x00ffffffu;
}

void convertIndexedRow(const uint8_t* src, uint32_t width, uint32_t bpp, const QRgb* words,
                       QRgb* out) {
    for (uint32_t x = 0; x < width; ++x) {
        uint32_t index;
        if (bpp == 8)
            index = src[x];
        else if (bpp == 4)
            index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f;
        else
            index = (src[x >> 3] >> (7 - (x & 7))) & 1;
        out[x] = words[index];
    }
}

void convertTrueColourRow(const uint8_t* src, uint32_t width, QRgb* out) {
    for (uint32_t x = 0; x < width; ++x, src += 3)
        out[x] = 0xff000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
}

}  // namespace

QImage kitToQImage(const KitImage& image) {
    if (!image.IsValid())
        return QImage();
    const uint32_t width = image.GetWidth();
    const uint32_t height = image.GetHeight();
    const uint32_t bpp = image.GetBpp();
    const bool hasAlpha = image.AlphaIsValid();
    const bool transparent = image.IsTransparent();
    const bool paletteAlpha = bpp <= 8 && image.AlphaPaletteIsEnabled();
    QImage picture(
        int(width), int(height),
        (hasAlpha || transparent || paletteAlpha) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    QRgb words[256];
    if (bpp <= 8)
        paletteWords(image, transparent, paletteAlpha, words);
    const KitRGBQuad key = image.GetTransColor();
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = image.GetBits(row);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(int(height - 1 - row)));
        if (bpp <= 8)
            convertIndexedRow(src, width, bpp, words, out);
        else
            convertTrueColourRow(src, width, out);
        if (bpp > 8 && transparent) {
            const QRgb keyWord = qRgb(key.red, key.green, key.blue);
            for (uint32_t x = 0; x < width; ++x)
                if (out[x] == keyWord)
                    out[x] &= 0x00ffffffu;
        }
        if (hasAlpha) {
            // The plane as every reader sees it (scaled by the image's opacity), on top of the
            // palette's alpha or the transparent colour.
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t a = image.AlphaGetEffective(int32_t(x), int32_t(row));
                const uint32_t under = out[x] >> 24;
                out[x] = (out[x] & 0x00ffffffu) | (((a * under + 127) / 255) << 24);
            }
        }
    }
    return picture;
}

bool qImageToKit(const QImage& picture, KitImage& image) {
    if (picture.isNull())
        return false;
    QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const uint32_t width = uint32_t(rgb.width());
    const uint32_t height = uint32_t(rgb.height());
    if (image.Create(width, height, 24) == nullptr)
        return false;
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* src = rgb.constScanLine(int(height - 1 - row));
        uint8_t* dst = image.GetBits(row);
        for (uint32_t x = 0; x < width; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return true;
}
