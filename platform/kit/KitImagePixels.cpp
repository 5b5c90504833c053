// Palette, pixel, transparency and alpha access of KitImage.
#include <algorithm>
#include <new>

#include "platform/kit/KitImage.h"

// At most 256 entries are copied. A null pointer empties the palette whatever the count, because
// the range from colors to colors + 0 is empty.
void KitImage::SetPalette(const KitRGBQuad* colors, uint32_t count) {
    count = std::min<uint32_t>(count, 256);
    if (colors == nullptr) {
        count = 0;
    }
    palette_.assign(colors, colors + count);
}

// An index past the palette's end gives a default-built quad instead of reading out of range, so a
// short palette never faults here.
KitRGBQuad KitImage::GetPaletteColor(uint8_t index) const {
    return index < palette_.size() ? palette_[index] : KitRGBQuad();
}

// Only entries that already exist change. An index past the end is ignored, so the palette never
// grows here. Note the brace order blue, green, red, alpha.
void KitImage::SetPaletteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue,
                               uint8_t alpha) {
    if (index < palette_.size()) {
        palette_[index] = KitRGBQuad{blue, green, red, alpha};
    }
}

// Depths 1 to 8 get 2^bpp levels spread evenly from 0 to 255. For bpp 2, count 4 gives 0, 85, 170
// and 255. At bpp 1, count - 1 is 1, so the division is never by zero.
void KitImage::SetGrayPalette() {
    if (bpp_ == 0 || bpp_ > 8) {
        palette_.clear();
        return;
    }
    uint32_t count = 1u << bpp_;
    palette_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto level = static_cast<uint8_t>(i * 255 / (count - 1));
        palette_[i] = KitRGBQuad{level, level, level, 0};
    }
}

// Only the colour channels are compared; the alpha bytes of the entries are not looked at.
bool KitImage::IsGrayScale() const {
    if (bpp_ == 0 || bpp_ > 8 || palette_.empty()) {
        return false;
    }
    return std::all_of(palette_.begin(), palette_.end(),
                       [](const KitRGBQuad& c) { return c.red == c.green && c.green == c.blue; });
}

// Comparing in 64 bits lets negative int32 coordinates and widths near the uint32 limit compare
// without wrapping.
bool KitImage::IsInside(int64_t x, int64_t y) const {
    return x >= 0 && y >= 0 && x < static_cast<int64_t>(width_) &&
           y < static_cast<int64_t>(height_);
}

// Returns 0 for an empty image, depths above 8 and outside points, the same as a real index 0.
uint8_t KitImage::GetPixelIndex(int32_t x, int32_t y) const {
    if (bits_.empty() || bpp_ > 8 || !IsInside(x, y)) {
        return 0;
    }
    const uint8_t* row = GetBits(static_cast<uint32_t>(y));
    if (bpp_ == 8) {
        return row[x];
    }
    // Packed pixels fill each byte from its highest bits down. For bpp 4 and x = 3, bitOffset 12
    // reads byte 1 with shift 8 - 4 - 4 = 0, the low nibble.
    uint32_t bitOffset = static_cast<uint32_t>(x) * bpp_;
    uint8_t byte = row[bitOffset / 8];
    uint32_t shift = 8 - bpp_ - bitOffset % 8;
    return static_cast<uint8_t>((byte >> shift) & ((1u << bpp_) - 1));
}

void KitImage::SetPixelIndex(int32_t x, int32_t y, uint8_t index) {
    if (bits_.empty() || bpp_ > 8 || !IsInside(x, y)) {
        return;
    }
    uint8_t* row = GetBits(static_cast<uint32_t>(y));
    if (bpp_ == 8) {
        row[x] = index;
        return;
    }
    uint32_t bitOffset = static_cast<uint32_t>(x) * bpp_;
    uint32_t shift = 8 - bpp_ - bitOffset % 8;
    // The mask keeps the other pixels that share the byte and drops any index bits above bpp.
    uint32_t mask = ((1u << bpp_) - 1) << shift;
    uint8_t& byte = row[bitOffset / 8];
    byte = static_cast<uint8_t>((byte & ~mask) | ((static_cast<uint32_t>(index) << shift) & mask));
}

KitRGBQuad KitImage::GetPixelColor(int32_t x, int32_t y, bool withAlpha) const {
    KitRGBQuad color;
    if (bits_.empty() || !IsInside(x, y)) {
        return color;
    }
    // Depths above 8 are read as three bytes at 3x, stored blue, green, red. Indexed pixels keep
    // the palette entry's alpha unless the alpha plane overrides it.
    if (bpp_ <= 8) {
        color = GetPaletteColor(GetPixelIndex(x, y));
    } else {
        const uint8_t* pixel = GetBits(static_cast<uint32_t>(y)) + 3 * static_cast<size_t>(x);
        color = KitRGBQuad{pixel[0], pixel[1], pixel[2], 0};
    }
    if (withAlpha && AlphaIsValid()) {
        color.alpha = AlphaGetEffective(x, y);
    }
    return color;
}

void KitImage::SetPixelColor(int32_t x, int32_t y, KitRGBQuad color, bool setAlpha) {
    if (bits_.empty() || !IsInside(x, y)) {
        return;
    }
    // Ties keep the lowest index because the test is strictly less. An empty palette writes index
    // 0. The largest distance, 3 * 255^2 = 195075, fits easily.
    if (bpp_ <= 8) {
        // The nearest palette entry by squared distance.
        uint32_t best = 0;
        uint32_t bestDistance = UINT32_MAX;
        for (uint32_t i = 0; i < palette_.size(); ++i) {
            int dr = palette_[i].red - color.red;
            int dg = palette_[i].green - color.green;
            int db = palette_[i].blue - color.blue;
            auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        SetPixelIndex(x, y, static_cast<uint8_t>(best));
    } else {
        uint8_t* pixel = GetBits(static_cast<uint32_t>(y)) + 3 * static_cast<size_t>(x);
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
    }
    if (setAlpha && AlphaIsValid()) {
        AlphaSet(x, y, color.alpha);
    }
}

KitRGBQuad KitImage::GetTransColor() const {
    // A palette index from 0 to 255 wins at indexed depths. It still yields a default quad if that
    // index lies past the palette's end.
    if (bpp_ <= 8 && info_.transIndex >= 0 && info_.transIndex < 256) {
        return GetPaletteColor(static_cast<uint8_t>(info_.transIndex));
    }
    return info_.transColor;
}

// One byte per pixel, with rows of width_ bytes and no padding. A new plane starts fully opaque at
// 255. An existing plane is kept as it is, and a failed allocation leaves no plane.
bool KitImage::AlphaCreate() {
    if (bits_.empty()) {
        return false;
    }
    if (alpha_.empty()) {
        try {
            alpha_.assign(static_cast<size_t>(width_) * height_, 255);
        } catch (const std::bad_alloc&) {
            alpha_.clear();
            return false;
        }
    }
    return true;
}

void KitImage::AlphaDelete() {
    alpha_.clear();
    alpha_.shrink_to_fit();
}

// Points into the unpadded plane at y * width + x. The move and resample code take (0, 0) and step
// by the width. Gives null without a plane or outside the image.
uint8_t* KitImage::AlphaGetPointer(int32_t x, int32_t y) {
    if (alpha_.empty() || !IsInside(x, y)) {
        return nullptr;
    }
    return alpha_.data() + static_cast<size_t>(y) * width_ + static_cast<size_t>(x);
}

uint8_t KitImage::AlphaGet(int32_t x, int32_t y) const {
    // Returns 0 both without a plane and outside, the same as a stored 0.
    if (alpha_.empty() || !IsInside(x, y)) {
        return 0;
    }
    return alpha_[static_cast<size_t>(y) * width_ + static_cast<size_t>(x)];
}

void KitImage::AlphaSet(int32_t x, int32_t y, uint8_t level) {
    if (uint8_t* p = AlphaGetPointer(x, y)) {
        *p = level;
    }
}
