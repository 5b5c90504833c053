// Split and Combine of KitImage: the channels of a colour space as 8-bit grey images, and a
// 24-bit image built from such channels.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "KitColourSpaces.h"
#include "KitImage.h"
#include "KitOps.h"

namespace {

using kitcolour::Triple;

// The grey level of every pixel, bottom-up rows without padding.
std::vector<uint8_t> greyPlane(const KitImage& image) {
    // One-channel images have their stored bytes copied as they are. Three-channel rows hold B, G,
    // R and are reduced to their grey level.
    const kitops::Planes p = kitops::planesOf(image);
    std::vector<uint8_t> out(static_cast<size_t>(p.width) * p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.row(y);
        uint8_t* o = out.data() + static_cast<size_t>(y) * p.width;
        if (p.channels == 1) {
            std::copy(row, row + p.width, o);
            continue;
        }
        for (uint32_t x = 0; x < p.width; ++x) {
            o[x] = kitops::greyLevel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
    }
    return out;
}

// Adding 32768 rounds half up before the shift. 98304 (1.5) gives 131072 >> 16 = 2, and 128 << 16
// alone gives 128.
uint8_t fixedPoint(int32_t sum) {  // a 16.16 sum, rounded and clamped
    return kitops::clampInt((sum + 32768) >> 16);
}

// The stored channels of one colour in `space`, rounded and clamped; four for CMYK.
struct Splitter {
    int32_t space;
    // sRGB-to-linear values for 0-255, computed once per Splitter so that the XYZ case needs only
    // a lookup per pixel.
    std::array<double, 256> linear{};

    explicit Splitter(int32_t s) : space(s) {
        for (int v = 0; v < 256; ++v) {
            linear[static_cast<size_t>(v)] = kitcolour::srgbToLinear(v);
        }
    }

    // `out` must have room for four bytes, but only CMYK writes the fourth.
    void operator()(int32_t r, int32_t g, int32_t b, uint8_t* out) const {
        switch (space) {
            case kitcolour::kRGB:
                out[0] = static_cast<uint8_t>(r);
                out[1] = static_cast<uint8_t>(g);
                out[2] = static_cast<uint8_t>(b);
                return;
            // The U weights and the V weights each sum to 0, so any grey pixel gives U = V = 128
            // exactly. For example, r = g = b = 100 leaves only 128 << 16.
            case kitcolour::kYUV:  // 16.16 fixed point; the weights of each row sum exactly
                out[0] = kitops::greyLevel(static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                           static_cast<uint32_t>(b));
                out[1] = fixedPoint(-11058 * r - 21710 * g + 32768 * b + (128 << 16));
                out[2] = fixedPoint(32768 * r - 27439 * g - 5329 * b + (128 << 16));
                return;
            case kitcolour::kHSL: {
                // RGBtoHSL takes the colour in B, G, R byte order and returns hue, saturation and
                // lightness in red, green and blue.
                const KitRGBQuad hsl = KitImage::RGBtoHSL(
                    KitRGBQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(r), 0});
                out[0] = hsl.red;
                out[1] = hsl.green;
                out[2] = hsl.blue;
                return;
            }
            case kitcolour::kXYZ: {
                const double lr = linear[static_cast<size_t>(r)], lg = linear[static_cast<size_t>(g)],
                             lb = linear[static_cast<size_t>(b)];
                // X is divided by 0.9505 and Z by 1.089, the sums of their weights, so white maps
                // to 255 in all three channels.
                out[0] = kitops::clampByte(255.0 * (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.9505);
                out[1] = kitops::clampByte(255.0 * (0.2126 * lr + 0.7152 * lg + 0.0722 * lb));
                out[2] = kitops::clampByte(255.0 * (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.089);
                return;
            }
            case kitcolour::kCMYK: {
                // K is 255 minus the largest component. Black gives K = 255 with C = M = Y = 0,
                // which also avoids dividing by zero.
                const int32_t m = std::max({r, g, b});
                out[3] = static_cast<uint8_t>(255 - m);
                if (m == 0) {
                    out[0] = out[1] = out[2] = 0;
                    return;
                }
                // 255 (m - v) / m, rounded.
                out[0] = static_cast<uint8_t>((510 * (m - r) + m) / (2 * m));
                out[1] = static_cast<uint8_t>((510 * (m - g) + m) / (2 * m));
                out[2] = static_cast<uint8_t>((510 * (m - b) + m) / (2 * m));
                return;
            }
            default: {
                // Remaining spaces, such as YIQ, go through toSpace, and each result is clamped to
                // a byte.
                const Triple v = kitcolour::toSpace(space, {double(r), double(g), double(b)});
                for (int c = 0; c < 3; ++c) {
                    out[c] = kitops::clampByte(v[static_cast<size_t>(c)]);
                }
            }
        }
    }
};

}  // namespace

bool KitImage::Split(int32_t colorSpace, KitImage* c0, KitImage* c1, KitImage* c2,
                     KitImage* c3) const {
    auto& self = const_cast<KitImage&>(*this);
    if (!kitops::requirePixels(self, "Split")) {
        return false;
    }
    if (colorSpace < kitcolour::kRGB || colorSpace > kitcolour::kCMYK) {
        return kitops::fail(self, "Split: unknown colour space " + std::to_string(colorSpace));
    }
    // c3 is used only for CMYK and ignored for every other space.
    const std::array<KitImage*, 4> targets{c0, c1, c2, colorSpace == kitcolour::kCMYK ? c3 : nullptr};
    std::array<KitImage, 4> fresh;
    const kitops::Planes p = kitops::planesOf(*this);
    for (size_t c = 0; c < 4; ++c) {
        // Only requested channels are allocated, and all before any pixel work, so an allocation
        // failure leaves every target untouched.
        if (targets[c] != nullptr && fresh[c].Create(p.width, p.height, 8) == nullptr) {
            return kitops::fail(self, fresh[c].GetLastError());
        }
    }
    const Splitter split(colorSpace);
    // Four bytes per pixel of one row. Each channel image then takes its own byte from every
    // group.
    std::vector<uint8_t> scratch(4 * static_cast<size_t>(p.width));
    kitops::RowProgress progress(self, p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
        if (!progress.step(y)) {
            return false;
        }
        const uint8_t* row = p.row(y);
        uint8_t* s = scratch.data();
        for (uint32_t x = 0; x < p.width; ++x, s += 4) {
            if (p.channels == 1) {
                // One-channel images feed their stored byte as equal red, green and blue.
                split(row[x], row[x], row[x], s);
            } else {
                split(row[3 * x + 2], row[3 * x + 1], row[3 * x], s);
            }
        }
        for (size_t c = 0; c < 4; ++c) {
            if (targets[c] == nullptr) {
                continue;
            }
            uint8_t* out = fresh[c].GetBits(y);
            for (uint32_t x = 0; x < p.width; ++x) {
                out[x] = scratch[4 * static_cast<size_t>(x) + c];
            }
        }
    }
    // Targets change only after every row is done; a stop request returns earlier and leaves them
    // as they were. Each channel gets this image's record, with transparency, alpha maximum and
    // palette alpha reset for a plain grey image.
    for (size_t c = 0; c < 4; ++c) {
        if (targets[c] != nullptr) {
            fresh[c].CopyInfo(*this);
            fresh[c].SetTransIndex(-1);
            fresh[c].AlphaSetMax(255);
            fresh[c].AlphaPaletteEnable(false);
            targets[c]->Transfer(fresh[c]);
        }
    }
    return true;
}

bool KitImage::Combine(const KitImage* c0, const KitImage* c1, const KitImage* c2,
                       const KitImage* alpha, int32_t colorSpace) {
    if (c0 == nullptr || !c0->IsValid()) {
        return kitops::fail(*this, "Combine: the first channel is missing");
    }
    // CMYK is accepted by Split but not here; the range ends at XYZ.
    if (colorSpace < kitcolour::kRGB || colorSpace > kitcolour::kXYZ) {
        return kitops::fail(*this, "Combine: unknown colour space " + std::to_string(colorSpace));
    }
    // c0 fixes the size. The other sources, alpha included, are optional but must match it.
    const uint32_t w = c0->GetWidth(), h = c0->GetHeight();
    const std::array<const KitImage*, 4> sources{c0, c1, c2, alpha};
    std::array<std::vector<uint8_t>, 4> planes;
    for (size_t c = 0; c < 4; ++c) {
        if (sources[c] == nullptr) {
            continue;
        }
        if (!sources[c]->IsValid() || sources[c]->GetWidth() != w || sources[c]->GetHeight() != h) {
            return kitops::fail(*this, "Combine: the channel images must have one size");
        }
        // Each source is reduced to its grey level, whatever its depth.
        planes[c] = greyPlane(*sources[c]);
    }
    KitImage fresh;
    if (fresh.Create(w, h, 24) == nullptr) {
        return kitops::fail(*this, fresh.GetLastError());
    }
    kitops::RowProgress progress(*this, h);
    // A missing channel reads as 0.
    auto value = [&](size_t c, size_t i) { return planes[c].empty() ? 0.0 : double(planes[c][i]); };
    for (uint32_t y = 0; y < h; ++y) {
        if (!progress.step(y)) {
            return false;
        }
        uint8_t* out = fresh.GetBits(y);
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const Triple rgb =
                kitcolour::fromSpace(colorSpace, {value(0, i), value(1, i), value(2, i)});
            // fromSpace returns red, green, blue, which are stored in the B, G, R byte order.
            out[3 * x + 2] = kitops::clampByte(rgb[0]);
            out[3 * x + 1] = kitops::clampByte(rgb[1]);
            out[3 * x] = kitops::clampByte(rgb[2]);
        }
    }
    if (alpha != nullptr) {
        fresh.AlphaCreate();
        // The alpha image's grey levels become the plane; both are bottom-up without padding.
        std::copy(planes[3].begin(), planes[3].end(), fresh.AlphaGetPointer(0, 0));
    }
    // This image's alpha and selection are replaced by those of `fresh`: the new plane, or none
    // when no alpha image was given.
    adoptBitmap(fresh, false, false);
    SetTransIndex(-1);
    AlphaSetMax(255);
    return true;
}
