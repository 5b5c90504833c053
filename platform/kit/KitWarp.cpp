/*
 * Samples an 8-bit picture at fractional positions for warps, and holds the helpers a warp needs
 * around that. Sampler::locate first brings a position outside the picture back inside by the
 * overflow mode, or rejects it for background. Sampler::sample then chooses nearest, bilinear, a
 * table-driven interior kernel, or a general path whose taps are clamped at the edges. The
 * constructor builds the interior kernel's tables of fixed-point weights by phase, and sample,
 * interiorKernel and the run functions all read them. bilinearRun and kernelRun fill a stretch of
 * a row and return the first column they did not fill, leaving the rest to per-pixel sampling.
 */
#include "platform/kit/KitWarp.h"

#include <emmintrin.h>
#include <algorithm>
#include <cstring>

namespace kitops {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keys' cubic with parameter a. At t = 0 it gives 1. At t = 1 it gives (a+2) − (a+3) + 1 = 0. At t
// = 2 it gives ((−3a)·2 + 8a)·2 − 4a = 0. So the kernel passes through the pixels.
double keys(double t, double a) {
    t = std::fabs(t);
    if (t < 1.0) {
        return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
    }
    if (t < 2.0) {
        return ((a * t - 5.0 * a) * t + 8.0 * a) * t - 4.0 * a;
    }
    return 0.0;
}

double sinc(double t) {
    // The limit at 0 is 1, and the test avoids computing 0/0.
    if (t == 0.0) {
        return 1.0;
    }
    t *= kPi;
    return std::sin(t) / t;
}

// Index of tap `i` clamped to the plane: taps past the edge read edge pixels.
inline int64_t clampTap(int64_t i, int64_t size) {
    // With size 10, tap −2 reads pixel 0 and tap 12 reads pixel 9.
    return i < 0 ? 0 : i >= size ? size - 1 : i;
}

}  // namespace

bool validMethod(int32_t method) {
    // kHermite lies outside the range of the other methods, so it is tested on its own.
    return (method >= kNearest && method <= kLanczos) || method == kHermite;
}

bool validOverflow(int32_t overflow) {
    return overflow >= kBackground && overflow <= kMirror;
}

// The tap count is twice this: 2 for bilinear and Hermite, 6 for Lanczos, and 4 for B-spline, both
// bicubics and any unknown method.
double kernelRadius(int32_t method) {
    switch (method) {
        case kNearest:
            return 0.5;
        case kBilinear:
        case kHermite:
            return 1.0;
        case kLanczos:
            return 3.0;
        default:
            return 2.0;
    }
}

double kernelWeight(int32_t method, double t) {
    const double u = std::fabs(t);
    switch (method) {
        case kNearest:
            // The interval is half-open, so a point exactly halfway between two pixels gives
            // weight to one tap only.
            return (t >= -0.5 && t < 0.5) ? 1.0 : 0.0;
        case kBilinear:
            return u < 1.0 ? 1.0 - u : 0.0;
        case kBSpline:
            if (u < 1.0) {
                return (3.0 * u * u * u - 6.0 * u * u + 4.0) / 6.0;
            }
            return u < 2.0 ? (2.0 - u) * (2.0 - u) * (2.0 - u) / 6.0 : 0.0;
        case kBicubicHard:
            return keys(t, -0.75);
        case kBicubicSoft:
            return keys(t, -0.5);
        case kLanczos:
            return u < 3.0 ? sinc(t) * sinc(t / 3.0) : 0.0;
        case kHermite:
            return u < 1.0 ? (2.0 * u - 3.0) * u * u + 1.0 : 0.0;
        default:
            return 0.0;
    }
}

// `index` and `weight` need room for n entries, up to 6. With bicubic, n = 4, and x = 5.3, the
// taps are 4, 5, 6 and 7 at distances 1.3, 0.3, −0.7 and −1.7. A tap is clamped only after its
// weight is taken, so taps past the edge add their weight to the edge pixel.
int tapWeights(int32_t method, double x, int64_t size, int64_t* index, double* weight) {
    const int n = method == kNearest ? 1 : 2 * static_cast<int>(kernelRadius(method));
    if (n == 1) {
        // Nearest rounds half up: 5.5 picks pixel 6.
        index[0] = clampTap(static_cast<int64_t>(std::floor(x + 0.5)), size);
        weight[0] = 1.0;
        return 1;
    }
    const auto fx = static_cast<int64_t>(std::floor(x));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const int64_t p = fx - n / 2 + 1 + i;
        weight[i] = kernelWeight(method, x - static_cast<double>(p));
        index[i] = clampTap(p, size);
        sum += weight[i];
    }
    // Dividing by the sum makes the weights add to 1 even for kernels whose raw weights do not,
    // such as Lanczos.
    for (int i = 0; i < n; ++i) {
        weight[i] /= sum;
    }
    return n;
}

KitRGBQuad backgroundColor(const KitImage& image, const KitRGBQuad* fill) {
    if (image.IsTransparent()) {
        return image.GetTransColor();
    }
    // All three colour fields are 255, so the default is white whatever their order.
    return fill != nullptr ? *fill : KitRGBQuad{255, 255, 255, 0};
}

Sampler::Sampler(const Planes& src, const Planes& alpha, int32_t method, int32_t overflow,
                 KitRGBQuad background)
    : src_(src), alpha_(alpha), method_(method), overflow_(overflow) {
    lastX_ = static_cast<double>(src.width) - 1.0;
    lastY_ = static_cast<double>(src.height) - 1.0;
    // Only the kernels of 2 to 6 taps get tables. For nearest, bilinear and unknown methods taps_
    // stays 0, so the interior paths decline.
    if (method != kNearest && method != kBilinear && validMethod(method)) {
        taps_ = 2 * static_cast<int>(kernelRadius(method));
        // Row p holds the weights for the fraction p / kPhases. The extra row serves fractions
        // that round up to kPhases.
        phaseWeights_.resize(static_cast<size_t>(kPhases + 1) * taps_);
        for (int p = 0; p <= kPhases; ++p) {
            const double frac = static_cast<double>(p) / kPhases;
            double weights[6];
            double sum = 0.0;
            for (int i = 0; i < taps_; ++i) {
                weights[i] = kernelWeight(method, frac - static_cast<double>(i - taps_ / 2 + 1));
                sum += weights[i];
            }
            int32_t* w = &phaseWeights_[static_cast<size_t>(p) * taps_];
            int32_t total = 0;
            int biggest = 0;
            for (int i = 0; i < taps_; ++i) {
                // Weights are in 11-bit fixed point, with 2048 standing for 1.
                w[i] = static_cast<int32_t>(std::lround(weights[i] / sum * 2048.0));
                total += w[i];
                biggest = std::abs(w[i]) > std::abs(w[biggest]) ? i : biggest;
            }
            // The rounding remainder goes to the weight of largest magnitude, so each row sums to
            // exactly 2048. A row whose rounded weights total 2047 gets +1 on its biggest tap, and
            // a flat area keeps its value exactly.
            w[biggest] += 2048 - total;
        }
    }
    for (int32_t w : phaseWeights_) {
        // The float copy is scaled by 1/2048² because kernelAtColour multiplies it with row sums
        // that already carry the horizontal 2048. The product then comes out in pixel units.
        phaseWeightsF_.push_back(static_cast<float>(w) / (2048.0f * 2048.0f));
    }
    if (src.channels == 1) {
        // A grey picture fills with one grey level. A colour picture stores blue first, the order
        // in which setIndexOrColor writes pixel bytes.
        background_[0] = background_[1] = background_[2] = greyLevel(background);
    } else {
        background_[0] = background.blue;
        background_[1] = background.green;
        background_[2] = background.red;
    }
}

namespace {

double wrapInto(double v, double size) {
    // The result lies in [−0.5, size − 0.5). With size 10, 12.3 becomes 2.3 and −0.7 becomes 9.3.
    return v - size * std::floor((v + 0.5) / size);
}

// Reflects at the outer pixel edges. With size 10, 10 maps to 9 and 11 maps to 8. The min keeps a
// value of exactly 2·size inside.
double mirrorInto(double v, double size) {
    double t = std::fmod(v + 0.5, 2.0 * size);
    if (t < 0.0) {
        t += 2.0 * size;
    }
    if (t >= size) {
        t = 2.0 * size - t;
    }
    return std::min(t - 0.5, size - 0.5);
}

}  // namespace

bool Sampler::locate(double& x, double& y) const {
    // A non-finite position is rejected before any mode, since floor and fmod cannot bring it
    // inside.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    const double w = src_.width;
    const double h = src_.height;
    // The picture covers [−0.5, size − 0.5] on each axis, the full area of its edge pixels.
    if (x >= -0.5 && y >= -0.5 && x <= w - 0.5 && y <= h - 0.5) {
        return true;
    }
    switch (overflow_) {
        case kWrap:
            x = wrapInto(x, w);
            y = wrapInto(y, h);
            return true;
        case kRepeat:
            x = std::clamp(x, -0.5, w - 0.5);
            y = std::clamp(y, -0.5, h - 0.5);
            return true;
        case kMirror:
            x = mirrorInto(x, w);
            y = mirrorInto(y, h);
            return true;
        // kBackground, and any other value, leaves the position outside for the caller to fill.
        default:
            return false;
    }
}

void Sampler::bilinear(double x, double y, uint8_t* out, uint8_t* alphaOut) const {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double dx = x - fx;
    const double dy = y - fy;
    const auto w = static_cast<int64_t>(src_.width);
    const auto h = static_cast<int64_t>(src_.height);
    const auto ix = static_cast<int64_t>(fx);
    const auto iy = static_cast<int64_t>(fy);
    // Clamping handles positions near the edge: x = −0.3 gives ix = −1, so both taps read column
    // 0.
    const int64_t x0 = clampTap(ix, w), x1 = clampTap(ix + 1, w);
    const int64_t y0 = clampTap(iy, h), y1 = clampTap(iy + 1, h);
    const double w00 = (1 - dx) * (1 - dy), w10 = dx * (1 - dy), w01 = (1 - dx) * dy, w11 = dx * dy;
    const uint32_t c = src_.channels;
    const uint8_t* r0 = src_.row(static_cast<uint32_t>(y0));
    const uint8_t* r1 = src_.row(static_cast<uint32_t>(y1));
    for (uint32_t k = 0; k < c; ++k) {
        double v = w00 * r0[x0 * c + k] + w10 * r0[x1 * c + k] + w01 * r1[x0 * c + k] +
                   w11 * r1[x1 * c + k];
        // The four weights sum to 1, so v stays within 0 to 255, and adding 0.5 then truncating
        // rounds it.
        out[k] = static_cast<uint8_t>(v + 0.5);
    }
    if (alpha_.data != nullptr) {
        const uint8_t* a0 = alpha_.row(static_cast<uint32_t>(y0));
        const uint8_t* a1 = alpha_.row(static_cast<uint32_t>(y1));
        double v = w00 * a0[x0] + w10 * a0[x1] + w01 * a1[x0] + w11 * a1[x1];
        *alphaOut = static_cast<uint8_t>(v + 0.5);
    } else {
        *alphaOut = 255;
    }
}

void Sampler::sample(double x, double y, uint8_t* out, uint8_t* alphaOut) const {
    const auto w = static_cast<int64_t>(src_.width);
    const auto h = static_cast<int64_t>(src_.height);
    const uint32_t c = src_.channels;
    // The order matters: the fixed paths come first, then the table-driven interior kernel, then
    // the general path, which handles edges and alpha.
    if (method_ == kNearest) {
        const int64_t ix = clampTap(static_cast<int64_t>(std::floor(x + 0.5)), w);
        const int64_t iy = clampTap(static_cast<int64_t>(std::floor(y + 0.5)), h);
        const uint8_t* p = src_.row(static_cast<uint32_t>(iy)) + ix * c;
        std::copy(p, p + c, out);
        *alphaOut = alpha_.data != nullptr ? alpha_.row(static_cast<uint32_t>(iy))[ix] : 255;
        return;
    }
    if (method_ == kBilinear) {
        bilinear(x, y, out, alphaOut);
        return;
    }
    if (interiorKernel(x, y, out, alphaOut)) {
        return;
    }
    double wx[6], wy[6];
    int64_t tx[6], ty[6];
    const int n = tapWeights(method_, x, w, tx, wx);
    tapWeights(method_, y, h, ty, wy);
    // Tap indices become byte offsets within a row. The alpha read divides them back into pixel
    // indices.
    for (int i = 0; i < n; ++i) {
        tx[i] *= c;
    }
    // acc[3] holds alpha, so this path relies on at most three colour channels.
    double acc[4] = {0, 0, 0, 0};
    for (int j = 0; j < n; ++j) {
        const uint8_t* row = src_.row(static_cast<uint32_t>(ty[j]));
        const uint8_t* arow =
            alpha_.data != nullptr ? alpha_.row(static_cast<uint32_t>(ty[j])) : nullptr;
        for (int i = 0; i < n; ++i) {
            const double wt = wx[i] * wy[j];
            const uint8_t* p = row + tx[i];
            for (uint32_t k = 0; k < c; ++k) {
                acc[k] += wt * p[k];
            }
            if (arow != nullptr) {
                acc[3] += wt * arow[tx[i] / c];
            }
        }
    }
    for (uint32_t k = 0; k < c; ++k) {
        // Kernels with negative lobes can overshoot 0 to 255, hence the clamp.
        out[k] = clampByte(acc[k]);
    }
    *alphaOut = alpha_.data != nullptr ? clampByte(acc[3]) : 255;
}

// Steps a and d are the source moves per destination column. The return is the first column not
// filled. It equals the starting x when a plane of alpha is present or the start lies outside the
// safe area.
uint32_t Sampler::bilinearRun(double sx, double sy, double a, double d, uint32_t x, uint32_t end,
                              uint8_t* row) const {
    if (alpha_.data != nullptr) {
        return x;
    }
    // Positions in 32.32 fixed point; weights of 11 bits.
    constexpr double kOne = 4294967296.0;
    const double px = sx + a * x;
    const double py = sy + d * x;
    // px < lastX_ ensures that the right-hand tap ix + 1 exists, and likewise for the row below.
    if (!(px >= 0.0 && py >= 0.0 && px < lastX_ && py < lastY_)) {
        return x;
    }
    auto fixed = [](double v) { return static_cast<int64_t>(std::llround(v * kOne)); };
    // For 2.75, the fixed value shifted right by 32 gives 2, and bits 21 to 31 give the 11-bit
    // fraction 1536.
    int64_t fx = fixed(px);
    int64_t fy = fixed(py);
    const int64_t stepX = fixed(a);
    const int64_t stepY = fixed(d);
    const int64_t limitX = fixed(lastX_);
    const int64_t limitY = fixed(lastY_);
    const uint32_t c = src_.channels;
    const size_t stride = src_.stride;
    // Below this, the lower row iy + 1 is not the last, so the four-byte reads at p1 + 3 stay
    // inside the pixels.
    const int64_t lastRowFixed = limitY - (int64_t{1} << 32);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << 13);
    uint8_t* out = row + static_cast<size_t>(x) * c;
    for (; x < end; ++x, fx += stepX, fy += stepY, out += c) {
        // Stepping may leave the area in mid-row. The loop then stops there and leaves the rest to
        // sample.
        if (fx < 0 || fy < 0 || fx >= limitX || fy >= limitY) {
            break;
        }
        const auto ix = static_cast<size_t>(fx >> 32);
        const auto iy = static_cast<size_t>(fy >> 32);
        const auto wx = static_cast<uint32_t>((fx >> 21) & 2047);
        const auto wy = static_cast<uint32_t>((fy >> 21) & 2047);
        const uint8_t* p0 = src_.data + iy * stride + ix * c;
        const uint8_t* p1 = p0 + stride;
        if (c == 3 && fy < lastRowFixed) {
            // Away from the last row each tap's fourth byte exists: SSE2 with 7-bit weights,
            // both steps as pmaddwd.
            int32_t a0, a1, b0, b1;
            std::memcpy(&a0, p0, 4);
            std::memcpy(&a1, p0 + 3, 4);
            std::memcpy(&b0, p1, 4);
            std::memcpy(&b1, p1 + 3, 4);
            // The top 7 bits of the fraction are used. wh pairs 128 − ux with ux, so pmaddwd
            // weights the left and right pixel per channel in one step. The two passes scale by
            // 128·128 = 2^14, so 2^13 is added before the shift of 14 to round. With ux = 64 the
            // two pixels count equally.
            const auto ux = static_cast<uint32_t>((fx >> 25) & 127);
            const auto uy = static_cast<uint32_t>((fy >> 25) & 127);
            const __m128i wh = _mm_set1_epi32(static_cast<int32_t>((ux << 16) | (128 - ux)));
            const __m128i wv = _mm_set1_epi32(static_cast<int32_t>((uy << 16) | (128 - uy)));
            auto bytes = [&](int32_t v) { return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero); };
            const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi16(bytes(a0), bytes(a1)), wh);
            const __m128i bottom = _mm_madd_epi16(_mm_unpacklo_epi16(bytes(b0), bytes(b1)), wh);
            const __m128i both =
                _mm_unpacklo_epi16(_mm_packs_epi32(top, zero), _mm_packs_epi32(bottom, zero));
            const __m128i v = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(both, wv), half), 14);
            const int32_t result =
                _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, zero), zero));
            std::memcpy(out, &result, 3);
        } else if (c == 3) {
            for (uint32_t k = 0; k < 3; ++k) {
                // With 11-bit weights the product is scaled by 2^22. With wx = wy = 0 the result
                // is p0[k] exactly.
                const uint32_t top = p0[k] * (2048 - wx) + p0[k + 3] * wx;
                const uint32_t bottom = p1[k] * (2048 - wx) + p1[k + 3] * wx;
                out[k] = static_cast<uint8_t>((top * (2048 - wy) + bottom * wy + (1u << 21)) >> 22);
            }
        } else {
            // Anything but three channels is taken as grey, one byte a pixel.
            const uint32_t top = p0[0] * (2048 - wx) + p0[1] * wx;
            const uint32_t bottom = p1[0] * (2048 - wx) + p1[1] * wx;
            out[0] = static_cast<uint8_t>((top * (2048 - wy) + bottom * wy + (1u << 21)) >> 22);
        }
    }
    return x;
}

bool Sampler::interiorKernel(double x, double y, uint8_t* out, uint8_t* alphaOut) const {
    const int n = taps_;
    if (n == 0 || alpha_.data != nullptr) {
        return false;
    }
    // Taps floor(x) - n/2 + 1 .. floor(x) + n/2 all inside; x is then positive, so the
    // conversion to a whole number is the floor.
    const double low = n / 2 - 1;
    const double highX = lastX_ - n / 2 + 1;
    const double highY = lastY_ - n / 2 + 1;
    if (!(x >= low && y >= low && x < highX && y < highY)) {
        return false;
    }
    const auto ix = static_cast<int64_t>(x);
    const auto iy = static_cast<int64_t>(y);
    const auto firstX = ix - n / 2 + 1;
    const auto firstY = iy - n / 2 + 1;
    // A fraction just under 1 rounds to kPhases, the table's extra row.
    const auto px = static_cast<size_t>((x - static_cast<double>(ix)) * kPhases + 0.5);
    const auto py = static_cast<size_t>((y - static_cast<double>(iy)) * kPhases + 0.5);
    const int32_t* wx = &phaseWeights_[px * n];
    const int32_t* wy = &phaseWeights_[py * n];
    const uint8_t* base = src_.data + static_cast<size_t>(firstY) * src_.stride +
                          static_cast<size_t>(firstX) * src_.channels;
    // Four bytes are read per colour tap: not on the last row, where the fourth could lie
    // past the end of the pixels.
    if (src_.channels == 3 && iy + n / 2 < static_cast<int64_t>(lastY_)) {
        // The colour path takes its vertical weights as floats and its horizontal weights as whole
        // numbers.
        const float* fy = &phaseWeightsF_[py * n];
        switch (n) {
            case 2:
                kernelAtColour<2>(base, wx, fy, out);
                break;
            case 4:
                kernelAtColour<4>(base, wx, fy, out);
                break;
            default:
                kernelAtColour<6>(base, wx, fy, out);
                break;
        }
        *alphaOut = 255;
        return true;
    }
    // Grey pixels, and colour pixels whose lowest tap row is the last row, use the whole-number
    // sums.
    switch (n) {
        case 2:
            kernelAt<2>(base, wx, wy, out);
            break;
        case 4:
            kernelAt<4>(base, wx, wy, out);
            break;
        default:
            kernelAt<6>(base, wx, wy, out);
            break;
    }
    *alphaOut = 255;
    return true;
}

uint32_t Sampler::kernelRun(const Affine& map, uint32_t y, uint32_t x, uint32_t end,
                           uint8_t* row) const {
    // A tap count of 0, meaning there is no table, fills nothing and returns x.
    switch (taps_) {
        case 2:
            return kernelRunOf<2>(map, y, x, end, row);
        case 4:
            return kernelRunOf<4>(map, y, x, end, row);
        case 6:
            return kernelRunOf<6>(map, y, x, end, row);
        default:
            return x;
    }
}

// interiorKernel's tests and sums in one loop, the taps and the kernel's size fixed.
template <int N>
uint32_t Sampler::kernelRunOf(const Affine& map, uint32_t y, uint32_t x, uint32_t end,
                              uint8_t* row) const {
    // Unlike bilinearRun, each column's position comes from calling `map`, not from stepping. The
    // rounding of the positions therefore matches sample's.
    if (alpha_.data != nullptr) {
        return x;
    }
    const double low = N / 2 - 1;
    const double highX = lastX_ - N / 2 + 1;
    const double highY = lastY_ - N / 2 + 1;
    const auto lastRow = static_cast<int64_t>(lastY_);
    const uint32_t c = src_.channels;
    uint8_t* out = row + static_cast<size_t>(x) * c;
    for (; x < end; ++x, out += c) {
        double sx;
        double sy;
        map(x, y, sx, sy);
        if (!(sx >= low && sy >= low && sx < highX && sy < highY)) {
            break;
        }
        const auto ix = static_cast<int64_t>(sx);
        const auto iy = static_cast<int64_t>(sy);
        const auto px = static_cast<size_t>((sx - static_cast<double>(ix)) * kPhases + 0.5);
        const auto py = static_cast<size_t>((sy - static_cast<double>(iy)) * kPhases + 0.5);
        const int32_t* wx = &phaseWeights_[px * N];
        const uint8_t* base = src_.data + static_cast<size_t>(iy - N / 2 + 1) * src_.stride +
                              static_cast<size_t>(ix - N / 2 + 1) * c;
        // The lowest tap row iy + N/2 must not be the last row for the four-byte reads of the
        // colour path.
        if (c == 3 && iy + N / 2 < lastRow) {
            kernelAtColour<N>(base, wx, &phaseWeightsF_[py * N], out);
        } else {
            kernelAt<N>(base, wx, &phaseWeights_[py * N], out);
        }
    }
    return x;
}

// Colour pixels with SSE2: along each row two taps at a time (pmaddwd over B, G, R and the
// byte after them, weights of 2^-11), then the rows as floats.
template <int N>
[[gnu::always_inline]] inline void Sampler::kernelAtColour(const uint8_t* base,
                                                          const int32_t* wx, const float* wy,
                                                          uint8_t* out) const {
    const __m128i zero = _mm_setzero_si128();
    __m128i pairs[(N + 1) / 2];
#pragma GCC unroll 3
    for (int k = 0; k < N; k += 2) {
        // Each pair packs the weights of taps k and k + 1 into the 16-bit halves, with tap k low.
        // The mask keeps a negative weight's two's complement.
        const int32_t wb = k + 1 < N ? wx[k + 1] : 0;
        pairs[k / 2] = _mm_set1_epi32(static_cast<int32_t>(
            (static_cast<uint32_t>(wb) << 16) | (static_cast<uint32_t>(wx[k]) & 0xFFFF)));
    }
    __m128 rows[N];
#pragma GCC unroll 6
    for (int j = 0; j < N; ++j) {
        const uint8_t* p = base + j * src_.stride;
        __m128i h = zero;
#pragma GCC unroll 3
        for (int k = 0; k < N; k += 2) {
            int32_t a;
            int32_t b;
            // Each load takes blue, green, red and the next byte. Interleaving two taps lets
            // pmaddwd sum w_k·p_k + w_(k+1)·p_(k+1) per channel. The fourth lane is never stored.
            std::memcpy(&a, p + 3 * k, 4);
            std::memcpy(&b, p + 3 * k + 3, 4);
            const __m128i va = _mm_unpacklo_epi8(_mm_cvtsi32_si128(a), zero);
            const __m128i vb = _mm_unpacklo_epi8(_mm_cvtsi32_si128(b), zero);
            h = _mm_add_epi32(h, _mm_madd_epi16(_mm_unpacklo_epi16(va, vb), pairs[k / 2]));
        }
        rows[j] = _mm_mul_ps(_mm_cvtepi32_ps(h), _mm_set1_ps(wy[j]));
    }
    __m128 acc = rows[0];
#pragma GCC unroll 6
    for (int j = 1; j < N; ++j) {
        acc = _mm_add_ps(acc, rows[j]);
    }
    // Round half up like the whole-number path, then saturate to bytes.
    const __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(acc, _mm_set1_ps(0.5f)));
    // The signed pack and the max with zero clip negatives. packus then saturates anything above
    // 255.
    const __m128i clipped = _mm_max_epi16(_mm_packs_epi32(rounded, zero), zero);
    const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(clipped, zero));
    std::memcpy(out, &bytes, 3);
}

// Sums in whole numbers: along each row with weights of 2^-11, then the row sums likewise.
template <int N>
void Sampler::kernelAt(const uint8_t* base, const int32_t* wx, const int32_t* wy,
                       uint8_t* out) const {
    auto toByte = [](int64_t v) {
        // The weights multiply to 2^22, so adding 2^21 and shifting rounds half up. A flat area of
        // 100 gives r = 2048·2048·100, which becomes 100.
        v = (v + (1 << 21)) >> 22;
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    if (src_.channels == 3) {
        int64_t r0 = 0, r1 = 0, r2 = 0;
        for (int j = 0; j < N; ++j, base += src_.stride) {
            int32_t h0 = 0, h1 = 0, h2 = 0;
            const uint8_t* p = base;
            for (int i = 0; i < N; ++i, p += 3) {
                h0 += wx[i] * p[0];
                h1 += wx[i] * p[1];
                h2 += wx[i] * p[2];
            }
            r0 += int64_t{wy[j]} * h0;
            r1 += int64_t{wy[j]} * h1;
            r2 += int64_t{wy[j]} * h2;
        }
        out[0] = toByte(r0);
        out[1] = toByte(r1);
        out[2] = toByte(r2);
        return;
    }
    int64_t r = 0;
    for (int j = 0; j < N; ++j, base += src_.stride) {
        int32_t h = 0;
        for (int i = 0; i < N; ++i) {
            h += wx[i] * base[i];
        }
        r += int64_t{wy[j]} * h;
    }
    out[0] = toByte(r);
}

uint8_t backgroundIndex(const KitImage& image, KitRGBQuad background) {
    // A picture deeper than 8 bits takes its fill as a colour, so the index is unused and 0.
    if (image.GetBpp() > 8) {
        return 0;
    }
    // A transparent index is used only if it names an entry of the palette.
    if (image.IsTransparent() &&
        image.GetTransIndex() < static_cast<int32_t>(image.GetNumColors())) {
        return static_cast<uint8_t>(image.GetTransIndex());
    }
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i < image.GetNumColors(); ++i) {
        KitRGBQuad c = image.GetPaletteColor(static_cast<uint8_t>(i));
        int64_t dr = c.red - background.red, dg = c.green - background.green,
                db = c.blue - background.blue;
        int64_t d = dr * dr + dg * dg + db * db;
        // The strict < keeps the first of equally near entries. An empty palette gives 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// dst must have the same depth as src, since each branch copies in src's layout. Depths other than
// 24 and 8 go through the index calls.
void copyPixel(const KitImage& src, uint32_t sx, uint32_t sy, KitImage& dst, uint32_t x,
               uint32_t y) {
    switch (src.GetBpp()) {
        case 24: {
            const uint8_t* p = src.GetBits(sy) + 3 * static_cast<size_t>(sx);
            std::copy(p, p + 3, dst.GetBits(y) + 3 * static_cast<size_t>(x));
            break;
        }
        case 8:
            dst.GetBits(y)[x] = src.GetBits(sy)[sx];
            break;
        default:
            dst.SetPixelIndex(
                static_cast<int32_t>(x), static_cast<int32_t>(y),
                src.GetPixelIndex(static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
    }
}

void setIndexOrColor(KitImage& dst, uint32_t x, uint32_t y, uint8_t index, KitRGBQuad color) {
    // Palette pictures take the index. Others take the colour as three bytes, blue first.
    if (dst.GetBpp() <= 8) {
        dst.SetPixelIndex(static_cast<int32_t>(x), static_cast<int32_t>(y), index);
    } else {
        uint8_t* p = dst.GetBits(y) + 3 * static_cast<size_t>(x);
        p[0] = color.blue;
        p[1] = color.green;
        p[2] = color.red;
    }
}

// Taking the map as sx = a·x + b·y + c and sy = d·x + e·y + f, this turns both row counts upside
// down: display row y is bitmap row dh − y. With a destination 20 rows high, display row 0 is
// bitmap row 19.
Affine displayToBitmap(const Affine& m, uint32_t srcHeight, uint32_t dstHeight) {
    const double sh = static_cast<double>(srcHeight) - 1.0;
    const double dh = static_cast<double>(dstHeight) - 1.0;
    return Affine{m.a, -m.b, m.c + m.b * dh, -m.d, m.e, sh - m.f - m.e * dh};
}

void deliver(KitImage& self, KitImage& fresh, KitImage* dst) {
    // fresh takes self's info first. It is then transferred into dst when one is given, or else
    // into self, which replaces self's pixels.
    fresh.CopyInfo(self);
    KitImage& target = dst != nullptr ? *dst : self;
    target.Transfer(fresh);
}

}  // namespace kitops
