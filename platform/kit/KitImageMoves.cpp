// Exact moves of KitImage: mirror, flip and quarter turns. Depth and palette stay; the alpha
// plane moves with the pixels; the selection is dropped.
#include <algorithm>
#include <cstring>

#include "KitImage.h"
#include "KitWarp.h"

namespace {

using kitops::RowProgress;

// Builds the moved image: destination pixel (x, y) takes source pixel source(x, y). Works in
// 64-pixel tiles so that quarter turns read and write memory in short strides.
template <class Source>
bool moveInto(KitImage& self, KitImage& fresh, uint32_t w, uint32_t h, const Source& source) {
    if (fresh.Create(w, h, self.GetBpp()) == nullptr) {
        return kitops::fail(self, fresh.GetLastError());
    }
    fresh.SetPalette(self.GetPalette(), self.GetNumColors());
    const bool alpha = self.AlphaIsValid();
    if (alpha && !fresh.AlphaCreate()) {
        return kitops::fail(self, "not enough memory for the alpha plane");
    }
    const uint32_t bpp = self.GetBpp();
    const uint8_t* srcAlpha = alpha ? self.AlphaGetPointer(0, 0) : nullptr;
    uint8_t* dstAlpha = alpha ? fresh.AlphaGetPointer(0, 0) : nullptr;
    const size_t sw = self.GetWidth();
    const uint8_t* srcBits = self.GetBits(0);
    const size_t srcStride = self.GetEffWidth();
    constexpr uint32_t kTile = 32;
    RowProgress progress(self, h);
    for (uint32_t ty = 0; ty < h; ty += kTile) {
        if (!progress.step(ty)) {
            return false;
        }
        const uint32_t yEnd = std::min(h, ty + kTile);
        for (uint32_t tx = 0; tx < w; tx += kTile) {
            const uint32_t xEnd = std::min(w, tx + kTile);
            for (uint32_t y = ty; y < yEnd; ++y) {
                uint8_t* row = fresh.GetBits(y);
                uint8_t* alphaRow = alpha ? dstAlpha + static_cast<size_t>(y) * w : nullptr;
                for (uint32_t x = tx; x < xEnd; ++x) {
                    uint32_t sx;
                    uint32_t sy;
                    source(x, y, sx, sy);
                    const uint8_t* from = srcBits + sy * srcStride;
                    if (bpp == 24) {
                        uint8_t* to = row + 3 * static_cast<size_t>(x);
                        from += 3 * static_cast<size_t>(sx);
                        to[0] = from[0];
                        to[1] = from[1];
                        to[2] = from[2];
                    } else if (bpp == 8) {
                        row[x] = from[sx];
                    } else {
                        kitops::copyPixel(self, sx, sy, fresh, x, y);
                    }
                    if (alpha) {
                        alphaRow[x] = srcAlpha[sy * sw + sx];
                    }
                }
            }
        }
    }
    return true;
}

template <class Source>
bool move(KitImage& self, const char* name, uint32_t w, uint32_t h, const Source& source) {
    if (!kitops::requirePixels(self, name)) {
        return false;
    }
    KitImage fresh;
    if (!moveInto(self, fresh, w, h, source)) {
        return false;
    }
    kitops::deliver(self, fresh, nullptr);
    return true;
}

}  // namespace

bool KitImage::Mirror() {
    const uint32_t w = GetWidth();
    return move(*this, "Mirror", w, GetHeight(),
                [w](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
                    sx = w - 1 - x;
                    sy = y;
                });
}

bool KitImage::Flip() {
    const uint32_t h = GetHeight();
    return move(*this, "Flip", GetWidth(), h,
                [h](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
                    sx = x;
                    sy = h - 1 - y;
                });
}

bool KitImage::RotateLeft() {
    const uint32_t h = GetHeight();
    return move(*this, "RotateLeft", h, GetWidth(),
                [h](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
                    sx = y;
                    sy = h - 1 - x;
                });
}

bool KitImage::RotateRight() {
    const uint32_t w = GetWidth();
    return move(*this, "RotateRight", GetHeight(), w,
                [w](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
                    sx = w - 1 - y;
                    sy = x;
                });
}
