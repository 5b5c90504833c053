// KitImage::Resample and KitImage::Resample2: new sizes by nearest neighbour, bilinear sampling
// or a separable kernel that averages when it shrinks.
#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitWarp.h"
#include "platform/parallel/RowBands.h"

namespace {

using kitops::Planes;

// The taps of one axis: output i reads `count[i]` inputs from `first[i]` on, with weights in
// units of 2^-14. Taps past the edge read the edge pixel, so their weights join the edge tap's.
struct AxisTaps {
    // Largest tap count of any output; also the stride of `weight` and the size of the row ring in
    // separable.
    uint32_t perOutput = 0;
    std::vector<int32_t> first;
    std::vector<int32_t> count;
    std::vector<int32_t> weight;  // perOutput entries per output position
};

constexpr int kWeightBits = 14;

// Shrinking with averaging widens the kernel by the scale. For example, 8 inputs to 4 outputs
// gives scale 2, so the radius doubles. A radius of 2 then gives span 2 * 2 + 1 = 5 taps, capped
// at inSize.
AxisTaps axisTaps(int32_t method, uint32_t inSize, uint32_t outSize, bool averaging) {
    const double scale = static_cast<double>(inSize) / outSize;
    const double widen = averaging && scale > 1.0 ? scale : 1.0;
    const double radius = kitops::kernelRadius(method) * widen;
    const auto span = static_cast<uint32_t>(std::ceil(radius) * 2 + 1);
    AxisTaps taps;
    taps.perOutput = std::min(span, inSize);
    taps.first.assign(outSize, 0);
    taps.count.assign(outSize, 0);
    taps.weight.assign(static_cast<size_t>(outSize) * taps.perOutput, 0);
    std::vector<double> w(taps.perOutput);
    const auto last = static_cast<int64_t>(inSize) - 1;
    for (uint32_t i = 0; i < outSize; ++i) {
        // The input position under output centre i. With scale 2, output 0 lies at 0.5 and output
        // 3 at 6.5.
        const double centre = (i + 0.5) * scale - 0.5;
        const auto from = static_cast<int64_t>(std::floor(centre - radius)) + 1;
        // Taps outside 0..last fold onto lo or hi. The clamped index minus lo therefore stays
        // below hi - lo + 1, which is at most perOutput.
        const int64_t lo = std::clamp<int64_t>(from, 0, last);
        const int64_t hi = std::clamp<int64_t>(from + span - 1, 0, last);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0.0;
        for (uint32_t k = 0; k < span; ++k) {
            const double wk =
                kitops::kernelWeight(method, (centre - static_cast<double>(from + k)) / widen);
            w[static_cast<size_t>(std::clamp<int64_t>(from + k, lo, hi) - lo)] += wk;
            sum += wk;
        }
        // Whole-number weights that add up to exactly 2^14.
        int32_t* out = &taps.weight[static_cast<size_t>(i) * taps.perOutput];
        int32_t total = 0;
        size_t biggest = 0;
        const auto n = static_cast<size_t>(hi - lo + 1);
        for (size_t k = 0; k < n; ++k) {
            out[k] = static_cast<int32_t>(
                std::lround((sum != 0.0 ? w[k] / sum : 0.0) * (1 << kWeightBits)));
            total += out[k];
            biggest = std::abs(out[k]) > std::abs(out[biggest]) ? k : biggest;
        }
        // Rounding can leave the total a few units off. The difference goes to the largest weight,
        // so a flat area keeps its exact value.
        out[biggest] += (1 << kWeightBits) - total;
        taps.first[i] = static_cast<int32_t>(lo);
        taps.count[i] = static_cast<int32_t>(n);
    }
    return taps;
}

inline uint8_t fromFixed(int32_t v) {
    // Adding 2^13 before the shift rounds to the nearest whole number. Negative sums from negative
    // kernel lobes clamp to 0, and sums above 255 clamp to 255.
    v = (v + (1 << (kWeightBits - 1))) >> kWeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One row of colour pixels along x. Two taps at a time with SSE2 (pmaddwd over B, G, R and the
// byte after them), the same whole-number sums as the plain loop, which takes the last pixel
// of the row (its fourth byte could lie past the pixels).
void resampleRow3(const uint8_t* in, uint32_t inW, const AxisTaps& tx, uint32_t outW,
                  uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (kWeightBits - 1));
    for (uint32_t x = 0; x < outW; ++x, out += 3) {
        const int32_t first = tx.first[x];
        const int32_t n = tx.count[x];
        const uint8_t* p = in + static_cast<size_t>(first) * 3;
        const int32_t* wt = &tx.weight[static_cast<size_t>(x) * tx.perOutput];
        // The last tap must not be the row's last pixel. Each tap loads four bytes, and the fourth
        // belongs to the next pixel.
        if (static_cast<uint32_t>(first + n) < inW) {
            __m128i acc = zero;
            for (int32_t k = 0; k < n; k += 2, p += 6) {
                const bool pair = k + 1 < n;
                int32_t a;
                int32_t b = 0;
                std::memcpy(&a, p, 4);
                if (pair) {
                    std::memcpy(&b, p + 3, 4);
                }
                const int32_t wb = pair ? wt[k + 1] : 0;
                // Tap k's weight goes in the low 16 bits and tap k + 1's in the high 16 bits.
                // After interleaving the two pixels, pmaddwd gives each channel a·wa + b·wb. An
                // odd tail pairs with a zero pixel and weight.
                const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(
                    (static_cast<uint32_t>(wb) << 16) | (static_cast<uint32_t>(wt[k]) & 0xFFFF)));
                const __m128i va = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero);
                const __m128i vb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero);
                acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(va, vb), weights));
            }
            // The fourth lane holds the extra byte's sum. It is packed but dropped, because only
            // three bytes are copied out.
            acc = _mm_srai_epi32(_mm_add_epi32(acc, half), kWeightBits);
            const int32_t bytes =
                _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(acc, zero), zero));
            std::memcpy(out, &bytes, 3);
            continue;
        }
        int32_t a0 = 0, a1 = 0, a2 = 0;
        for (int32_t k = 0; k < n; ++k, p += 3) {
            const int32_t w = wt[k];
            a0 += w * p[0];
            a1 += w * p[1];
            a2 += w * p[2];
        }
        out[0] = fromFixed(a0);
        out[1] = fromFixed(a1);
        out[2] = fromFixed(a2);
    }
}

// Single-channel version with no vector path; the folded edge taps keep every read inside the row.
void resampleRow1(const uint8_t* in, const AxisTaps& tx, uint32_t outW, uint8_t* out) {
    for (uint32_t x = 0; x < outW; ++x) {
        const uint8_t* p = in + tx.first[x];
        const int32_t* wt = &tx.weight[static_cast<size_t>(x) * tx.perOutput];
        int32_t a = 0;
        for (int32_t k = 0; k < tx.count[x]; ++k) {
            a += wt[k] * p[k];
        }
        out[x] = fromFixed(a);
    }
}

// One output row from `n` rows of the ring: out[i] = sum of w[k] rows[k][i], in 2^-14 units.
// SSE2 does 16 values at a time, taking the taps in pairs (pmaddwd); the same sums as below.
void sumRows(const uint8_t* const* rows, const int32_t* w, int32_t n, size_t len, uint8_t* out) {
    size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (kWeightBits - 1));
    // Each pass takes 16 bytes. The four accumulators hold bytes 0-3, 4-7, 8-11 and 12-15 as
    // 32-bit sums. The loop at the end finishes the last len % 16 bytes.
    for (; i + 16 <= len; i += 16) {
        __m128i acc[4] = {zero, zero, zero, zero};
        for (int32_t k = 0; k < n; k += 2) {
            const bool pair = k + 1 < n;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i b =
                pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i)) : zero;
            const int32_t wb = pair ? w[k + 1] : 0;
            const __m128i weights = _mm_set1_epi32(static_cast<int32_t>(
                (static_cast<uint32_t>(wb) << 16) | (static_cast<uint32_t>(w[k]) & 0xFFFF)));
            const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
            const __m128i blo = _mm_unpacklo_epi8(b, zero), bhi = _mm_unpackhi_epi8(b, zero);
            acc[0] = _mm_add_epi32(acc[0], _mm_madd_epi16(_mm_unpacklo_epi16(alo, blo), weights));
            acc[1] = _mm_add_epi32(acc[1], _mm_madd_epi16(_mm_unpackhi_epi16(alo, blo), weights));
            acc[2] = _mm_add_epi32(acc[2], _mm_madd_epi16(_mm_unpacklo_epi16(ahi, bhi), weights));
            acc[3] = _mm_add_epi32(acc[3], _mm_madd_epi16(_mm_unpackhi_epi16(ahi, bhi), weights));
        }
        for (__m128i& v : acc) {
            v = _mm_srai_epi32(_mm_add_epi32(v, half), kWeightBits);
        }
        const __m128i lo = _mm_packs_epi32(acc[0], acc[1]);
        const __m128i hi = _mm_packs_epi32(acc[2], acc[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < len; ++i) {
        int32_t a = 0;
        for (int32_t k = 0; k < n; ++k) {
            a += w[k] * rows[k][i];
        }
        out[i] = fromFixed(a);
    }
}

// Resamples `src` (c channels) into `out` rows of `outStride` bytes: along rows first, rounded
// to bytes, then along columns. Bands of output rows run on the worker threads; each keeps the
// rows it resampled along x in a ring just large enough for the taps of one output row.
void separable(const Planes& src, const AxisTaps& tx, const AxisTaps& ty, uint32_t outW,
               uint32_t outH, uint8_t* out, size_t outStride, kitops::BandProgress& progress) {
    const uint32_t c = src.channels;
    const size_t tmpStride = static_cast<size_t>(outW) * c;
    const uint32_t ring = ty.perOutput;
    forEachBand(outH, kitops::kMinBandRows, [&](size_t first, size_t end) {
        // Each band has its own ring. Threads share only the read-only source and taps, and each
        // writes only its own output rows.
        std::vector<uint8_t> tmp(tmpStride * ring);
        // -1 marks an empty slot, since no row number is negative.
        std::vector<int64_t> held(ring, -1);
        auto rowAlongX = [&](int32_t y) {
            // The taps of one output are at most `ring` consecutive rows, so y % ring gives them
            // distinct slots. Loading them never evicts a row the same output still needs.
            const size_t slot = static_cast<size_t>(y) % ring;
            uint8_t* row = tmp.data() + slot * tmpStride;
            // Neighbouring outputs share input rows, so each such row is resampled along x only
            // once per band.
            if (held[slot] != y) {
                if (c == 3) {
                    resampleRow3(src.row(static_cast<uint32_t>(y)), src.width, tx, outW, row);
                } else {
                    resampleRow1(src.row(static_cast<uint32_t>(y)), tx, outW, row);
                }
                held[slot] = y;
            }
            return row;
        };
        std::vector<const uint8_t*> rows(ring);
        for (size_t y = first; y < end; ++y) {
            // When the progress check fails, the band stops and leaves its remaining rows
            // unwritten; finish() then reports the result.
            if (!progress.step()) {
                return;
            }
            for (int32_t k = 0; k < ty.count[y]; ++k) {
                rows[static_cast<size_t>(k)] = rowAlongX(ty.first[y] + k);
            }
            sumRows(rows.data(), &ty.weight[y * ty.perOutput], ty.count[y], tmpStride,
                    out + y * outStride);
        }
    });
}

// Pixels must exist and the new size must pass checkSize before any work starts.
bool checkArguments(KitImage& self, int64_t width, int64_t height, const char* name) {
    return kitops::requirePixels(self, name) && kitops::checkSize(self, width, height, name);
}

}  // namespace

bool KitImage::Resample(int64_t width, int64_t height, int32_t mode) {
    if (!checkArguments(*this, width, height, "Resample")) {
        return false;
    }
    // Mode 1 means nearest sampling and mode 0 means bilinear; any other value fails.
    if (mode != 0 && mode != 1) {
        return kitops::fail(*this, "Resample: unknown mode " + std::to_string(mode));
    }
    const double kx = static_cast<double>(GetWidth()) / width;
    const double ky = static_cast<double>(GetHeight()) / height;
    // Display rows: nearest takes floor((x + 1/2) W / w), bilinear reads x W / w.
    const kitops::Affine display =
        mode == 1 ? kitops::Affine{kx, 0, 0.5 * kx - 0.5, 0, ky, 0.5 * ky - 0.5}
                  : kitops::Affine{kx, 0, 0, 0, ky, 0};
    const kitops::Affine map =
        kitops::displayToBitmap(display, GetHeight(), static_cast<uint32_t>(height));
    // The fill is white with alpha 0, in the quad's blue, green, red, alpha order.
    const kitops::WarpPlan plan{static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                mode == 1 ? kitops::kNearest : kitops::kBilinear, kitops::kRepeat,
                                KitRGBQuad{255, 255, 255, 0}};
    KitImage fresh;
    if (!kitops::warp(*this, fresh, plan, map)) {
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
    // If either axis shrinks, both axes go through the separable path. axisTaps widens only an
    // axis whose scale is above 1.
    const bool shrinks = w < GetWidth() || h < GetHeight();
    KitImage fresh;
    // Nearest sampling with pixel centres via the warp, used only when nothing shrinks or
    // averaging is off. Shrinking with nearest otherwise gets the widened, averaging kernel.
    if (method == kitops::kNearest && (disableAveraging || !shrinks)) {
        const double kx = static_cast<double>(GetWidth()) / w;
        const double ky = static_cast<double>(GetHeight()) / h;
        const kitops::Affine map{kx, 0, 0.5 * kx - 0.5, 0, ky, 0.5 * ky - 0.5};
        if (!kitops::warp(*this, fresh, {w, h, method, overflow, KitRGBQuad{255, 255, 255, 0}},
                          map)) {
            return false;
        }
        kitops::deliver(*this, fresh, dst);
        return true;
    }
    const Planes src = kitops::planesOf(*this);
    if (!kitops::createFor(*this, fresh, w, h, src.channels, true)) {
        return false;
    }
    const AxisTaps tx = axisTaps(method, GetWidth(), w, !disableAveraging);
    const AxisTaps ty = axisTaps(method, GetHeight(), h, !disableAveraging);
    const bool alpha = AlphaIsValid();
    // Colour and alpha each step once per output row through the same progress, hence twice h rows
    // when there is alpha.
    const uint64_t total = static_cast<uint64_t>(h) * (alpha ? 2 : 1);
    kitops::BandProgress progress(*this, total);
    separable(src, tx, ty, w, h, fresh.GetBits(0), fresh.GetEffWidth(), progress);
    if (alpha) {
        // The alpha plane is made only after the colour pass. A failure here drops that finished
        // work and returns false.
        if (!fresh.AlphaCreate()) {
            return kitops::fail(*this, "Resample2: not enough memory for the alpha plane");
        }
        // The new alpha plane is unpadded, so its stride is w.
        separable(kitops::alphaPlaneOf(*this), tx, ty, w, h, fresh.AlphaGetPointer(0, 0), w,
                  progress);
    }
    if (!progress.finish()) {
        return false;
    }
    kitops::deliver(*this, fresh, dst);
    return true;
}
