/*
 * Turns the kit's bottom-up pixel rows into Qt colour words, one display row at a time. The
 * constructor settles the output format, the transparent key of a true-colour image and a 256-word
 * lookup for images of 8 bpp or fewer. span reads a run of columns and gather reads chosen
 * columns; both flip y to the kit row and end in finish, which applies the key and the alpha
 * plane. Only a reference to the image is held, and each call reads its pixels afresh.
 */
#include "demo/ui/framework/KitPixelWords.h"

#include "platform/kit/KitImage.h"

KitPixelWords::KitPixelWords(const KitImage& image)
    : image_(image), bpp_(image.GetBpp()), hasAlpha_(image.AlphaIsValid()),
      keyed_(image.GetBpp() > 8 && image.IsTransparent()) {
    const bool transparent = image.IsTransparent();
    const bool paletteAlpha = bpp_ <= 8 && image.AlphaPaletteIsEnabled();
    format_ = (hasAlpha_ || transparent || paletteAlpha) ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32;
    if (keyed_) {
        const KitRGBQuad key = image.GetTransColor();
        // Built opaque (alpha ff) so it equals the words span produces for true-colour pixels.
        key_ = qRgb(key.red, key.green, key.blue);
    }
    // True-colour pixels are read directly, so the lookup is not filled.
    if (bpp_ > 8)
        return;
    // The palette as words: opaque, or the palette's own alphas when the image uses them; the
    // transparent index gets alpha 0. An image without a palette is grey.
    const KitRGBQuad* palette = image.GetPalette();
    const uint32_t count = image.GetNumColors();
    // All 256 entries are filled so that any index read from a row gives a defined word; indices
    // past the palette's count take a value-initialised quad.
    for (uint32_t i = 0; i < 256; ++i) {
        KitRGBQuad c = (palette && i < count) ? palette[i] : KitRGBQuad{};
        if (!palette)
            c = KitRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        words_[i] = qRgba(c.red, c.green, c.blue, paletteAlpha ? c.alpha : 255);
    }
    // The range check skips a negative index, which stands for none.
    if (transparent && image.GetTransIndex() >= 0 && image.GetTransIndex() < 256)
        words_[image.GetTransIndex()] &= 0x00ffffffu;
}

// At 4 bpp the high nibble comes first (x = 1 reads the low nibble of byte 0); any other depth is
// read as 1 bit, most significant bit first (x = 10 reads bit 5 of byte 1).
uint32_t KitPixelWords::index(const uint8_t* row, int x) const {
    if (bpp_ == 8)
        return row[x];
    if (bpp_ == 4)
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0f;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void KitPixelWords::span(int y, int x0, int count, QRgb* out) const {
    // Kit rows run bottom-up: with a height of 100, display row 0 is kit row 99.
    const uint32_t kitRow = image_.GetHeight() - 1 - uint32_t(y);
    const uint8_t* row = image_.GetBits(kitRow);
    if (bpp_ > 8) {
        // Every depth above 8 is read as three bytes a pixel in blue, green, red order, with alpha
        // forced to ff.
        const uint8_t* src = row + 3 * size_t(x0);
        for (int i = 0; i < count; ++i, src += 3)
            out[i] = 0xff000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
    } else if (bpp_ == 8) {
        for (int i = 0; i < count; ++i)
            out[i] = words_[row[x0 + i]];
    } else {
        for (int i = 0; i < count; ++i)
            out[i] = words_[index(row, x0 + i)];
    }
    // Runs after the base colours are in place, so the key comparison still sees alpha ff.
    finish(kitRow, nullptr, x0, count, out);
}

void KitPixelWords::gather(int y, const int* columns, int count, QRgb* out) const {
    const uint32_t kitRow = image_.GetHeight() - 1 - uint32_t(y);
    const uint8_t* row = image_.GetBits(kitRow);
    if (bpp_ > 8) {
        for (int i = 0; i < count; ++i) {
            const uint8_t* src = row + 3 * size_t(columns[i]);
            out[i] = 0xff000000u | (uint32_t(src[2]) << 16) | (uint32_t(src[1]) << 8) | src[0];
        }
    } else {
        for (int i = 0; i < count; ++i)
            out[i] = words_[index(row, columns[i])];
    }
    // The columns are passed on so that the alpha plane is read at each gathered column, not at a
    // run from x0.
    finish(kitRow, columns, 0, count, out);
}

// The transparent colour and the alpha plane, over the colours of a row already in `out`.
void KitPixelWords::finish(uint32_t kitRow, const int* columns, int x0, int count,
                           QRgb* out) const {
    if (keyed_) {
        for (int i = 0; i < count; ++i)
            if (out[i] == key_)
                out[i] &= 0x00ffffffu;
    }
    if (!hasAlpha_)
        return;
    // The plane as every reader sees it (scaled by the image's opacity), on top of the
    // palette's alpha or the transparent colour.
    for (int i = 0; i < count; ++i) {
        const int x = columns ? columns[i] : x0 + i;
        const uint32_t a = image_.AlphaGetEffective(int32_t(x), int32_t(kitRow));
        const uint32_t under = out[i] >> 24;
        // Multiplies with rounding: a = 128 over ff gives (128 * 255 + 127) / 255 = 128, and a
        // pixel already at alpha 0 stays 0.
        out[i] = (out[i] & 0x00ffffffu) | (((a * under + 127) / 255) << 24);
    }
}
