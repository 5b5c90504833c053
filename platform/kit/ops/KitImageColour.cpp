// Colour operations of KitImage: hue, saturation and lightness, Colorize, HuePalette,
// GrayScale, Threshold and MeanGrey.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/kit/ops/KitColourSpaces.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

// 1 bit per pixel, black and white, from the grey level of every pixel.
bool toBlackAndWhite(KitImage& self, KitImage& fresh) {
    // Only makes the blank 1-bit image; Threshold sets every pixel.
    if (fresh.Create(self.GetWidth(), self.GetHeight(), 1) == nullptr) {
        return kitops::fail(self, fresh.GetLastError());
    }
    return true;
}

}  // namespace

KitRGBQuad KitImage::RGBtoHSL(KitRGBQuad color) {
    const kitcolour::Triple hsl =
        kitcolour::toSpace(kitcolour::kHSL, {double(color.red), double(color.green), double(color.blue)});
    // The quad is blue, green, red, alpha: hue goes in red, saturation in green, lightness in
    // blue, and alpha is kept.
    return KitRGBQuad{kitops::clampByte(hsl[2]), kitops::clampByte(hsl[1]),
                      kitops::clampByte(hsl[0]), color.alpha};
}

KitRGBQuad KitImage::HSLtoRGB(KitRGBQuad hsl) {
    // Reads the layout RGBtoHSL writes: hue from red, saturation from green, lightness from blue.
    const kitcolour::Triple rgb =
        kitcolour::fromSpace(kitcolour::kHSL, {double(hsl.red), double(hsl.green), double(hsl.blue)});
    return KitRGBQuad{kitops::clampByte(rgb[2]), kitops::clampByte(rgb[1]),
                      kitops::clampByte(rgb[0]), hsl.alpha};
}

bool KitImage::Colorize(uint8_t hue, uint8_t saturation, double blend) {
    if (!kitops::requirePixels(*this, "Colorize")) {
        return false;
    }
    if (!std::isfinite(blend)) {
        return kitops::fail(*this, "Colorize: the blend is not a finite number");
    }
    // A finite blend outside 0..1 is clamped rather than rejected.
    blend = std::clamp(blend, 0.0, 1.0);
    // The new colour depends on the lightness only.
    std::array<KitRGBQuad, 256> tint;
    // Lightness l with the given hue and saturation, one entry per level.
    for (uint32_t l = 0; l < 256; ++l) {
        tint[l] = HSLtoRGB(KitRGBQuad{static_cast<uint8_t>(l), saturation, hue, 0});
    }
    // With blend 0.25, tinted 200 and old 100 give 0.25 * 200 + 0.75 * 100 = 125.
    auto mix = [blend](uint8_t tinted, uint8_t old) {
        return kitops::clampByte(blend * tinted + (1.0 - blend) * old);
    };
    auto apply = [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        // Rounded average of the largest and smallest channel, always in 0..255, so it indexes
        // tint directly.
        const uint32_t l = (std::max({r, g, b}) + std::min({r, g, b}) + 1) / 2;
        const KitRGBQuad& t = tint[l];
        b = mix(t.blue, b);
        g = mix(t.green, g);
        r = mix(t.red, r);
    };
    // Palette images are recoloured through their palette only; the pixel indices stay.
    if (GetBpp() <= 8) {
        for (uint32_t i = 0; i < GetNumColors(); ++i) {
            KitRGBQuad& c = GetPalette()[i];
            apply(c.blue, c.green, c.red);
        }
        return true;
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        uint8_t* p = GetBits(y);
        for (uint32_t x = 0; x < GetWidth(); ++x, p += 3) {
            // 24-bit pixels are stored B, G, R.
            apply(p[0], p[1], p[2]);
        }
    }
    return true;
}

bool KitImage::HuePalette(double correction) {
    if (!kitops::requirePixels(*this, "HuePalette")) {
        return false;
    }
    if (GetBpp() > 8 || !std::isfinite(correction)) {
        return kitops::fail(*this,
                            "HuePalette: needs an image of up to 8 bits and a finite factor");
    }
    const uint32_t count = 1u << GetBpp();
    std::vector<KitRGBQuad> pal(count);
    for (uint32_t i = 0; i < count; ++i) {
        // With correction 1 the hue runs from 170 at index 0 to 0 at 255; larger factors reach 0
        // sooner, and the clamp keeps the hue within a byte.
        const double hue = std::clamp(170.0 - correction * i * 170.0 / 255.0, 0.0, 255.0);
        // Every entry has lightness 128 and full saturation.
        pal[i] = HSLtoRGB(KitRGBQuad{128, 255, kitops::clampByte(hue), 0});
    }
    SetPalette(pal.data(), count);
    return true;
}

bool KitImage::GrayScale() {
    if (!kitops::requirePixels(*this, "GrayScale")) {
        return false;
    }
    KitImage fresh;
    if (fresh.Create(GetWidth(), GetHeight(), 8) == nullptr) {
        return kitops::fail(*this, fresh.GetLastError());
    }
    // Grey of each palette entry, so each indexed pixel costs one lookup.
    std::array<uint8_t, 256> byIndex{};
    for (uint32_t i = 0; i < 256; ++i) {
        byIndex[i] = kitops::greyLevel(GetPaletteColor(static_cast<uint8_t>(i)));
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        const uint8_t* in = GetBits(y);
        uint8_t* out = fresh.GetBits(y);
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            if (GetBpp() == 24) {
                out[x] = kitops::greyLevel(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            } else {
                out[x] = byIndex[GetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y))];
            }
        }
    }
    // The transparent colour becomes the index of its grey level.
    if (IsTransparent()) {
        SetTransIndex(kitops::greyLevel(GetTransColor()));
    }
    adoptBitmap(fresh, true, true);
    return true;
}

bool KitImage::Threshold(uint8_t level) {
    if (!kitops::requirePixels(*this, "Threshold")) {
        return false;
    }
    KitImage fresh;
    if (!toBlackAndWhite(*this, fresh)) {
        return false;
    }
    uint32_t y = 0;
    uint32_t x = 0;
    auto next = [&](uint8_t r, uint8_t g, uint8_t b) {
        fresh.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y),
                            kitops::greyLevel(r, g, b) > level ? 1 : 0);
        // x and y advance in the order forEachColor hands colours over, wrapping to the next row
        // at the width.
        if (++x == GetWidth()) {
            x = 0;
            ++y;
        }
    };
    kitops::forEachColor(*this, false, next);
    SetTransIndex(-1);
    adoptBitmap(fresh, true, true);
    return true;
}

double KitImage::MeanGrey() const {
    if (!IsValid()) {
        // An invalid image reports 0 instead of dividing by zero.
        return 0.0;
    }
    // Kept in 64 bits, since a 32-bit sum of white pixels would overflow past about 16.8 million
    // pixels.
    uint64_t sum = 0;
    kitops::forEachColor(
        *this, false, [&](uint8_t r, uint8_t g, uint8_t b) { sum += kitops::greyLevel(r, g, b); });
    return static_cast<double>(sum) / (static_cast<double>(GetWidth()) * GetHeight());
}
