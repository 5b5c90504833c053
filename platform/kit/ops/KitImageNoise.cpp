// Random operations of KitImage: Noise and Jitter, drawn from the kit's generator.
#include <algorithm>
#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"
#include "platform/kit/ops/KitRandom.h"

namespace {

// Runs fn(y, out row) for every row in display order (top first) into a fresh image of the
// planes' channels; false when cancelled.
template <class Fn>
bool forEachRowFromTop(KitImage& self, const kitops::Planes& p, KitImage& fresh, Fn&& fn) {
    // The planes in p belong to the old image, so fn reads unchanged source pixels while it writes
    // into fresh.
    if (!kitops::createFor(self, fresh, p.width, p.height, p.channels)) {
        return false;
    }
    kitops::RowProgress progress(self, p.height);
    for (uint32_t n = 0; n < p.height; ++n) {
        if (!progress.step(n)) {
            return false;
        }
        // n 0 maps to storage row height - 1, which is the top row on screen, because rows are
        // stored bottom-up.
        const uint32_t y = p.height - 1 - n;
        fn(y, fresh.GetBits(y));
    }
    return true;
}

}  // namespace

bool KitImage::Noise(int32_t level) {
    if (!kitops::requirePixels(*this, "Noise")) {
        return false;
    }
    if (level <= 0) {
        return true;
    }
    // Levels above 255 add nothing, since any shift that large already saturates every byte.
    level = std::min(level, 255);
    const kitops::Planes p = kitops::planesOf(*this);
    kitops::RandomStream random = kitops::newRandomStream();
    KitImage fresh;
    const bool ok = forEachRowFromTop(*this, p, fresh, [&](uint32_t y, uint8_t* out) {
        const uint8_t* src = p.row(y);
        for (uint32_t x = 0; x < p.width; ++x) {
            // One shift per pixel, shared by all its channels, so the noise changes brightness and
            // not hue.
            const int32_t shift = random.between(-level, level);
            for (uint32_t c = 0; c < p.channels; ++c) {
                const size_t i = static_cast<size_t>(x) * p.channels + c;
                // clampInt brings the int sum back into byte range.
                out[i] = kitops::clampInt(src[i] + shift);
            }
        }
    });
    // A cancelled or failed run leaves this image as it was, because only fresh was written.
    if (ok) {
        adoptBitmap(fresh, true, true);
    }
    return ok;
}

bool KitImage::Jitter(int32_t radius) {
    if (!kitops::requirePixels(*this, "Jitter")) {
        return false;
    }
    if (radius <= 0) {
        return true;
    }
    // Caps the radius at the longer side; larger offsets would only land on clamped edge pixels.
    radius = std::min<int32_t>(radius, static_cast<int32_t>(std::max(GetWidth(), GetHeight())));
    const kitops::Planes p = kitops::planesOf(*this);
    kitops::RandomStream random = kitops::newRandomStream();
    const auto maxX = static_cast<int64_t>(p.width) - 1, maxY = static_cast<int64_t>(p.height) - 1;
    KitImage fresh;
    const bool ok = forEachRowFromTop(*this, p, fresh, [&](uint32_t y, uint8_t* out) {
        for (uint32_t x = 0; x < p.width; ++x) {
            const int64_t dx = random.between(-radius, radius);
            const int64_t dy = random.between(-radius, radius);  // display rows: down is positive
            const auto sx = static_cast<uint32_t>(std::clamp<int64_t>(x + dx, 0, maxX));
            // dy counts display rows downward while storage rows count upward, so it is subtracted
            // from the storage row y.
            const auto sy = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(y) - dy, 0, maxY));
            // Every channel of a pixel comes from one source pixel, so colours move whole and are
            // never mixed.
            std::memcpy(out + static_cast<size_t>(x) * p.channels,
                        p.row(sy) + static_cast<size_t>(sx) * p.channels, p.channels);
        }
    });
    if (ok) {
        adoptBitmap(fresh, true, true);
    }
    return ok;
}
