// Private parts of the metafile codec: the signatures that let a file reach a player, the
// largest picture drawn, and the two players (WMF through libwmf, EMF through our own).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

namespace wmf {

// A picture is scaled down so that its longer side has at most this many pixels.
constexpr uint32_t kMaxSide = 8192;
// Drawing work one EMF may cost, in units of about one pixel written or one scanline crossing
// tested (a bitmap pixel drawn costs kBitmapPixelWork): some eight times the largest canvas.
constexpr uint64_t kMaxDrawingWork = uint64_t{1} << 29;
constexpr uint64_t kBitmapPixelWork = 16;
// A WMF's canvas is bounded by pixels x (records + kWmfPixelWork) <= kMaxWmfWork: libwmf's
// drawing surface and the copy out of it cost about a thousand pixel writes per pixel, and each
// record may draw over every pixel. An empty picture gets at most 2048 x 2048 pixels.
constexpr uint64_t kWmfPixelWork = 1024;
// Drawing work one WMF may cost, in pixels libwmf's drawing surface writes (see KitWmfWork.h):
// some thirty times a canvas of 2048 x 2048, about a second of libwmf's drawing.
constexpr uint64_t kMaxWmfDrawingWork = uint64_t{1} << 27;
constexpr uint64_t kMaxWmfWork = uint64_t{1} << 32;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// A placeable WMF, or a WMF header of type 1 or 2 with a header size of 9 words.
bool looksLikeWmf(const uint8_t* data, size_t size);
// The WMF header (after the placeable one) is whole and names no record larger than the file.
bool wmfHeaderFits(const uint8_t* data, size_t size);
// An EMF header record: type 1 with the " EMF" signature.
bool looksLikeEmf(const uint8_t* data, size_t size);

// Draws the metafile into a 24-bit image on white; false with the error text set.
bool playWmf(KitImage& image, const uint8_t* data, size_t size);
bool playEmf(KitImage& image, const uint8_t* data, size_t size);

}  // namespace wmf
