// Split and Combine of KitImage: the channels of a colour space as 8-bit grey images, and a
// 24-bit image built from such channels.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/kit/ops/KitColourSpaces.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"
#include "platform/kit/ops/KitPixelRows.h"
#include "platform/parallel/RowBands.h"

namespace {

using kitcolour::Triple;

// The grey level of every pixel, bottom-up rows without padding.
std::vector<uint8_t> greyPlane(const KitImage& image) {
    // Rows are read with p.row(y) and written at y * width, so the output keeps the source's row
    // order with no padding between rows; Combine indexes it as y * w + x.
    const kitops::Planes p = kitops::planesOf(image);
    std::vector<uint8_t> out(static_cast<size_t>(p.width) * p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.row(y);
        uint8_t* o = out.data() + static_cast<size_t>(y) * p.width;
        // A one-channel row already holds the levels and is copied as is; otherwise each pixel is
        // three bytes B, G, R, handed to greyLevel in R, G, B order.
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

// Adding 32768, half of 1 << 16, before the shift rounds to nearest: 3 * 65536 + 40000 gives
// (196608 + 40000 + 32768) >> 16 = 4, where plain truncation would give 3.
uint8_t fixedPoint(int32_t sum) {  // a 16.16 sum, rounded and clamped
    return kitops::clampInt((sum + 32768) >> 16);
}

// The stored channels of one colour in `space`, rounded and clamped; four for CMYK.
struct Splitter {
    // Chooses the branch of operator() and whether row() takes the YUV or HSL fast path.
    int32_t space;
    // srgbToLinear of each byte value, looked up by the XYZ branch instead of being recomputed for
    // every pixel.
    std::array<double, 256> linear{};

    // Entry 0 stays 0 so that a zero divisor gives a zero result; hslRow only meets it with a zero
    // numerator, when all three channels are equal.
    std::array<float, 511> reciprocal{};   // 1 / d, 0 for 0
    std::array<float, 256> reciprocal6{};  // 1 / 6d, 0 for 0

    // All three tables are filled once per Splitter, and Split builds one before the bands start,
    // so the bands only read them.
    explicit Splitter(int32_t s) : space(s) {
        for (int v = 0; v < 256; ++v) {
            linear[static_cast<size_t>(v)] = kitcolour::srgbToLinear(v);
        }
        for (size_t d = 1; d < reciprocal.size(); ++d) {
            reciprocal[d] = 1.0f / static_cast<float>(d);
        }
        for (size_t d = 1; d < reciprocal6.size(); ++d) {
            reciprocal6[d] = 1.0f / static_cast<float>(6 * d);
        }
    }

    // One row of B, G, R (or grey) values into the channel rows.
    void row(const uint8_t* in, uint32_t channels, uint32_t width,
             const std::array<uint8_t*, 4>& out) const {
        // Only three-channel rows in YUV or HSL take the row-wide paths; grey rows and every other
        // space go through operator() one pixel at a time.
        if (channels == 3 && space == kitcolour::kYUV) {
            yuvRow(in, width, out[0], out[1], out[2]);
            return;
        }
        if (channels == 3 && space == kitcolour::kHSL) {
            hslRow(in, width, out[0], out[1], out[2]);
            return;
        }
        // Zeroed once, and only the CMYK branch writes v[3], so for the other spaces the fourth
        // row gets zeros; Split points that row at scratch unless the space is CMYK.
        uint8_t v[4] = {};
        for (uint32_t x = 0; x < width; ++x) {
            // A grey pixel is treated as equal red, green and blue.
            if (channels == 1) {
                (*this)(in[x], in[x], in[x], v);
            } else {
                (*this)(in[3 * x + 2], in[3 * x + 1], in[3 * x], v);
            }
            for (size_t c = 0; c < 4; ++c) {
                out[c][x] = v[c];
            }
        }
    }

#if defined(KIT_HAVE_SSE2)
    // Lanes of 16-bit weights (first, second) repeated, for _mm_madd_epi16.
    static __m128i pairOf(int16_t first, int16_t second) {
        // first goes to the low 16 bits and second to the high ones; after an unpack of (a, c) the
        // madd gives a * first + c * second in each 32-bit lane.
        return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(first)) |
                              (static_cast<int32_t>(static_cast<uint16_t>(second)) << 16));
    }
#endif

    static void yuvRow(const uint8_t* __restrict in, uint32_t width, uint8_t* __restrict y,
                       uint8_t* __restrict u, uint8_t* __restrict v) {
        uint32_t x = 0;
#if defined(KIT_HAVE_SSE2)
        // The same 16.16 sums, sixteen pixels at a time; the weights above 32767 are split
        // into two equal halves on a doubled lane.
        const __m128i zero = _mm_setzero_si128();
        // Green's luma weight 38470 does not fit a signed 16-bit lane, so it is split as 19235 in
        // both pairs: r * 19595 + g * 19235 plus b * 7471 + g * 19235. The 32768 weight of U and V
        // is likewise two halves of 16384 on a channel unpacked with itself.
        const __m128i yRG = pairOf(19595, 19235), yBG = pairOf(7471, 19235);
        const __m128i uRG = pairOf(-11058, -21710), half = pairOf(16384, 16384);
        const __m128i vGB = pairOf(-27439, -5329);
        // yBias is the rounding half; cBias also adds the 128 offset of the chroma channels, both
        // in 16.16.
        const __m128i yBias = _mm_set1_epi32(32768), cBias = _mm_set1_epi32((128 << 16) + 32768);
        for (; x + 16 <= width; x += 16) {
            __m128i b8, g8, r8;
            kitops::loadBgr16(in + 3 * static_cast<size_t>(x), b8, g8, r8);
            __m128i ys[2], us[2], vs[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i b16 = h == 0 ? _mm_unpacklo_epi8(b8, zero) : _mm_unpackhi_epi8(b8, zero);
                const __m128i g16 = h == 0 ? _mm_unpacklo_epi8(g8, zero) : _mm_unpackhi_epi8(g8, zero);
                const __m128i r16 = h == 0 ? _mm_unpacklo_epi8(r8, zero) : _mm_unpackhi_epi8(r8, zero);
                __m128i y4[2], u4[2], v4[2];
                for (int q = 0; q < 2; ++q) {
                    const auto pair = [q](__m128i a, __m128i c) {
                        return q == 0 ? _mm_unpacklo_epi16(a, c) : _mm_unpackhi_epi16(a, c);
                    };
                    const __m128i rg = pair(r16, g16), bg = pair(b16, g16);
                    y4[q] = kitops::weighedSum4(rg, bg, yRG, yBG, yBias);
                    u4[q] = kitops::weighedSum4(rg, pair(b16, b16), uRG, half, cBias);
                    v4[q] = kitops::weighedSum4(pair(g16, b16), pair(r16, r16), vGB, half, cBias);
                }
                // Signed saturation to 16 bits and then unsigned saturation to bytes clamp each
                // result into 0..255, as std::min does at the top in the scalar loop.
                ys[h] = _mm_packs_epi32(y4[0], y4[1]);
                us[h] = _mm_packs_epi32(u4[0], u4[1]);
                vs[h] = _mm_packs_epi32(v4[0], v4[1]);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(ys[0], ys[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x), _mm_packus_epi16(us[0], us[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), _mm_packus_epi16(vs[0], vs[1]));
        }
#endif
        // The scalar loop finishes the last width % 16 pixels, or the whole row without SSE2.
        for (; x < width; ++x) {
            const int32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            // The three luma weights sum to 65536, so white gives (255 * 65536 + 32768) >> 16 =
            // 255 and the value always fits a byte.
            y[x] = static_cast<uint8_t>((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
            const int32_t cb = (-11058 * r - 21710 * g + 32768 * b + (128 << 16) + 32768) >> 16;
            const int32_t cr = (32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32768) >> 16;
            // Only the top can overflow: pure blue gives cb = (32768 * 255 + (128 << 16) + 32768)
            // >> 16 = 256, kept as 255; the lowest, r = g = 255 with b = 0, is 1.
            u[x] = static_cast<uint8_t>(std::min(cb, 255));
            v[x] = static_cast<uint8_t>(std::min(cr, 255));
        }
    }

    // Hue, saturation and lightness in whole numbers and table reciprocals.
    void hslRow(const uint8_t* __restrict in, uint32_t width, uint8_t* __restrict hue,
                uint8_t* __restrict sat, uint8_t* __restrict light) const {
        uint32_t x = 0;
#if defined(KIT_HAVE_SSE2)
        // Sixteen pixels at a time with the same arithmetic: the lightness is the rounded
        // average of the largest and smallest channel; the reciprocals are the same correctly
        // rounded float divisions as the tables (a zero divisor only meets a zero numerator,
        // so it is raised to 1 without changing the product).
        const __m128i zero = _mm_setzero_si128();
        // top serves the 510 - sum case: min(sum, 510 - sum) equals the scalar choice of sum
        // exactly when sum <= 255, since then sum <= 510 - sum.
        const __m128i one = _mm_set1_epi16(1), six = _mm_set1_epi16(6), top = _mm_set1_epi16(510);
        const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f), unit = _mm_set1_ps(1.0f);
        const auto scaled = [&](__m128i numerator, __m128i divisor) {
            const __m128 n = _mm_mul_ps(scale, _mm_cvtepi32_ps(numerator));
            const __m128 r = _mm_div_ps(unit, _mm_cvtepi32_ps(divisor));
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(n, r), half));
        };
        for (; x + 16 <= width; x += 16) {
            __m128i b8, g8, r8;
            kitops::loadBgr16(in + 3 * static_cast<size_t>(x), b8, g8, r8);
            // Unsigned byte max and min give the largest and smallest channel; _mm_avg_epu8
            // computes (hi + lo + 1) >> 1, the same rounding as the scalar lightness.
            const __m128i hi8 = _mm_max_epu8(_mm_max_epu8(r8, g8), b8);
            const __m128i lo8 = _mm_min_epu8(_mm_min_epu8(r8, g8), b8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(light + x), _mm_avg_epu8(hi8, lo8));
            // Byte masks of where red, or else green, is the largest; red is tested first, so ties
            // go to red as in the scalar chain.
            const __m128i redHi = _mm_cmpeq_epi8(r8, hi8), greenHi = _mm_cmpeq_epi8(g8, hi8);
            __m128i sats[2], hues[2];
            for (int h = 0; h < 2; ++h) {
                const auto wide = [h, zero](__m128i v) {
                    return h == 0 ? _mm_unpacklo_epi8(v, zero) : _mm_unpackhi_epi8(v, zero);
                };
                // Duplicating each mask byte widens it to a 16-bit mask for the same pixels.
                const auto mask = [h](__m128i m) {
                    return h == 0 ? _mm_unpacklo_epi8(m, m) : _mm_unpackhi_epi8(m, m);
                };
                const auto pick = [](__m128i m, __m128i a, __m128i b) {
                    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
                };
                const __m128i hi = wide(hi8), lo = wide(lo8);
                const __m128i r = wide(r8), g = wide(g8), b = wide(b8);
                const __m128i sum = _mm_add_epi16(hi, lo), range = _mm_sub_epi16(hi, lo);
                const __m128i denominator =
                    _mm_max_epi16(_mm_min_epi16(sum, _mm_sub_epi16(top, sum)), one);
                const __m128i range2 = _mm_add_epi16(range, range);
                const __m128i range4 = _mm_add_epi16(range2, range2);
                __m128i sector = pick(
                    mask(redHi), _mm_sub_epi16(g, b),
                    pick(mask(greenHi), _mm_add_epi16(range2, _mm_sub_epi16(b, r)),
                         _mm_add_epi16(range4, _mm_sub_epi16(r, g))));
                // Where the sector is negative the compare gives all ones and 6 * range is added,
                // the same wrap as the scalar loop.
                sector = _mm_add_epi16(sector, _mm_and_si128(_mm_cmpgt_epi16(zero, sector),
                                                             _mm_add_epi16(range4, range2)));
                // A zero range is raised to 1 before the multiply by 6; the sector is then 0, so
                // the hue stays 0.
                const __m128i range6 = _mm_mullo_epi16(_mm_max_epi16(range, one), six);
                __m128i s4[2], h4[2];
                for (int q = 0; q < 2; ++q) {
                    // The range, denominator and wrapped sector are non-negative here, so zero
                    // extension to 32 bits keeps their values.
                    const auto wide32 = [q, zero](__m128i v) {
                        return q == 0 ? _mm_unpacklo_epi16(v, zero) : _mm_unpackhi_epi16(v, zero);
                    };
                    s4[q] = scaled(wide32(range), wide32(denominator));
                    h4[q] = scaled(wide32(sector), wide32(range6));
                }
                sats[h] = _mm_packs_epi32(s4[0], s4[1]);
                hues[h] = _mm_packs_epi32(h4[0], h4[1]);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sat + x), _mm_packus_epi16(sats[0], sats[1]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hue + x), _mm_packus_epi16(hues[0], hues[1]));
        }
#endif
        for (; x < width; ++x) {
            const int32_t b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
            const int32_t hi = std::max({r, g, b}), lo = std::min({r, g, b});
            const int32_t sum = hi + lo, range = hi - lo;
            // Worked pixel r = 200, g = 100, b = 50: hi = 200, lo = 50, sum = 250, range = 150, so
            // light = 125 and denominator = 250.
            light[x] = static_cast<uint8_t>((sum + 1) >> 1);
            const int32_t denominator = sum <= 255 ? sum : 510 - sum;
            // Continuing: sat = 255 * 150 / 250 + 0.5 = 153.5, truncated to 153.
            sat[x] = static_cast<uint8_t>(255.0f * range * reciprocal[denominator] + 0.5f);
            // Red is largest, so the sector is g - b = 50 and the hue is 255 * 50 / 900 + 0.5,
            // about 14.67, stored as 14; green largest starts at 2 * range and blue at 4 * range,
            // so a full turn is 6 * range.
            int32_t sector = r == hi ? g - b : g == hi ? 2 * range + b - r : 4 * range + r - g;
            // A negative sector, possible only when red is largest and blue exceeds green, wraps
            // by one full turn.
            sector += sector < 0 ? 6 * range : 0;
            hue[x] = static_cast<uint8_t>(255.0f * sector * reciprocal6[range] + 0.5f);
        }
    }

    // Writes three channels, four for CMYK, in the order the split images receive them.
    void operator()(int32_t r, int32_t g, int32_t b, uint8_t* out) const {
        switch (space) {
            case kitcolour::kRGB:
                out[0] = static_cast<uint8_t>(r);
                out[1] = static_cast<uint8_t>(g);
                out[2] = static_cast<uint8_t>(b);
                return;
            case kitcolour::kYUV:  // 16.16 fixed point; the weights of each row sum exactly
                // Y comes from greyLevel, and U and V from the 16.16 sums rounded and clamped by
                // fixedPoint.
                out[0] = kitops::greyLevel(static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                                           static_cast<uint32_t>(b));
                out[1] = fixedPoint(-11058 * r - 21710 * g + 32768 * b + (128 << 16));
                out[2] = fixedPoint(32768 * r - 27439 * g - 5329 * b + (128 << 16));
                return;
            case kitcolour::kHSL: {
                // The quad is filled blue, green, red; RGBtoHSL returns hue in red, saturation in
                // green and lightness in blue, so the outputs are hue, saturation, lightness, the
                // order hslRow writes.
                const KitRGBQuad hsl = KitImage::RGBtoHSL(
                    KitRGBQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(r), 0});
                out[0] = hsl.red;
                out[1] = hsl.green;
                out[2] = hsl.blue;
                return;
            }
            case kitcolour::kXYZ: {
                // The channels index the linear table directly, so r, g and b must be in 0..255,
                // as they are when they come from byte rows.
                const double lr = linear[static_cast<size_t>(r)], lg = linear[static_cast<size_t>(g)],
                             lb = linear[static_cast<size_t>(b)];
                // Each linear mix is scaled by 255 and clamped to a byte.
                out[0] = kitops::clampByte(255.0 * (0.4124 * lr + 0.3576 * lg + 0.1805 * lb) / 0.9505);
                out[1] = kitops::clampByte(255.0 * (0.2126 * lr + 0.7152 * lg + 0.0722 * lb));
                out[2] = kitops::clampByte(255.0 * (0.0193 * lr + 0.1192 * lg + 0.9505 * lb) / 1.089);
                return;
            }
            case kitcolour::kCMYK: {
                const int32_t m = std::max({r, g, b});
                // K is 255 less the largest channel; m == 0 is black, where the division below
                // would be by zero, so C, M and Y are set to 0.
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
                // Other spaces go through kitcolour::toSpace on doubles, each result clamped to a
                // byte.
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
    // Split is const, but failures and progress are recorded on the image itself.
    auto& self = const_cast<KitImage&>(*this);
    if (!kitops::requirePixels(self, "Split")) {
        return false;
    }
    // Every space from kRGB to kCMYK is accepted; CMYK alone gets a fourth target, so c3 is
    // ignored for the others.
    if (colorSpace < kitcolour::kRGB || colorSpace > kitcolour::kCMYK) {
        return kitops::fail(self, "Split: unknown colour space " + std::to_string(colorSpace));
    }
    const std::array<KitImage*, 4> targets{c0, c1, c2, colorSpace == kitcolour::kCMYK ? c3 : nullptr};
    // Channels are built in local images and moved into the targets only after every row succeeds,
    // so a failed or cancelled Split leaves c0 to c3 as they were.
    std::array<KitImage, 4> fresh;
    const kitops::Planes p = kitops::planesOf(*this);
    for (size_t c = 0; c < 4; ++c) {
        // Only requested channels get an 8-bit image; split.row writes each of their rows in full,
        // so no pixel is left unset.
        if (targets[c] != nullptr && fresh[c].CreateForOverwrite(p.width, p.height, 8) == nullptr) {
            return kitops::fail(self, fresh[c].GetLastError());
        }
    }
    kitops::BandProgress progress(self, p.height);
    const Splitter split(colorSpace);
    // Each band owns its scratch and writes only its own rows of the fresh images, so bands
    // running at once do not share writable memory.
    forEachBand(p.height, kitops::kMinBandRows, [&](size_t begin, size_t end) {
        // Channels nobody asked for go to a scratch row of the band.
        std::vector<uint8_t> scratch(4 * static_cast<size_t>(p.width));
        for (size_t y = begin; y < end; ++y) {
            // A false step ends this band early; finish() below then decides whether Split fails.
            if (!progress.step()) {
                return;
            }
            const auto row = static_cast<uint32_t>(y);
            std::array<uint8_t*, 4> out{};
            for (size_t c = 0; c < 4; ++c) {
                out[c] = targets[c] != nullptr ? fresh[c].GetBits(row) : scratch.data() + c * p.width;
            }
            split.row(p.row(row), p.channels, p.width, out);
        }
    });
    if (!progress.finish()) {
        return false;
    }
    // Each channel takes the source's info, then drops its transparency index and alpha palette,
    // and is handed over with Transfer.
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
    // Only c0 is required; it fixes the size, and c1, c2 and alpha may be null.
    if (c0 == nullptr || !c0->IsValid()) {
        return kitops::fail(*this, "Combine: the first channel is missing");
    }
    if (colorSpace < kitcolour::kRGB || colorSpace > kitcolour::kXYZ) {
        return kitops::fail(*this, "Combine: unknown colour space " + std::to_string(colorSpace));
    }
    const uint32_t w = c0->GetWidth(), h = c0->GetHeight();
    const std::array<const KitImage*, 4> sources{c0, c1, c2, alpha};
    std::array<std::vector<uint8_t>, 4> planes;
    for (size_t c = 0; c < 4; ++c) {
        if (sources[c] == nullptr) {
            continue;
        }
        // Every given channel must be valid and of c0's size, since all planes are indexed as y *
        // w + x.
        if (!sources[c]->IsValid() || sources[c]->GetWidth() != w || sources[c]->GetHeight() != h) {
            return kitops::fail(*this, "Combine: the channel images must have one size");
        }
        // Any depth is accepted: each source is reduced to its grey levels.
        planes[c] = greyPlane(*sources[c]);
    }
    KitImage fresh;
    // *this is replaced only at the end by adoptBitmap, so a failure or cancel before then leaves
    // it untouched.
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
            // fromSpace gives R, G, B; pixels are stored B, G, R.
            out[3 * x + 2] = kitops::clampByte(rgb[0]);
            out[3 * x + 1] = kitops::clampByte(rgb[1]);
            out[3 * x] = kitops::clampByte(rgb[2]);
        }
    }
    if (alpha != nullptr) {
        // The alpha plane holds the grey levels of the alpha image, copied in one block from the
        // alpha pointer at (0, 0).
        fresh.AlphaCreate();
        std::copy(planes[3].begin(), planes[3].end(), fresh.AlphaGetPointer(0, 0));
    }
    // The result is always 24-bit, with no transparency index and an alpha maximum of 255.
    adoptBitmap(fresh, false, false);
    SetTransIndex(-1);
    AlphaSetMax(255);
    return true;
}
