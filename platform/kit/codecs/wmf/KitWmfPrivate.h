// Private parts of the metafile codec: the signatures that let a file reach a player, the
// largest picture drawn, and the two players (WMF through libwmf, EMF through our own).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kit/KitImage.h"

namespace wmf {

// A picture is scaled down so that its longer side has at most this many pixels.
constexpr uint32_t kMaxSide = 8192;
// The EMF player's work, in units of one pixel filled (about half a nanosecond): the canvas is
// paid for first (its allocation, white and first touch cost some 20 ns a pixel), then each
// record walked, each scanline crossing tested, each line step and each bitmap pixel drawn. The
// budget is about a second and a half of playing.
constexpr uint64_t kMaxDrawingWork = uint64_t{3} << 30;
constexpr uint64_t kCanvasPixelWork = 40;
constexpr uint64_t kRecordWork = 32;
constexpr uint64_t kCrossingWork = 4;
// A one-pixel line's step (its position, two roundings, a bounds test) costs about 7 ns.
constexpr uint64_t kLineStepWork = 14;
constexpr uint64_t kBitmapPixelWork = 32;
// libwmf's drawing surface and the PNG copy out of it cost about 110 ns a pixel: a WMF's canvas
// keeps to this many pixels (2048 x 2048, under half a second), whatever its records.
constexpr uint64_t kMaxWmfPixels = uint64_t{1} << 22;
constexpr uint64_t kWmfCanvasPixelWork = 110;
// Work one WMF may cost with its canvas, in units of about a nanosecond of libwmf's drawing (see
// KitWmfWork.cpp): a little under two seconds, the least CPU time the decode helper allows. The
// drawing's budget is what the canvas leaves of it (1.8 s with a letter page's canvas), but never
// less than kMinWmfDrawingWork: a large canvas does not take from the drawing what every sound
// picture on it was always given (a gradient of 256 nested squares on a 21-inch page costs 1.44e9
// on its 2047 x 2047 canvas), and the largest canvas still ends within about two seconds.
constexpr uint64_t kMaxWmfWork = 1'900'000'000;
constexpr uint64_t kMinWmfDrawingWork = 1'500'000'000;
// The drawing's budget on a canvas of `pixels` pixels.
constexpr uint64_t wmfDrawingBudget(uint64_t pixels) {
    const uint64_t canvas = kWmfCanvasPixelWork * pixels;
    const uint64_t left = canvas < kMaxWmfWork ? kMaxWmfWork - canvas : 0;
    return left > kMinWmfDrawingWork ? left : kMinWmfDrawingWork;
}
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
