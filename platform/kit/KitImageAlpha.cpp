// Alpha operations of KitImage: the stored opacity maximum, inversion, splitting the plane into
// a grey image, a plane from a grey image, stripping alpha onto the transparent colour, and the
// palette's alpha flag.
#include <algorithm>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

// Scales an alpha value by the stored maximum, rounded to nearest: a * max / 255. With max 255 the
// value comes back unchanged; a = 200 and max = 128 give (25600 + 127) / 255 = 100.
uint8_t scaled(uint8_t a, uint8_t max) {
    return static_cast<uint8_t>((static_cast<uint32_t>(a) * max + 127) / 255);
}

// a * colour + (1 - a) * background, a in 0-255.
uint8_t over(uint8_t colour, uint8_t background, uint32_t a) {
    // The two weights add to 255, so the result stays within 0-255. a = 255 gives the colour and a
    // = 0 the background; colour 200 over background 0 at a = 128 gives 100.
    return static_cast<uint8_t>((colour * a + background * (255 - a) + 127) / 255);
}

// Blends the three colour bytes; the result's alpha byte is 0, meaning no palette alpha.
KitRGBQuad over(KitRGBQuad c, KitRGBQuad background, uint32_t a) {
    return KitRGBQuad{over(c.blue, background.blue, a), over(c.green, background.green, a),
                      over(c.red, background.red, a), 0};
}

}  // namespace

// Without a plane every pixel reads as fully opaque; otherwise the plane value is scaled by
// alphaMax.
uint8_t KitImage::AlphaGetEffective(int32_t x, int32_t y) const {
    if (!AlphaIsValid()) {
        return 255;
    }
    return scaled(AlphaGet(x, y), info_.alphaMax);
}

// Inverts the stored bytes in place. alphaMax is left as it is, so effective values afterwards are
// the inverted bytes scaled by the same maximum.
bool KitImage::AlphaInvert() {
    if (!AlphaIsValid()) {
        return kitops::fail(*this, "AlphaInvert: the image has no alpha channel");
    }
    // The plane is width * height contiguous bytes with no row padding, so one flat loop covers
    // it.
    uint8_t* a = AlphaGetPointer(0, 0);
    const size_t n = static_cast<size_t>(GetWidth()) * GetHeight();
    for (size_t i = 0; i < n; ++i) {
        a[i] = static_cast<uint8_t>(255 - a[i]);
    }
    return true;
}

// The method is const but records its failure text on this image, hence the const_cast. A null
// `dst` is refused with the same message.
bool KitImage::AlphaSplit(KitImage* dst) const {
    auto& self = const_cast<KitImage&>(*this);
    if (dst == nullptr || !AlphaIsValid()) {
        return kitops::fail(self, "AlphaSplit: the image has no alpha channel");
    }
    // Builds into a local image so that `dst` changes only on success. Transfer also gives `dst`
    // this fresh image's default information record.
    KitImage grey;
    if (grey.Create(GetWidth(), GetHeight(), 8) == nullptr) {
        return kitops::fail(self, grey.GetLastError());
    }
    const uint8_t* a = self.AlphaGetPointer(0, 0);
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* out = grey.GetBits(y);
        const uint8_t* in = a + static_cast<size_t>(y) * GetWidth();
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            // Writes the effective alpha the readers see. Grey row y and plane row y are both
            // bottom-up, so rows correspond one to one.
            out[x] = scaled(in[x], info_.alphaMax);
        }
    }
    dst->Transfer(grey);
    return true;
}

// Any depth works: the grey level of each pixel of `grey` becomes its alpha.
bool KitImage::AlphaSetFrom(const KitImage& grey) {
    if (!kitops::requirePixels(*this, "AlphaSetFrom")) {
        return false;
    }
    if (!grey.IsValid() || grey.GetWidth() != GetWidth() || grey.GetHeight() != GetHeight()) {
        return kitops::fail(*this, "AlphaSetFrom: the grey image must have the size of the image");
    }
    std::vector<uint8_t> plane(static_cast<size_t>(GetWidth()) * GetHeight());
    // The running index fills the plane in visiting order. The result is right only when
    // forEachColor visits pixels row by row from the bottom row, as the plane is laid out.
    kitops::forEachColor(grey, false, [&, i = size_t{0}](uint8_t r, uint8_t g, uint8_t b) mutable {
        plane[i++] = kitops::greyLevel(r, g, b);
    });
    // AlphaCreate gives an opaque plane, which the copy then overwrites entirely.
    if (!AlphaCreate()) {
        return kitops::fail(*this, "AlphaSetFrom: not enough memory");
    }
    std::copy(plane.begin(), plane.end(), AlphaGetPointer(0, 0));
    return true;
}

// Looks only at images of 1-8 bits. Any palette entry with a nonzero alpha counts, whether or not
// the palette's alpha is enabled.
bool KitImage::AlphaPaletteIsValid() const {
    if (GetBpp() == 0 || GetBpp() > 8) {
        return false;
    }
    const KitRGBQuad* pal = GetPalette();
    for (uint32_t i = 0; pal != nullptr && i < GetNumColors(); ++i) {
        if (pal[i].alpha != 0) {
            return true;
        }
    }
    return false;
}

bool KitImage::AlphaStrip() {
    if (!kitops::requirePixels(*this, "AlphaStrip")) {
        return false;
    }
    const KitRGBQuad background = GetTransColor();
    // Palette alphas take part only for palette images whose palette alpha is enabled.
    const bool paletteAlpha = GetBpp() <= 8 && AlphaPaletteIsEnabled();
    const uint8_t max = info_.alphaMax;
    if (AlphaIsValid()) {
        // The plane (and palette alphas) composited per pixel: the result has 24 bits.
        const uint32_t w = GetWidth(), h = GetHeight();
        KitImage fresh;
        if (fresh.Create(w, h, 24) == nullptr) {
            return kitops::fail(*this, fresh.GetLastError());
        }
        // When progress asks to stop, the method returns before adoptBitmap, leaving this image's
        // pixels and alpha as they were.
        kitops::RowProgress progress(*this, h);
        for (uint32_t y = 0; y < h; ++y) {
            if (!progress.step(y)) {
                return false;
            }
            uint8_t* out = fresh.GetBits(y);
            for (uint32_t x = 0; x < w; ++x) {
                const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
                const KitRGBQuad c = GetPixelColor(xi, yi, false);
                uint32_t a = AlphaGetEffective(xi, yi);
                if (paletteAlpha) {
                    // Combines both opacities. A fully opaque plane with palette alpha 128 gives
                    // (255 * 128 + 127) / 255 = 128.
                    a = (a * GetPaletteColor(GetPixelIndex(xi, yi)).alpha + 127) / 255;
                }
                const KitRGBQuad v = over(c, background, a);
                out[3 * x] = v.blue;
                out[3 * x + 1] = v.green;
                out[3 * x + 2] = v.red;
            }
        }
        // Takes the 24-bit pixels and keeps the selection. The transparent index no longer applies
        // to the resulting image.
        adoptBitmap(fresh, false, true);
        AlphaDelete();
        SetTransIndex(-1);
    } else if (paletteAlpha) {
        // Without a plane only the palette entries are blended, each by its own alpha scaled by
        // the maximum. The pixel indices and the depth stay.
        KitRGBQuad* pal = GetPalette();
        for (uint32_t i = 0; pal != nullptr && i < GetNumColors(); ++i) {
            const KitRGBQuad v = over(pal[i], background, scaled(pal[i].alpha, max));
            pal[i] = v;
        }
    }
    // On every path the palette alphas, the maximum and the enable flag are reset, so the image
    // afterwards reads as fully opaque.
    KitRGBQuad* pal = GetPalette();
    for (uint32_t i = 0; pal != nullptr && i < GetNumColors(); ++i) {
        pal[i].alpha = 0;
    }
    info_.alphaMax = 255;
    info_.alphaPaletteEnabled = false;
    return true;
}
