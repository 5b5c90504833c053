// Bit-depth changes of KitImage: IncreaseBpp and DecreaseBpp (nearest palette colours, with
// or without Floyd-Steinberg error diffusion).
#include <algorithm>
#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"
#include "platform/kit/ops/KitPaletteMatch.h"
#include "platform/kit/ops/KitStandardPalettes.h"
#include "platform/parallel/RowBands.h"

namespace {

// One row of the image as R, G, B bytes.
void rowColors(const KitImage& image, uint32_t y, uint8_t* rgb) {
    // Output is always R, G, B: 24-bit rows are reversed from B, G, R, and other depths look up
    // the palette, reading 8-bit indices directly and narrower ones through GetPixelIndex.
    const uint8_t* row = image.GetBits(y);
    const uint32_t w = image.GetWidth();
    if (image.GetBpp() == 24) {
        for (uint32_t x = 0; x < w; ++x) {
            rgb[3 * x] = row[3 * x + 2];
            rgb[3 * x + 1] = row[3 * x + 1];
            rgb[3 * x + 2] = row[3 * x];
        }
        return;
    }
    for (uint32_t x = 0; x < w; ++x) {
        const KitRGBQuad c = image.GetPaletteColor(
            image.GetBpp() == 8
                ? row[x]
                : image.GetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        rgb[3 * x] = c.red;
        rgb[3 * x + 1] = c.green;
        rgb[3 * x + 2] = c.blue;
    }
}

void putIndex(KitImage& image, uint8_t* row, uint32_t x, uint32_t y, uint8_t index) {
    // 8-bit rows take the index byte directly; packed depths go through SetPixelIndex.
    if (image.GetBpp() == 8) {
        row[x] = index;
    } else {
        image.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y), index);
    }
}

// Maps every pixel to its nearest palette entry, in display order (top row first); with
// diffusion each channel's error goes 7/16 right, 3/16, 5/16 and 1/16 to the row below.
bool mapToPalette(KitImage& self, KitImage& fresh, const kitops::PaletteMatch& match,
                  bool diffusion) {
    const uint32_t w = self.GetWidth();
    const uint32_t h = self.GetHeight();
    if (!diffusion) {
        // Rows do not depend on each other: bands of rows over the worker threads.
        kitops::BandProgress bands(self, h);
        // Each band has its own rgb buffer; the band position n maps to storage row h - 1 - n.
        forEachBand(h, kitops::kMinBandRows, [&](size_t first, size_t end) {
            std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3);
            for (size_t n = first; n < end; ++n) {
                if (!bands.step()) {
                    return;
                }
                const auto y = static_cast<uint32_t>(h - 1 - n);
                rowColors(self, y, rgb.data());
                uint8_t* out = fresh.GetBits(y);
                // The previous pixel's index is passed to nearest with each pixel; it starts at 0
                // on every row.
                uint8_t last = 0;
                for (uint32_t x = 0; x < w; ++x) {
                    last = match.nearest(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2], last);
                    putIndex(fresh, out, x, y, last);
                }
            }
        });
        return bands.finish();
    }
    // Error diffusion runs on one thread, since each row needs the errors left by the row above
    // it.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3);
    // Errors times 16 for this row and the next, one pixel of margin on each side.
    std::vector<int32_t> here((w + 2) * 3, 0), below((w + 2) * 3, 0);
    kitops::RowProgress progress(self, h);
    for (uint32_t n = 0; n < h; ++n) {
        if (!progress.step(n)) {
            return false;
        }
        const uint32_t y = h - 1 - n;
        rowColors(self, y, rgb.data());
        uint8_t* out = fresh.GetBits(y);
        uint8_t last = 0;
        for (uint32_t x = 0; x < w; ++x) {
            // The margin puts pixel x at slot x + 1, so the writes to x - 1 and x + 1 stay inside
            // the buffers.
            int32_t* e = &here[(x + 1) * 3];
            uint8_t v[3];
            for (int c = 0; c < 3; ++c) {
                // The stored error is divided by 16 with truncation toward zero, then added and
                // clamped to a byte.
                v[c] = kitops::clampInt(rgb[3 * x + c] + e[c] / 16);
            }
            const uint8_t index = match.nearest(v[0], v[1], v[2], last);
            last = index;
            putIndex(fresh, out, x, y, index);
            const KitRGBQuad& p = match.color(index);
            // Worked error of 16 on red: the next pixel gets 112, below-left 48, below 80 and
            // below-right 16, so the next pixel adds 112 / 16 = 7.
            const int32_t err[3] = {v[0] - p.red, v[1] - p.green, v[2] - p.blue};
            int32_t* b = &below[(x + 1) * 3];
            for (int c = 0; c < 3; ++c) {
                e[3 + c] += 7 * err[c];
                b[c - 3] += 3 * err[c];
                b[c] += 5 * err[c];
                b[c + 3] += err[c];
            }
        }
        // The next row's errors become current and the new below row starts from zero.
        std::swap(here, below);
        std::fill(below.begin(), below.end(), 0);
    }
    return true;
}

}  // namespace

bool KitImage::IncreaseBpp(uint32_t bits) {
    if (!kitops::requirePixels(*this, "IncreaseBpp")) {
        return false;
    }
    // Only 4, 8 and 24 are targets, and only above the current depth.
    if (bits != 4 && bits != 8 && bits != 24) {
        return kitops::fail(*this, "IncreaseBpp: unsupported bit depth " + std::to_string(bits));
    }
    if (bits <= GetBpp()) {
        return kitops::fail(*this, "IncreaseBpp: the image already has " +
                                       std::to_string(GetBpp()) + " bits per pixel");
    }
    KitImage fresh;
    if (fresh.Create(GetWidth(), GetHeight(), bits) == nullptr) {
        return kitops::fail(*this, fresh.GetLastError());
    }
    if (bits <= 8) {
        // Indexed targets keep the palette and every index; a 24-bit target gets each pixel's
        // colour.
        fresh.SetPalette(GetPalette(), GetNumColors());
    }
    for (uint32_t y = 0; y < GetHeight(); ++y) {
        for (uint32_t x = 0; x < GetWidth(); ++x) {
            const auto xi = static_cast<int32_t>(x);
            const auto yi = static_cast<int32_t>(y);
            if (bits == 24) {
                fresh.SetPixelColor(xi, yi, GetPixelColor(xi, yi, false));
            } else {
                fresh.SetPixelIndex(xi, yi, GetPixelIndex(xi, yi));
            }
        }
    }
    if (bits == 24 && IsTransparent()) {
        SetTransColor(GetTransColor());
    }
    adoptBitmap(fresh, true, true);
    return true;
}

bool KitImage::DecreaseBpp(uint32_t bits, bool errorDiffusion, const KitRGBQuad* palette,
                           uint32_t colors) {
    if (!kitops::requirePixels(*this, "DecreaseBpp")) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8) {
        return kitops::fail(*this, "DecreaseBpp: unsupported bit depth " + std::to_string(bits));
    }
    // At most 2^bits entries: 2, 16 or 256.
    const uint32_t most = 1u << bits;
    std::vector<KitRGBQuad> pal;
    if (palette != nullptr) {
        // colors 0 means the full 2^bits; larger counts are capped to it.
        const uint32_t count = colors == 0 ? most : std::min(colors, most);
        pal.assign(palette, palette + count);
    } else {
        // Without a palette, a greyscale image gets a grey ramp and any other the standard palette
        // for that depth.
        pal = IsGrayScale() ? kitops::greyRamp(bits) : kitops::standardPalette(bits);
    }
    KitImage fresh;
    if (fresh.Create(GetWidth(), GetHeight(), bits) == nullptr) {
        return kitops::fail(*this, fresh.GetLastError());
    }
    fresh.SetPalette(pal.data(), static_cast<uint32_t>(pal.size()));
    // True above 2^20 = 1048576 pixels; PaletteMatch receives it as its third argument.
    const bool large = static_cast<uint64_t>(GetWidth()) * GetHeight() > (uint64_t{1} << 20);
    const kitops::PaletteMatch match(pal.data(), static_cast<uint32_t>(pal.size()), large);
    // A failure or cancel returns before adoptBitmap, leaving the image unchanged.
    if (!mapToPalette(*this, fresh, match, errorDiffusion)) {
        return false;
    }
    // The transparency index is dropped, as the new indices refer to a different palette.
    SetTransIndex(-1);
    adoptBitmap(fresh, true, true);
    return true;
}
