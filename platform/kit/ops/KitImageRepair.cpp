// Repair: edge-preserving diffusion of each channel in a chosen colour space, in reals.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/kit/ops/KitColourSpaces.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

// Steps above this make the explicit scheme unstable.
constexpr double kLargestStep = 0.25;

// One explicit step: c += step * sum over the 4 neighbours of d / (1 + (d / 16)^2).
// False (image untouched) when the escape value stops it between rows.
bool diffuse(std::vector<float>& plane, std::vector<float>& next, uint32_t w, uint32_t h,
             float step, kitops::RowProgress& progress, uint64_t& done) {
    // Small differences pass almost unchanged while large ones, likely edges, are damped. d 4
    // gives about 3.76, d 16 gives 8, and d 64 about 3.76 again.
    auto flux = [](float d) { return d / (1.0f + (d / 16.0f) * (d / 16.0f)); };
    for (uint32_t y = 0; y < h; ++y) {
        // done runs across all planes and iterations, matching the progress total that Repair sets
        // up.
        if (!progress.step(done++)) {
            return false;
        }
        const float* row = plane.data() + static_cast<size_t>(y) * w;
        // Missing neighbours at the borders add no flux, so the image edges neither gain nor lose
        // value.
        const float* below = y > 0 ? row - w : nullptr;
        const float* above = y + 1 < h ? row + w : nullptr;
        float* out = next.data() + static_cast<size_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            const float c = row[x];
            float sum = 0.0f;
            if (x > 0) sum += flux(row[x - 1] - c);
            if (x + 1 < w) sum += flux(row[x + 1] - c);
            if (below != nullptr) sum += flux(below[x] - c);
            if (above != nullptr) sum += flux(above[x] - c);
            // Results go to next and are swapped in only after every row, so each step reads
            // values from the previous step alone.
            out[x] = c + step * sum;
        }
    }
    plane.swap(next);
    return true;
}

}  // namespace

bool KitImage::Repair(double step, int32_t iterations, int32_t colorSpace) {
    if (!kitops::requirePixels(*this, "Repair")) {
        return false;
    }
    if (colorSpace < kitcolour::kRGB || colorSpace > kitcolour::kXYZ) {
        return kitops::fail(*this, "Repair: unknown colour space " + std::to_string(colorSpace));
    }
    // A NaN, infinite or non-positive step, or no iterations, returns true without touching the
    // image.
    if (!std::isfinite(step) || step <= 0.0 || iterations <= 0) {
        return true;  // nothing to do
    }
    // Caps the step at kLargestStep.
    step = std::min(step, kLargestStep);
    const kitops::Planes p = kitops::planesOf(*this);
    const size_t count = static_cast<size_t>(p.width) * p.height;
    // A grey image is one plane whatever the space: every space keeps grey grey.
    const int32_t space = p.channels == 1 ? kitcolour::kRGB : colorSpace;
    std::vector<std::vector<float>> planes(p.channels, std::vector<float>(count));
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.row(y);
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * p.width + x;
            if (p.channels == 1) {
                planes[0][i] = row[x];
                continue;
            }
            // Bytes are stored blue, green, red, so the triple is reordered to red, green, blue
            // before toSpace.
            const kitcolour::Triple v = kitcolour::toSpace(
                space, {double(row[3 * x + 2]), double(row[3 * x + 1]), double(row[3 * x])});
            for (int c = 0; c < 3; ++c) {
                planes[c][i] = static_cast<float>(v[c]);
            }
        }
    }
    // Progress counts one step per row of each plane in each iteration.
    kitops::RowProgress progress(*this, static_cast<uint64_t>(iterations) * p.channels * p.height);
    std::vector<float> scratch(count);
    uint64_t done = 0;
    for (int32_t it = 0; it < iterations; ++it) {
        for (auto& plane : planes) {
            if (!diffuse(plane, scratch, p.width, p.height, static_cast<float>(step), progress, done)) {
                // Cancelling between rows leaves this image untouched, because only the float
                // planes have changed.
                return false;
            }
        }
    }
    KitImage fresh;
    if (!kitops::createFor(*this, fresh, p.width, p.height, p.channels)) {
        return false;
    }
    for (uint32_t y = 0; y < p.height; ++y) {
        uint8_t* out = fresh.GetBits(y);
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * p.width + x;
            if (p.channels == 1) {
                // Values that diffused outside 0..255 are clamped back to bytes.
                out[x] = kitops::clampByte(planes[0][i]);
                continue;
            }
            const kitcolour::Triple rgb =
                kitcolour::fromSpace(space, {planes[0][i], planes[1][i], planes[2][i]});
            // fromSpace returns red, green, blue, written back into the blue, green, red byte
            // order.
            out[3 * x + 2] = kitops::clampByte(rgb[0]);
            out[3 * x + 1] = kitops::clampByte(rgb[1]);
            out[3 * x] = kitops::clampByte(rgb[2]);
        }
    }
    adoptBitmap(fresh, true, true);
    return true;
}
