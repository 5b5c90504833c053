// Mix of KitImage: combines a source image placed at an offset with this image, channel by
// channel, by one of ten operations.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

// Op numbers are the public values of Mix's op argument; Mix rejects anything outside
// kAdd..kScreen.
enum MixOp : int32_t {
    kAdd = 0, kAnd = 1, kXor = 2, kOr = 3, kMask = 4, kSource = 5, kDestination = 6,
    kSubtract = 7, kBlend = 8, kScreen = 9
};

// Rounds to nearest: 128 * 128 = 16384, and (16384 + 127) / 255 = 64.
uint8_t div255(uint32_t v) { return static_cast<uint8_t>((v + 127) / 255); }

// One channel value; `a` is the source's effective alpha (blend only).
uint8_t mixValue(int32_t op, uint8_t d, uint8_t s, uint32_t a) {
    switch (op) {
        // uint8_t operands promote to int, so the sum and the difference below cannot wrap before
        // std::min or std::max bounds them.
        case kAdd: return static_cast<uint8_t>(std::min(d + s, 255));
        case kAnd: return d & s;
        case kXor: return d ^ s;
        case kOr: return d | s;
        case kMask: return div255(static_cast<uint32_t>(d) * s);
        case kSource: return s;
        case kSubtract: return static_cast<uint8_t>(std::max(d - s, 0));
        // a is at most 255, so the two weights add to 255 and the result stays a byte. With a of
        // 255 (no source alpha) the result is the source.
        case kBlend: return div255(s * a + d * (255 - a));
        case kScreen: return static_cast<uint8_t>(255 - div255((255u - d) * (255u - s)));
        // kDestination has no case of its own and lands here, keeping the destination value.
        default: return d;
    }
}

// The alpha of the result: blend composites ("over"), the others mix the alphas by the op.
uint8_t mixAlphaValue(int32_t op, uint8_t d, uint8_t s) {
    if (op == kBlend) {
        // Example: source alpha 128 over destination 255 gives 128 + div255(255 * 127) = 255.
        return static_cast<uint8_t>(s + div255(static_cast<uint32_t>(d) * (255u - s)));
    }
    return mixValue(op, d, s, 255);
}

}  // namespace

bool KitImage::Mix(const KitImage& srcImage, int32_t op, int32_t x, int32_t y, bool mixAlpha) {
    if (!kitops::requirePixels(*this, "Mix")) {
        return false;
    }
    // Pixel checks come first, so an empty destination fails under the "Mix" name before the
    // source is examined.
    if (!srcImage.IsValid()) {
        return kitops::fail(*this, "Mix: the source image is empty");
    }
    if (op < kAdd || op > kScreen) {
        return kitops::fail(*this, "Mix: unknown operation " + std::to_string(op));
    }
    // Mixing an image with itself reads from a copy.
    std::unique_ptr<KitImage> copy;
    if (&srcImage == this) {
        copy = std::make_unique<KitImage>(*this);
    }
    const KitImage& src = copy ? *copy : srcImage;

    const kitops::Planes dp = kitops::planesOf(*this);
    const kitops::Planes sp = kitops::planesOf(src);
    // The result is grey only when both images are; otherwise a grey destination is widened to
    // three channels.
    const uint32_t ch = dp.channels == 1 && sp.channels == 1 ? 1 : 3;
    KitImage fresh;
    if (!kitops::createFor(*this, fresh, dp.width, dp.height, ch)) {
        return false;
    }
    for (uint32_t row = 0; row < dp.height; ++row) {
        uint8_t* out = fresh.GetBits(row);
        const uint8_t* in = dp.row(row);
        if (ch == dp.channels) {
            std::memcpy(out, in, static_cast<size_t>(dp.width) * ch);
        } else {
            for (uint32_t i = 0; i < dp.width; ++i) {
                // Replicates each grey level into all three bytes, so a grey destination reads as
                // the same colour in the wider result.
                std::memset(out + 3 * static_cast<size_t>(i), in[i], 3);
            }
        }
    }
    // With mixAlpha the result's alpha starts from this image's effective alpha.
    std::vector<uint8_t> alpha;
    if (mixAlpha) {
        alpha.resize(static_cast<size_t>(dp.width) * dp.height);
        for (uint32_t row = 0; row < dp.height; ++row) {
            for (uint32_t i = 0; i < dp.width; ++i) {
                alpha[size_t{row} * dp.width + i] =
                    AlphaGetEffective(static_cast<int32_t>(i), static_cast<int32_t>(row));
            }
        }
    }

    const int64_t W = dp.width, H = dp.height, sW = sp.width, sH = sp.height;
    // Clips the source rectangle to the destination. Example: W 100, x -10, sW 30 gives left 0 and
    // right 20, and sx then runs from 10 to 29.
    const int64_t left = std::max<int64_t>(0, x), right = std::min<int64_t>(W, int64_t{x} + sW);
    const int64_t top = std::max<int64_t>(0, y), bottom = std::min<int64_t>(H, int64_t{y} + sH);
    // Only palette sources of 8 bits or fewer use a transparency index. Pixels matching it are
    // skipped, leaving destination colour and alpha as they were.
    const int32_t transIndex = src.GetBpp() <= 8 ? src.GetTransIndex() : -1;
    const bool srcAlpha = src.AlphaIsValid();
    kitops::RowProgress progress(*this, static_cast<uint64_t>(std::max<int64_t>(bottom - top, 0)));
    for (int64_t dy = top; dy < bottom; ++dy) {
        // A cancelled run returns before adoptBitmap, so this image keeps its old pixels.
        if (!progress.step(static_cast<uint64_t>(dy - top))) {
            return false;
        }
        // Rows are stored bottom-up, so display row dy maps to storage row H - 1 - dy. The source
        // row is computed the same way, from its own height.
        const auto row = static_cast<uint32_t>(H - 1 - dy);
        const auto srow = static_cast<uint32_t>(sH - 1 - (dy - y));
        uint8_t* out = fresh.GetBits(row);
        const uint8_t* in = sp.row(srow);
        uint8_t* dAlpha = mixAlpha ? alpha.data() + size_t{row} * dp.width : nullptr;
        for (int64_t dx = left; dx < right; ++dx) {
            const auto sx = static_cast<int32_t>(dx - x);
            if (transIndex >= 0 && src.GetPixelIndex(sx, static_cast<int32_t>(srow)) == transIndex) {
                continue;
            }
            const uint32_t a = srcAlpha ? src.AlphaGetEffective(sx, static_cast<int32_t>(srow)) : 255;
            uint8_t* d = out + static_cast<size_t>(dx) * ch;
            const uint8_t* s = in + static_cast<size_t>(sx) * sp.channels;
            for (uint32_t c = 0; c < ch; ++c) {
                // A grey source feeds its single value to all three result channels.
                d[c] = mixValue(op, d[c], s[sp.channels == 1 ? 0 : c], a);
            }
            if (dAlpha != nullptr) {
                dAlpha[dx] = mixAlphaValue(op, dAlpha[dx], static_cast<uint8_t>(a));
            }
        }
    }
    // GetBpp still describes the old bitmap here. A palette image turned into colour drops its
    // transparency index, which no longer refers to any pixel.
    if (ch == 3 && GetBpp() <= 8) {
        SetTransIndex(-1);
    }
    adoptBitmap(fresh, true, true);
    // Alpha is written only when AlphaCreate succeeds on the adopted bitmap; the buffer is laid
    // out row by row at the result's width.
    if (mixAlpha && AlphaCreate()) {
        std::copy(alpha.begin(), alpha.end(), AlphaGetPointer(0, 0));
        AlphaSetMax(255);
    }
    return true;
}
