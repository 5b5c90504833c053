// Exact moves of KitImage: mirror, flip and quarter turns. Depth and palette stay; the alpha
// plane moves with the pixels; the selection is dropped.
#include <algorithm>
#include <cstring>

#include "KitImage.h"
#include "KitWarp.h"

namespace {

using kitops::RowProgress;

constexpr uint32_t kTile = 32;

// Destination rows y0..y1-1 of a plane of `Bytes` bytes per pixel: pixel (x, y) takes source
// pixel source(x, y). Along a destination row the source address moves by a fixed step (all
// four moves are affine). Square tiles keep quarter turns within a few pages of memory.
template <uint32_t Bytes, class Source>
void movePlane(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, uint32_t w,
               uint32_t y0, uint32_t y1, const Source& source) {
    auto address = [&](uint32_t x, uint32_t y) {
        uint32_t sx;
        uint32_t sy;
        source(x, y, sx, sy);
        return src + sy * srcStride + static_cast<size_t>(sx) * Bytes;
    };
    const std::ptrdiff_t step = w > 1 ? address(1, y0) - address(0, y0) : 0;
    for (uint32_t tx = 0; tx < w; tx += kTile) {
        const uint32_t xEnd = std::min(w, tx + kTile);
        for (uint32_t y = y0; y < y1; ++y) {
            uint8_t* to = dst + y * dstStride + static_cast<size_t>(tx) * Bytes;
            const uint8_t* from = address(tx, y);
            for (uint32_t x = tx; x < xEnd; ++x, to += Bytes, from += step) {
                for (uint32_t k = 0; k < Bytes; ++k) {
                    to[k] = from[k];
                }
            }
        }
    }
}

// Builds the moved image: destination pixel (x, y) takes source pixel source(x, y).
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
    const uint8_t* srcBits = self.GetBits(0);
    uint8_t* dstBits = fresh.GetBits(0);
    const size_t srcStride = self.GetEffWidth();
    const size_t dstStride = fresh.GetEffWidth();
    RowProgress progress(self, h);
    for (uint32_t ty = 0; ty < h; ty += kTile) {
        if (!progress.step(ty)) {
            return false;
        }
        const uint32_t yEnd = std::min(h, ty + kTile);
        if (bpp == 24) {
            movePlane<3>(srcBits, srcStride, dstBits, dstStride, w, ty, yEnd, source);
        } else if (bpp == 8) {
            movePlane<1>(srcBits, srcStride, dstBits, dstStride, w, ty, yEnd, source);
        } else {
            for (uint32_t y = ty; y < yEnd; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t sx;
                    uint32_t sy;
                    source(x, y, sx, sy);
                    kitops::copyPixel(self, sx, sy, fresh, x, y);
                }
            }
        }
        if (alpha) {
            movePlane<1>(self.AlphaGetPointer(0, 0), self.GetWidth(), fresh.AlphaGetPointer(0, 0),
                         w, w, ty, yEnd, source);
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

bool kitops::halfTurn(KitImage& self) {
    const uint32_t w = self.GetWidth();
    const uint32_t h = self.GetHeight();
    return move(self, "Rotate2", w, h, [w, h](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
        sx = w - 1 - x;
        sy = h - 1 - y;
    });
}
