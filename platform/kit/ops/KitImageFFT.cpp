// FFT2 of KitImage: the unitary two-dimensional discrete Fourier transform of grey images,
// with the zero frequency at the centre, written as 8-bit grey parts or magnitude and phase.
#include <kiss_fft.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"

namespace {

using Cpx = kiss_fft_cpx;

// A transform configuration made for one call, so that several images transform at once.
struct Plan {
    kiss_fft_cfg cfg;
    Plan(int n, bool inverse) : cfg(kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr)) {
        if (cfg == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~Plan() { kiss_fft_free(cfg); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
};

// The same for transforms of real rows (even lengths).
struct RealPlan {
    kiss_fftr_cfg cfg;
    explicit RealPlan(int n) : cfg(kiss_fftr_alloc(n, 0, nullptr, nullptr)) {
        if (cfg == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~RealPlan() { kiss_fft_free(cfg); }
    RealPlan(const RealPlan&) = delete;
    RealPlan& operator=(const RealPlan&) = delete;
};

uint32_t nextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v) {
        p <<= 1;
    }
    return p;
}

// Grey levels of an image in display order (top row first) into a w x h complex plane;
// `real` selects the part; `shift` is subtracted (the padding stays 0); each value moves from
// index i to (i + by) mod size along both axes.
void load(const KitImage& image, std::vector<Cpx>& data, uint32_t w, uint32_t h, bool real,
          float shift, uint32_t byX, uint32_t byY) {
    const kitops::Planes p = kitops::planesOf(image);
    for (uint32_t r = 0; r < p.height; ++r) {
        const uint8_t* row = p.row(p.height - 1 - r);
        Cpx* out = data.data() + static_cast<size_t>((r + byY) % h) * w;
        uint32_t xs = byX % w;
        for (uint32_t x = 0; x < p.width; ++x) {
            const float v = static_cast<float>(p.channels == 1 ? row[x]
                                               : kitops::greyLevel(row[3 * x + 2], row[3 * x + 1],
                                                                   row[3 * x])) - shift;
            (real ? out[xs].r : out[xs].i) = v;
            xs = xs + 1 == w ? 0 : xs + 1;
        }
    }
}

// Transforms all rows, then all columns (in blocks of columns); false when cancelled. With
// `realInput` (no imaginary parts, even width) the rows take the real transform, only half the
// columns are transformed and the other half follows by symmetry; an inverse of real input is
// the conjugate of the forward transform.
bool transform(KitImage& self, std::vector<Cpx>& data, uint32_t w, uint32_t h, bool inverse,
               bool realInput) {
    realInput = realInput && w % 2 == 0;
    const std::unique_ptr<Plan> rows = realInput ? nullptr : std::make_unique<Plan>(static_cast<int>(w), inverse);
    const std::unique_ptr<RealPlan> realRows = realInput ? std::make_unique<RealPlan>(static_cast<int>(w)) : nullptr;
    const Plan cols(static_cast<int>(h), inverse && !realInput);
    kitops::RowProgress progress(self, static_cast<uint64_t>(h) + w);
    std::vector<Cpx> line(std::max(w, h) + 1);
    std::vector<float> realLine(w);
    for (uint32_t y = 0; y < h; ++y) {
        if (!progress.step(y)) {
            return false;
        }
        Cpx* row = data.data() + static_cast<size_t>(y) * w;
        if (realInput) {
            for (uint32_t x = 0; x < w; ++x) {
                realLine[x] = row[x].r;
            }
            kiss_fftr(realRows->cfg, realLine.data(), line.data());
            std::copy(line.begin(), line.begin() + w / 2 + 1, row);
        } else {
            kiss_fft(rows->cfg, row, line.data());
            std::copy(line.begin(), line.begin() + w, row);
        }
    }
    const uint32_t columns = realInput ? w / 2 + 1 : w;
    constexpr uint32_t kBlock = 16;
    std::vector<Cpx> block(static_cast<size_t>(kBlock) * h);
    for (uint32_t x0 = 0; x0 < columns; x0 += kBlock) {
        if (!progress.step(static_cast<uint64_t>(h) + x0)) {
            return false;
        }
        const uint32_t n = std::min(kBlock, columns - x0);
        for (uint32_t y = 0; y < h; ++y) {
            const Cpx* in = data.data() + static_cast<size_t>(y) * w + x0;
            for (uint32_t k = 0; k < n; ++k) {
                block[static_cast<size_t>(k) * h + y] = in[k];
            }
        }
        for (uint32_t k = 0; k < n; ++k) {
            Cpx* column = block.data() + static_cast<size_t>(k) * h;
            kiss_fft(cols.cfg, column, line.data());
            std::copy(line.begin(), line.begin() + h, column);
        }
        for (uint32_t y = 0; y < h; ++y) {
            Cpx* out = data.data() + static_cast<size_t>(y) * w + x0;
            for (uint32_t k = 0; k < n; ++k) {
                out[k] = block[static_cast<size_t>(k) * h + y];
            }
        }
    }
    if (realInput) {
        // X[k1][k2] = conj(X[-k1][-k2]) for the columns past the middle.
        for (uint32_t y = 0; y < h; ++y) {
            Cpx* row = data.data() + static_cast<size_t>(y) * w;
            const Cpx* mirror = data.data() + static_cast<size_t>((h - y) % h) * w;
            for (uint32_t x = w / 2 + 1; x < w; ++x) {
                row[x] = Cpx{mirror[w - x].r, -mirror[w - x].i};
            }
        }
    }
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(w) * h));
    const float imagScale = realInput && inverse ? -scale : scale;
    for (Cpx& c : data) {
        c.r *= scale;
        c.i *= imagScale;
    }
    return true;
}

// An 8-bit grey image of w x h holding value(c) for the transform's value c at each display
// position; `fromX`, `fromY` move the zero frequency (index 0) to the centre when not 0.
template <class Fn>
bool store(KitImage& self, KitImage* dst, const std::vector<Cpx>& data, uint32_t w, uint32_t h,
           uint32_t fromX, uint32_t fromY, Fn&& value) {
    if (dst == nullptr) {
        return true;
    }
    KitImage out;
    if (out.Create(w, h, 8) == nullptr) {
        return kitops::fail(self, out.GetLastError());
    }
    for (uint32_t r = 0; r < h; ++r) {
        uint8_t* row = out.GetBits(h - 1 - r);
        const Cpx* in = data.data() + static_cast<size_t>((r + fromY) % h) * w;
        uint32_t xs = fromX % w;
        for (uint32_t x = 0; x < w; ++x) {
            row[x] = value(in[xs]);
            xs = xs + 1 == w ? 0 : xs + 1;
        }
    }
    out.CopyInfo(self);
    out.SetTransIndex(-1);
    out.AlphaSetMax(255);
    out.AlphaPaletteEnable(false);
    dst->Transfer(out);
    return true;
}

// A part stretched from its extremes to 0-255; 128 when it is flat, that is when its spread is
// within the single-precision rounding of the transform.
template <class Part>
bool storeStretched(KitImage& self, KitImage* dst, const std::vector<Cpx>& data, uint32_t w,
                    uint32_t h, Part&& part) {
    double lo = INFINITY, hi = -INFINITY, largest = 0.0;
    for (const Cpx& c : data) {
        lo = std::min<double>(lo, part(c));
        hi = std::max<double>(hi, part(c));
        largest = std::max({largest, std::fabs(double(c.r)), std::fabs(double(c.i))});
    }
    const bool flat = hi - lo <= 1e-4 * (1.0 + largest);
    return store(self, dst, data, w, h, 0, 0, [&](const Cpx& c) {
        return flat ? uint8_t{128} : kitops::clampByte(255.0 * (part(c) - lo) / (hi - lo));
    });
}

}  // namespace

bool KitImage::FFT2(const KitImage* srcReal, const KitImage* srcImag, KitImage* dstReal,
                    KitImage* dstImag, int32_t direction, bool forceFFT, bool magnitude) {
    if (srcReal == nullptr || !srcReal->IsValid()) {
        return kitops::fail(*this, "FFT2: the real part is missing");
    }
    if (srcImag != nullptr && (!srcImag->IsValid() || srcImag->GetWidth() != srcReal->GetWidth() ||
                               srcImag->GetHeight() != srcReal->GetHeight())) {
        return kitops::fail(*this, "FFT2: the real and imaginary parts must have one size");
    }
    if (direction != 1 && direction != -1) {
        return kitops::fail(*this, "FFT2: the direction must be 1 or -1");
    }
    const uint32_t w = forceFFT ? nextPowerOfTwo(srcReal->GetWidth()) : srcReal->GetWidth();
    const uint32_t h = forceFFT ? nextPowerOfTwo(srcReal->GetHeight()) : srcReal->GetHeight();
    if (static_cast<uint64_t>(w) * h * sizeof(Cpx) > 2 * KitImage::kMaxBytes) {
        return kitops::fail(*this, "FFT2: the image is too large");
    }
    const bool inverse = direction == -1;
    try {
        std::vector<Cpx> data(static_cast<size_t>(w) * h, Cpx{0.0f, 0.0f});
        const float shift = inverse ? 128.0f : 0.0f;
        // The inverse moves the centre back to index 0 as it loads.
        const uint32_t byX = inverse ? w - w / 2 : 0, byY = inverse ? h - h / 2 : 0;
        load(*srcReal, data, w, h, true, shift, byX, byY);
        if (srcImag != nullptr) {
            load(*srcImag, data, w, h, false, shift, byX, byY);
        }
        if (!transform(*this, data, w, h, inverse, srcImag == nullptr)) {
            return false;
        }
        // The forward transform's zero frequency (index 0) is shown at the centre.
        const uint32_t fromX = inverse ? 0 : w - w / 2, fromY = inverse ? 0 : h - h / 2;
        if (magnitude) {
            double top = 0.0;
            for (const Cpx& c : data) {
                top = std::max(top, std::hypot(double(c.r), double(c.i)));
            }
            const double norm = std::log1p(top);
            return store(*this, dstReal, data, w, h, fromX, fromY, [&](const Cpx& c) {
                       return norm > 0 ? kitops::clampByte(255.0 * std::log1p(std::hypot(double(c.r), double(c.i))) / norm)
                                       : uint8_t{0};
                   }) &&
                   store(*this, dstImag, data, w, h, fromX, fromY, [&](const Cpx& c) {
                       const double phase = std::atan2(double(c.i), double(c.r));
                       return kitops::clampByte(255.0 * (phase + M_PI) / (2.0 * M_PI));
                   });
        }
        if (inverse) {
            return storeStretched(*this, dstReal, data, w, h, [](const Cpx& c) { return c.r; }) &&
                   storeStretched(*this, dstImag, data, w, h, [](const Cpx& c) { return c.i; });
        }
        // The largest part off the zero frequency sets the scale.
        double top = 0.0;
        for (size_t i = 1; i < data.size(); ++i) {
            top = std::max({top, std::fabs(double(data[i].r)), std::fabs(double(data[i].i))});
        }
        const double gain = top > 0 ? 127.0 / top : 0.0;
        return store(*this, dstReal, data, w, h, fromX, fromY, [&](const Cpx& c) { return kitops::clampByte(128.0 + gain * c.r); }) &&
               store(*this, dstImag, data, w, h, fromX, fromY, [&](const Cpx& c) { return kitops::clampByte(128.0 + gain * c.i); });
    } catch (const std::bad_alloc&) {
        return kitops::fail(*this, "FFT2: not enough memory");
    }
}
