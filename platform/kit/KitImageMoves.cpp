// Exact moves of KitImage: mirror, flip and quarter turns. Depth and palette stay; the alpha
// plane moves with the pixels; the selection is dropped.
#include <algorithm>
#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitQuarterTurn.h"
#include "platform/kit/KitWarp.h"
#include "platform/parallel/RowBands.h"

namespace {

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
    // 8- and 24-bit pixels are all written below; smaller ones share bytes and start at 0.
    const bool whole = self.GetBpp() == 8 || self.GetBpp() == 24;
    if ((whole ? fresh.CreateForOverwrite(w, h, self.GetBpp()) : fresh.Create(w, h, self.GetBpp())) ==
        nullptr) {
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
    // Bands of whole tile rows over the worker threads; each writes only its own rows.
    kitops::BandProgress progress(self, (h + kTile - 1) / kTile);
    forEachBand((h + kTile - 1) / kTile, 1, [&](size_t first, size_t end) {
        for (size_t tile = first; tile < end; ++tile) {
            if (!progress.step()) {
                return;
            }
            const auto ty = static_cast<uint32_t>(tile * kTile);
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
    });
    return progress.finish();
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

// Steps through a plane of `bytes` bytes per pixel for the tiled quarter turn: as stored for
// a turn to the left (new row y = old column y, new column x = old row h - 1 - x); turned by
// 180 degrees for a turn to the right (new row y = old column w - 1 - y, new column x = old
// row x).
struct TurnSource {
    const uint8_t* origin;
    std::ptrdiff_t rowStep;
    std::ptrdiff_t columnStep;
};
TurnSource turnSource(const uint8_t* plane, size_t stride, uint32_t w, uint32_t h,
                      uint32_t bytes, bool right) {
    if (!right) {
        return {plane, static_cast<std::ptrdiff_t>(stride), static_cast<std::ptrdiff_t>(bytes)};
    }
    return {plane + (h - 1) * stride + static_cast<size_t>(w - 1) * bytes,
            -static_cast<std::ptrdiff_t>(stride), -static_cast<std::ptrdiff_t>(bytes)};
}

template <uint32_t Bytes>
void turnPlane(const uint8_t* plane, size_t stride, uint32_t w, uint32_t h, uint8_t* out,
               size_t outStride, bool right, uint32_t c0, uint32_t c1) {
    const TurnSource s = turnSource(plane, stride, w, h, Bytes, right);
    kitturn::turnColumns<uint8_t, Bytes>(s.origin, s.rowStep, s.columnStep, out, outStride,
                                         static_cast<int32_t>(h), static_cast<int32_t>(c0),
                                         static_cast<int32_t>(c1), 0);
}

// A quarter turn: 8- and 24-bit planes (and the alpha plane) by the tiled turn of the raw
// scans, in bands of new rows over the worker threads; other depths pixel by pixel.
bool quarterTurn(KitImage& self, const char* name, bool right) {
    const uint32_t w = self.GetWidth();
    const uint32_t h = self.GetHeight();
    const uint32_t bpp = self.GetBpp();
    if (bpp != 8 && bpp != 24) {
        if (right) {
            return move(self, name, h, w, [w](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
                sx = w - 1 - y;
                sy = x;
            });
        }
        return move(self, name, h, w, [h](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
            sx = y;
            sy = h - 1 - x;
        });
    }
    if (!kitops::requirePixels(self, name)) {
        return false;
    }
    KitImage fresh;
    if (fresh.CreateForOverwrite(h, w, bpp) == nullptr) {
        return kitops::fail(self, fresh.GetLastError());
    }
    fresh.SetPalette(self.GetPalette(), self.GetNumColors());
    const bool alpha = self.AlphaIsValid();
    if (alpha && !fresh.AlphaCreate()) {
        return kitops::fail(self, "not enough memory for the alpha plane");
    }
    const uint32_t tiles = (w + kitturn::kTile - 1) / kitturn::kTile;
    kitops::BandProgress progress(self, tiles);
    forEachBand(tiles, 1, [&](size_t first, size_t end) {
        for (size_t tile = first; tile < end; ++tile) {
            if (!progress.step()) {
                return;
            }
            const auto c0 = static_cast<uint32_t>(tile * kitturn::kTile);
            const uint32_t c1 = std::min<uint32_t>(w, c0 + kitturn::kTile);
            if (bpp == 24) {
                turnPlane<3>(self.GetBits(0), self.GetEffWidth(), w, h, fresh.GetBits(0),
                             fresh.GetEffWidth(), right, c0, c1);
            } else {
                turnPlane<1>(self.GetBits(0), self.GetEffWidth(), w, h, fresh.GetBits(0),
                             fresh.GetEffWidth(), right, c0, c1);
            }
            if (alpha) {
                turnPlane<1>(self.AlphaGetPointer(0, 0), w, w, h, fresh.AlphaGetPointer(0, 0), h,
                             right, c0, c1);
            }
        }
    });
    if (!progress.finish()) {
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
    return quarterTurn(*this, "RotateLeft", false);
}

bool KitImage::RotateRight() {
    return quarterTurn(*this, "RotateRight", true);
}

bool kitops::halfTurn(KitImage& self) {
    const uint32_t w = self.GetWidth();
    const uint32_t h = self.GetHeight();
    return move(self, "Rotate2", w, h, [w, h](uint32_t x, uint32_t y, uint32_t& sx, uint32_t& sy) {
        sx = w - 1 - x;
        sy = h - 1 - y;
    });
}
