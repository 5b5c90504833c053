// KitImage::Crop and KitImage::CropRotatedRectangle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitWarp.h"

bool KitImage::Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, KitImage* dst) {
    if (!kitops::requirePixels(*this, "Crop")) {
        return false;
    }
    // The widths are widened to 64 bits so that std::min and std::max of the int32 corners can be
    // clamped against them directly. Swapped corners give the same rectangle, and left = -5, right
    // = 20 on a 10-pixel-wide image becomes x0 = 0, x1 = 10.
    const auto w = static_cast<int64_t>(GetWidth());
    const auto h = static_cast<int64_t>(GetHeight());
    const int64_t x0 = std::clamp<int64_t>(std::min(left, right), 0, w);
    const int64_t x1 = std::clamp<int64_t>(std::max(left, right), 0, w);
    const int64_t y0 = std::clamp<int64_t>(std::min(top, bottom), 0, h);
    const int64_t y1 = std::clamp<int64_t>(std::max(top, bottom), 0, h);
    // This also catches a rectangle lying wholly outside the image, because both of its edges
    // clamp to the same border.
    if (x0 >= x1 || y0 >= y1) {
        return kitops::fail(*this, "Crop: the rectangle is empty");
    }
    const auto cw = static_cast<uint32_t>(x1 - x0);
    const auto ch = static_cast<uint32_t>(y1 - y0);
    KitImage fresh;
    if (fresh.Create(cw, ch, GetBpp()) == nullptr) {
        return kitops::fail(*this, fresh.GetLastError());
    }
    // The palette is copied before any pixel, so indexed pixels keep their colours in the crop.
    fresh.SetPalette(GetPalette(), GetNumColors());
    if (AlphaIsValid() && !fresh.AlphaCreate()) {
        return kitops::fail(*this, "Crop: not enough memory for the alpha plane");
    }
    // Display rows y0..y1-1 are bitmap rows h-y1..h-y0-1.
    const auto firstRow = static_cast<uint32_t>(h - y1);
    for (uint32_t y = 0; y < ch; ++y) {
        const uint32_t sy = firstRow + y;
        // At whole-byte depths a row of the crop is one contiguous slice of the source row,
        // starting x0 * bytes in.
        if (GetBpp() >= 8) {
            const size_t bytes = GetBpp() / 8;
            std::memcpy(fresh.GetBits(y), GetBits(sy) + x0 * bytes, cw * bytes);
        } else {
            // Below 8 bits x0 need not fall on a byte boundary, so pixels are moved one at a time.
            for (uint32_t x = 0; x < cw; ++x) {
                kitops::copyPixel(*this, static_cast<uint32_t>(x0) + x, sy, fresh, x, y);
            }
        }
        // The alpha plane holds one byte per pixel and is addressed by the same bitmap row sy as
        // the colour bits.
        if (AlphaIsValid()) {
            std::memcpy(fresh.AlphaGetPointer(0, static_cast<int32_t>(y)),
                        AlphaGetPointer(static_cast<int32_t>(x0), static_cast<int32_t>(sy)), cw);
        }
    }
    // No pixel or setting of this image has changed before this call, so every failure above
    // leaves the image as it was.
    kitops::deliver(*this, fresh, dst);
    return true;
}

bool KitImage::CropRotatedRectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                                    double angle, KitImage* dst) {
    if (!kitops::requirePixels(*this, "CropRotatedRectangle")) {
        return false;
    }
    if (!std::isfinite(angle)) {
        return kitops::fail(*this, "CropRotatedRectangle: the angle is not a finite number");
    }
    if (!kitops::checkSize(*this, width, height, "CropRotatedRectangle")) {
        return false;
    }
    if (angle == 0.0) {
        // This gives the exclusive far edge, saturated at INT32_MAX instead of overflowing int32.
        // For example, x = INT32_MAX - 1 with width 10 yields INT32_MAX.
        auto far = [](int32_t from, int32_t size) {
            return static_cast<int32_t>(std::min<int64_t>(int64_t{from} + size, INT32_MAX));
        };
        return Crop(x, y, far(x, width), far(y, height), dst);
    }
    // Pixel (u, v) samples the point (u + 1/2, v + 1/2) of the turned rectangle; the sampler
    // counts from pixel centres.
    const double ca = std::cos(angle);
    const double sa = std::sin(angle);
    // The matrix maps output pixel (u, v) to display coordinates by turning it about the corner
    // (x, y). With angle 0 it reduces to (x + u, y + v), which matches the plain Crop taken above.
    const kitops::Affine display{ca, -sa, x + 0.5 * ca - 0.5 * sa - 0.5,
                                 sa, ca,  y + 0.5 * sa + 0.5 * ca - 0.5};
    // The display-space map is converted to this image's bottom-up bitmap rows, using both the
    // source height and the output height.
    const kitops::Affine map =
        kitops::displayToBitmap(display, GetHeight(), static_cast<uint32_t>(height));
    // The output is width x height, sampled bilinearly. Points that fall outside the source take
    // this image's background colour.
    const kitops::WarpPlan plan{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                kitops::kBilinear, kitops::kBackground,
                                kitops::backgroundColor(*this, nullptr)};
    KitImage fresh;
    // The result is delivered only when warp succeeds.
    if (!kitops::warp(*this, fresh, plan, map)) {
        return false;
    }
    kitops::deliver(*this, fresh, dst);
    return true;
}
