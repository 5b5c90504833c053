// KitImage::Resample and KitImage::Resample2: new sizes by nearest neighbour, bilinear sampling
// or a separable kernel that averages when it shrinks.
#include <algorithm>
#include <cmath>

#include "KitImage.h"
#include "KitWarp.h"

namespace {

using kitops::Planes;

// The taps of one axis: output i reads input indexes index[first[i] ..] with their weights.
struct AxisTaps {
    uint32_t perOutput = 0;
    std::vector<int32_t> index;  // perOutput entries per output position, clamped to the input
    std::vector<float> weight;
};

AxisTaps axisTaps(int32_t method, uint32_t inSize, uint32_t outSize, bool averaging) {
    const double scale = static_cast<double>(inSize) / outSize;
    const double widen = averaging && scale > 1.0 ? scale : 1.0;
    const double radius = kitops::kernelRadius(method) * widen;
    AxisTaps taps;
    taps.perOutput = static_cast<uint32_t>(std::ceil(radius) * 2 + 1);
    taps.index.assign(static_cast<size_t>(outSize) * taps.perOutput, 0);
    taps.weight.assign(taps.index.size(), 0.0f);
    std::vector<double> w(taps.perOutput);
    for (uint32_t i = 0; i < outSize; ++i) {
        const double centre = (i + 0.5) * scale - 0.5;
        const auto first = static_cast<int64_t>(std::floor(centre - radius)) + 1;
        double sum = 0.0;
        for (uint32_t k = 0; k < taps.perOutput; ++k) {
            w[k] = kitops::kernelWeight(method, (centre - static_cast<double>(first + k)) / widen);
            sum += w[k];
        }
        for (uint32_t k = 0; k < taps.perOutput; ++k) {
            const size_t at = static_cast<size_t>(i) * taps.perOutput + k;
            taps.index[at] = static_cast<int32_t>(
                std::clamp<int64_t>(first + k, 0, static_cast<int64_t>(inSize) - 1));
            taps.weight[at] = static_cast<float>(sum != 0.0 ? w[k] / sum : 0.0);
        }
    }
    return taps;
}

// Resamples `src` (c channels) into `out` rows of `outStride` bytes: first along rows, then
// along columns.
bool separable(KitImage& self, const Planes& src, const AxisTaps& tx, const AxisTaps& ty,
               uint32_t outW, uint32_t outH, uint8_t* out, size_t outStride,
               kitops::RowProgress& progress, uint64_t progressBase) {
    const uint32_t c = src.channels;
    const size_t tmpStride = static_cast<size_t>(outW) * c;
    std::vector<uint8_t> tmp(tmpStride * src.height);
    for (uint32_t y = 0; y < src.height; ++y) {
        if (!progress.step(progressBase + y / 2)) {
            return false;
        }
        const uint8_t* in = src.row(y);
        uint8_t* dst = tmp.data() + y * tmpStride;
        for (uint32_t x = 0; x < outW; ++x) {
            const int32_t* idx = &tx.index[static_cast<size_t>(x) * tx.perOutput];
            const float* wt = &tx.weight[static_cast<size_t>(x) * tx.perOutput];
            float acc[3] = {0, 0, 0};
            for (uint32_t k = 0; k < tx.perOutput; ++k) {
                const uint8_t* p = in + static_cast<size_t>(idx[k]) * c;
                for (uint32_t ch = 0; ch < c; ++ch) {
                    acc[ch] += wt[k] * p[ch];
                }
            }
            for (uint32_t ch = 0; ch < c; ++ch) {
                dst[x * c + ch] = kitops::clampByte(acc[ch]);
            }
        }
    }
    std::vector<float> acc(tmpStride);
    for (uint32_t y = 0; y < outH; ++y) {
        if (!progress.step(progressBase + (src.height + y) / 2)) {
            return false;
        }
        std::fill(acc.begin(), acc.end(), 0.0f);
        const int32_t* idx = &ty.index[static_cast<size_t>(y) * ty.perOutput];
        const float* wt = &ty.weight[static_cast<size_t>(y) * ty.perOutput];
        for (uint32_t k = 0; k < ty.perOutput; ++k) {
            if (wt[k] == 0.0f) {
                continue;
            }
            const uint8_t* row = tmp.data() + static_cast<size_t>(idx[k]) * tmpStride;
            const float w = wt[k];
            for (size_t i = 0; i < tmpStride; ++i) {
                acc[i] += w * row[i];
            }
        }
        uint8_t* dst = out + y * outStride;
        for (size_t i = 0; i < tmpStride; ++i) {
            dst[i] = kitops::clampByte(acc[i]);
        }
    }
    (void)self;
    return true;
}

bool checkArguments(KitImage& self, int64_t width, int64_t height, const char* name) {
    return kitops::requirePixels(self, name) && kitops::checkSize(self, width, height, name);
}

}  // namespace

bool KitImage::Resample(int64_t width, int64_t height, int32_t mode) {
    if (!checkArguments(*this, width, height, "Resample")) {
        return false;
    }
    if (mode != 0 && mode != 1) {
        return kitops::fail(*this, "Resample: unknown mode " + std::to_string(mode));
    }
    const double kx = static_cast<double>(GetWidth()) / width;
    const double ky = static_cast<double>(GetHeight()) / height;
    // Display rows: nearest takes floor((x + 1/2) W / w), bilinear reads x W / w.
    const kitops::Affine display = mode == 1 ? kitops::Affine{kx, 0, 0.5 * kx - 0.5, 0, ky, 0.5 * ky - 0.5}
                                             : kitops::Affine{kx, 0, 0, 0, ky, 0};
    const kitops::Affine map =
        kitops::displayToBitmap(display, GetHeight(), static_cast<uint32_t>(height));
    const kitops::WarpSpec spec{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                mode == 1 ? kitops::kNearest : kitops::kBilinear, kitops::kRepeat,
                                KitRGBQuad{255, 255, 255, 0}};
    KitImage fresh;
    if (!kitops::warp(*this, fresh, spec, map)) {
        return false;
    }
    kitops::deliver(*this, fresh, nullptr);
    return true;
}

bool KitImage::Resample2(int64_t width, int64_t height, int32_t method, int32_t overflow,
                         KitImage* dst, bool disableAveraging) {
    if (!checkArguments(*this, width, height, "Resample2")) {
        return false;
    }
    if (!kitops::validMethod(method) || !kitops::validOverflow(overflow)) {
        return kitops::fail(*this, "Resample2: unknown interpolation or overflow method");
    }
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    const bool shrinks = w < GetWidth() || h < GetHeight();
    KitImage fresh;
    if (method == kitops::kNearest && (disableAveraging || !shrinks)) {
        const double kx = static_cast<double>(GetWidth()) / w;
        const double ky = static_cast<double>(GetHeight()) / h;
        const kitops::Affine map{kx, 0, 0.5 * kx - 0.5, 0, ky, 0.5 * ky - 0.5};
        if (!kitops::warp(*this, fresh, {w, h, method, overflow, KitRGBQuad{255, 255, 255, 0}}, map)) {
            return false;
        }
        kitops::deliver(*this, fresh, dst);
        return true;
    }
    const Planes src = kitops::planesOf(*this);
    if (!kitops::createFor(*this, fresh, w, h, src.channels)) {
        return false;
    }
    const AxisTaps tx = axisTaps(method, GetWidth(), w, !disableAveraging);
    const AxisTaps ty = axisTaps(method, GetHeight(), h, !disableAveraging);
    const bool alpha = AlphaIsValid();
    const uint64_t total = (static_cast<uint64_t>(GetHeight()) + h) / 2 * (alpha ? 2 : 1);
    kitops::RowProgress progress(*this, total);
    if (!separable(*this, src, tx, ty, w, h, fresh.GetBits(0), fresh.GetEffWidth(), progress, 0)) {
        return false;
    }
    if (alpha) {
        if (!fresh.AlphaCreate()) {
            return kitops::fail(*this, "Resample2: not enough memory for the alpha plane");
        }
        if (!separable(*this, kitops::alphaPlaneOf(*this), tx, ty, w, h, fresh.AlphaGetPointer(0, 0),
                       w, progress, total / 2)) {
            return false;
        }
    }
    kitops::deliver(*this, fresh, dst);
    return true;
}
