// Neighbourhood filters of KitImage: Filter (kernel correlation), Erode, Dilate, Edge, Median
// and Contour. Display rows, edge pixels repeated past the border.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/ops/KitLaneDivision.h"
#include "platform/kit/ops/KitNeighbourhood.h"
#include "platform/kit/KitOps.h"
#include "platform/kit/ops/KitPixelRows.h"

#if defined(KIT_HAVE_SSE2)
#include <immintrin.h>
#endif

namespace {

// A window of `size` pixels: offsets -size/2 .. size - 1 - size/2.
struct Window {
    // Offsets, relative to the centre pixel, of the window's first and last columns (or rows).
    int32_t first;
    int32_t last;
};
// Odd sizes are symmetric: size 3 gives -1..1. Even sizes reach one further back: size 4 gives
// -2..1.
Window windowOf(int32_t size) { return Window{-(size / 2), size - 1 - size / 2}; }

#if defined(KIT_HAVE_SSE2)
__m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// out[i] = min (or max) of a[i] and b[i] over n bytes; out may be a.
template <bool Lowest>
void extremeOf(const uint8_t* a, const uint8_t* b, uint8_t* out, size_t n) {
    // Whole 16-byte blocks take the vector path and the remainder the scalar loop. Each byte is
    // read before its own output byte is written, so out may alias a.
    size_t i = 0;
#if defined(KIT_HAVE_SSE2)
    for (; i + 16 <= n; i += 16) {
        const __m128i va = load16(a + i), vb = load16(b + i);
        store16(out + i, Lowest ? _mm_min_epu8(va, vb) : _mm_max_epu8(va, vb));
    }
#endif
    for (; i < n; ++i) {
        out[i] = Lowest ? std::min(a[i], b[i]) : std::max(a[i], b[i]);
    }
}

// Sizes wider than the image are clamped to its larger side.
int32_t clampedSize(const KitImage& image, int32_t size) {
    // The side is at least 1, so the result is too. For example, a 100x40 image with size 500
    // gives 100.
    const auto side = static_cast<int32_t>(std::max(image.GetWidth(), image.GetHeight()));
    return std::min(size, std::max(side, 1));
}

// Runs a windowed operation of a size x size window; its result goes to `adopt`.
template <class Adopt, class Fn>
bool runWindow(KitImage& self, int32_t size, Adopt&& adopt, Fn&& fn) {
    const kitops::Planes p = kitops::planesOf(self);
    // The same window bounds are used for both axes (they are passed twice below). Each row handed
    // to fn is n = width * channels bytes.
    const Window w = windowOf(size);
    KitImage fresh;
    // Each band copies the row function with the scratch that fn owns.
    if (!kitops::forEachWindowRow(self, p, w.first, w.last, w.first, w.last, fresh,
                                  [fn, &p, w](const uint8_t* const* rows, uint8_t* out) mutable {
                                      fn(rows, out, p.width * p.channels, p.channels, w);
                                  })) {
        return false;
    }
    adopt(fresh);
    return true;
}

// round(sum / divisor) + offset, clamped, for every sum from `lowest` to `highest`.
std::vector<uint8_t> divisionTable(int32_t lowest, int32_t highest, int32_t divisor, int32_t offset) {
    std::vector<uint8_t> table(static_cast<size_t>(highest - lowest) + 1);
    const double d = divisor;
    for (int32_t sum = lowest; sum <= highest; ++sum) {
        // floor(x + 0.5) rounds halves upward. For example, sum 7 with d 2 and offset 10 gives
        // floor(4.0) + 10 = 14, and sum -3 with d 2 gives floor(-1.0) = -1 before the offset. The
        // result is then clamped to 0..255.
        const double v = std::floor(sum / d + 0.5) + offset;
        table[static_cast<size_t>(sum - lowest)] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    return table;
}

// The same with unpadded source rows.
template <class Adopt, class Fn>
bool runDirect(KitImage& self, int32_t size, Adopt&& adopt, Fn&& fn) {
    const kitops::Planes p = kitops::planesOf(self);
    const Window w = windowOf(size);
    KitImage fresh;
    // Only vertical bounds are passed here. The row function itself handles pixels beyond the left
    // and right ends, as extremeFilter and median3x3 do with padEdges.
    if (!kitops::forEachDirectWindowRow(self, p, w.first, w.last, fresh,
                                        [fn, &p, w](const uint8_t* const* rows, uint8_t* out) mutable {
                                            fn(rows, out, p.width * p.channels, p.channels, w);
                                        })) {
        return false;
    }
    adopt(fresh);
    return true;
}

// acc[i] += k * s[i] over n values.
template <class Acc>
void accumulate(Acc* __restrict acc, const uint8_t* __restrict s, int32_t k, size_t n) {
    // Weight 1 skips the multiply. With a uint16_t accumulator the casts wrap modulo 2^16, the
    // same as the other path.
    if (k == 1) {
        for (size_t i = 0; i < n; ++i) {
            acc[i] = static_cast<Acc>(acc[i] + s[i]);
        }
        return;
    }
    const auto kk = static_cast<Acc>(k);
    for (size_t i = 0; i < n; ++i) {
        acc[i] = static_cast<Acc>(acc[i] + kk * s[i]);
    }
}

// Correlates with the kernel into `acc`, which starts at -lowest so that every sum is an
// index of the division table, then maps every sum through the table.
template <class Acc>
void correlateRow(const uint8_t* const* rows, const int32_t* kernel, int32_t size, int32_t first,
                  uint32_t ch, size_t n, std::vector<Acc>& acc, const uint8_t* __restrict table,
                  int32_t lowest, uint8_t* __restrict out) {
    // lowest is 255 times the sum of the negative weights, so it is 0 or below. Starting at
    // -lowest makes every final sum land in 0..highest-lowest. For example, negative weights
    // totalling -4 give lowest -1020 and a start of 1020.
    acc.assign(n, static_cast<Acc>(-lowest));
    for (int32_t j = 0; j < size; ++j) {
        for (int32_t kx = 0; kx < size; ++kx) {
            const int32_t k = kernel[j * size + kx];
            if (k != 0) {
                // The column offset (first + kx) * ch steps whole pixels, so each channel is only
                // weighed against the same channel. Negative offsets read the columns that
                // runWindow requested to the left of the row.
                accumulate(acc.data(), rows[j] + static_cast<ptrdiff_t>(first + kx) * ch, k, n);
            }
        }
    }
    const Acc* __restrict a = acc.data();
    for (size_t i = 0; i < n; ++i) {
        // a[i] equals the true sum minus lowest, which is the table index divisionTable uses.
        out[i] = table[a[i]];
    }
}

// One weight of the kernel and the column offset (in bytes) of the pixels it weighs.
struct Tap {
    // Index into the window's rows.
    int32_t row;
    // Byte offset already multiplied by the channel count.
    ptrdiff_t offset;
    int32_t weight;
};

// The kernel's non-zero weights, row by row.
std::vector<Tap> tapsOf(const int32_t* kernel, int32_t size, int32_t first, uint32_t ch) {
    // Zero weights are left out, so they cost nothing per pixel.
    std::vector<Tap> taps;
    for (int32_t j = 0; j < size; ++j) {
        for (int32_t kx = 0; kx < size; ++kx) {
            const int32_t k = kernel[j * size + kx];
            if (k != 0) {
                taps.push_back(Tap{j, static_cast<ptrdiff_t>(first + kx) * ch, k});
            }
        }
    }
    return taps;
}

#if defined(KIT_HAVE_SSE2)
// The correlation loops with 16-byte vectors.
namespace sse2 {
using V = __m128i;
using F = __m128;
// These helpers are the names the included correlation loops are written against. The avx2
// namespace below defines the same names for 32-byte vectors.
constexpr size_t kBytes = 16;
inline V load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline V zeroes() { return _mm_setzero_si128(); }
inline V words(int16_t w) { return _mm_set1_epi16(w); }
inline V ints(int32_t v) { return _mm_set1_epi32(v); }
inline F floats(float f) { return _mm_set1_ps(f); }
inline V add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V add32(V a, V b) { return _mm_add_epi32(a, b); }
inline V lowBytes(V v, V z) { return _mm_unpacklo_epi8(v, z); }
inline V highBytes(V v, V z) { return _mm_unpackhi_epi8(v, z); }
inline V lowWords(V v, V z) { return _mm_unpacklo_epi16(v, z); }
inline V highWords(V v, V z) { return _mm_unpackhi_epi16(v, z); }
inline F toFloat(V v) { return _mm_cvtepi32_ps(v); }
inline F addF(F a, F b) { return _mm_add_ps(a, b); }
inline F mulF(F a, F b) { return _mm_mul_ps(a, b); }
inline V truncate(F f) { return _mm_cvttps_epi32(f); }
// This gives an all-ones lane mask where the float is below zero.
inline V belowZero(F f) { return _mm_castps_si128(_mm_cmplt_ps(f, _mm_setzero_ps())); }
// Signed saturation of 32-bit lanes to 16 bits, after which packWords saturates to unsigned bytes.
inline V packInts(V a, V b) { return _mm_packs_epi32(a, b); }
inline V packWords(V a, V b) { return _mm_packus_epi16(a, b); }
#include "platform/kit/ops/KitCorrelateLanes.h"
}  // namespace sse2

// The same loops with 32-byte vectors, compiled for AVX2 and run only where the processor has
// it. Every unpack and pack works within 16-byte halves, so the bytes come back in order.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
using V = __m256i;
using F = __m256;
constexpr size_t kBytes = 32;
inline V load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline V zeroes() { return _mm256_setzero_si256(); }
inline V words(int16_t w) { return _mm256_set1_epi16(w); }
inline V ints(int32_t v) { return _mm256_set1_epi32(v); }
inline F floats(float f) { return _mm256_set1_ps(f); }
inline V add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V add32(V a, V b) { return _mm256_add_epi32(a, b); }
inline V lowBytes(V v, V z) { return _mm256_unpacklo_epi8(v, z); }
inline V highBytes(V v, V z) { return _mm256_unpackhi_epi8(v, z); }
inline V lowWords(V v, V z) { return _mm256_unpacklo_epi16(v, z); }
inline V highWords(V v, V z) { return _mm256_unpackhi_epi16(v, z); }
inline F toFloat(V v) { return _mm256_cvtepi32_ps(v); }
inline F addF(F a, F b) { return _mm256_add_ps(a, b); }
inline F mulF(F a, F b) { return _mm256_mul_ps(a, b); }
inline V truncate(F f) { return _mm256_cvttps_epi32(f); }
// _CMP_LT_OQ is an ordered less-than, false for NaN, which matches _mm_cmplt_ps in the SSE2
// version.
inline V belowZero(F f) { return _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_LT_OQ)); }
inline V packInts(V a, V b) { return _mm256_packs_epi32(a, b); }
inline V packWords(V a, V b) { return _mm256_packus_epi16(a, b); }
#include "platform/kit/ops/KitCorrelateLanes.h"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// correlateRow for sums whose range fits 16 bits and whose division fits float lanes: whole
// vectors of values are summed in registers over all taps (the same wrapping 16-bit arithmetic)
// and divided in lanes; the last values take the scalar loop and the table.
void correlateRow16(const uint8_t* const* rows, const std::vector<Tap>& taps,
                    const std::vector<int16_t>& weights, std::vector<const uint8_t*>& from, size_t n,
                    const uint8_t* __restrict table, int32_t lowest,
                    [[maybe_unused]] const kitops::LaneDivision& lanes, uint8_t* __restrict out) {
    // Because narrow guarantees highest - lowest <= 65535, summing modulo 2^16 from -lowest gives
    // the exact table index even when intermediate sums wrap. For example, lowest -1020 starts at
    // 1020, and an all-negative sum of -1020 ends at 0.
    const auto start = static_cast<uint16_t>(-lowest);
    size_t i = 0;
#if defined(KIT_HAVE_SSE2)
    // One start pointer per tap, so the vector loops need no row or offset lookups.
    for (size_t t = 0; t < taps.size(); ++t) {
        from[t] = rows[taps[t].row] + taps[t].offset;
    }
    // The processor is queried once, on first use, and the answer is reused for every row.
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    // The vector loops return how many values they finished; the scalar loop below completes the
    // rest.
    i = avx2 ? avx2::correlateBlocks(from.data(), weights.data(), taps.size(), n, start, lanes, out)
             : sse2::correlateBlocks(from.data(), weights.data(), taps.size(), n, start, lanes, out);
#endif
    for (; i < n; ++i) {
        // The same modular arithmetic as the vector loops, so both paths give identical bytes.
        uint16_t sum = start;
        for (const Tap& t : taps) {
            sum = static_cast<uint16_t>(sum + static_cast<uint16_t>(t.weight) *
                                                  rows[t.row][t.offset + static_cast<ptrdiff_t>(i)]);
        }
        out[i] = table[sum];
    }
}

// Sorts each column of three values: lowest, middle and highest.
void sortColumns(const uint8_t* __restrict a, const uint8_t* __restrict b,
                 const uint8_t* __restrict c, uint8_t* __restrict lo, uint8_t* __restrict mid,
                 uint8_t* __restrict hi, size_t span) {
    // A three-element sorting network applied per byte. For example, a=5, b=2, c=9 gives small 2
    // and large 5, so lo=2, hi=9, mid=max(2, min(5, 9))=5.
    size_t i = 0;
#if defined(KIT_HAVE_SSE2)
    for (; i + 16 <= span; i += 16) {
        const __m128i va = load16(a + i), vb = load16(b + i), vc = load16(c + i);
        const __m128i small = _mm_min_epu8(va, vb), large = _mm_max_epu8(va, vb);
        store16(lo + i, _mm_min_epu8(small, vc));
        store16(hi + i, _mm_max_epu8(large, vc));
        store16(mid + i, _mm_max_epu8(small, _mm_min_epu8(large, vc)));
    }
#endif
    for (; i < span; ++i) {
        const uint8_t small = std::min(a[i], b[i]), large = std::max(a[i], b[i]);
        lo[i] = std::min(small, c[i]);
        hi[i] = std::max(large, c[i]);
        mid[i] = std::max(small, std::min(large, c[i]));
    }
}

// Median of the 3 x 3 windows of one row: each column of three is sorted first, then the
// median is the middle of (largest low, middle of middles, smallest high) of three columns.
void median3x3(const uint8_t* const* rows, size_t n, uint32_t ch, std::vector<uint8_t>& sorted,
               uint8_t* __restrict out) {
    // One pixel of margin on each side of the sorted rows, so the left and right neighbours of the
    // edge pixels exist.
    const size_t span = n + 2 * static_cast<size_t>(ch);
    sorted.resize(3 * span);
    uint8_t* __restrict lo = sorted.data();
    uint8_t* __restrict mid = lo + span;
    uint8_t* __restrict hi = mid + span;
    // Results are written one pixel in, and then the edge pixels are repeated into the margins.
    sortColumns(rows[0], rows[1], rows[2], lo + ch, mid + ch, hi + ch, n);
    kitops::padEdges(lo, ch, n, ch, ch);
    kitops::padEdges(mid, ch, n, ch, ch);
    kitops::padEdges(hi, ch, n, ch, ch);
    // These are offsets of the left, centre and right pixel of the same channel within the
    // margined rows.
    const size_t l = 0, m = ch, r = 2 * static_cast<size_t>(ch);
    size_t i = 0;
#if defined(KIT_HAVE_SSE2)
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_max_epu8(_mm_max_epu8(load16(lo + i + l), load16(lo + i + m)),
                                         load16(lo + i + r));
        const __m128i high = _mm_min_epu8(_mm_min_epu8(load16(hi + i + l), load16(hi + i + m)),
                                          load16(hi + i + r));
        const __m128i ml = load16(mid + i + l), mm = load16(mid + i + m);
        const __m128i s0 = _mm_min_epu8(ml, mm), s1 = _mm_max_epu8(ml, mm);
        const __m128i middle = _mm_max_epu8(s0, _mm_min_epu8(s1, load16(mid + i + r)));
        const __m128i t0 = _mm_min_epu8(low, middle), t1 = _mm_max_epu8(low, middle);
        store16(out + i, _mm_max_epu8(t0, _mm_min_epu8(t1, high)));
    }
#endif
    for (; i < n; ++i) {
        // The median of the nine values equals the median of these three: the largest of the
        // column minima, the median of the column middles, and the smallest of the column maxima.
        const uint8_t low = std::max({lo[i + l], lo[i + m], lo[i + r]});
        const uint8_t high = std::min({hi[i + l], hi[i + m], hi[i + r]});
        const uint8_t s0 = std::min(mid[i + l], mid[i + m]), s1 = std::max(mid[i + l], mid[i + m]);
        const uint8_t middle = std::max(s0, std::min(s1, mid[i + r]));
        const uint8_t t0 = std::min(low, middle), t1 = std::max(low, middle);
        out[i] = std::max(t0, std::min(t1, high));
    }
}

// Range is the highest minus the lowest value in the window.
enum class Extreme { Min, Max, Range };

template <class Adopt>
bool extremeFilter(KitImage& self, int32_t size, Extreme kind, const char* name, Adopt&& adopt) {
    if (!kitops::requirePixels(self, name)) {
        return false;
    }
    if (size <= 0) {
        return true;  // nothing to do
    }
    size = clampedSize(self, size);
    if (size == 1) {
        return true;  // a window of one pixel changes nothing
    }
    // Separable: the extremes down the window's rows, then along its columns.
    using Bytes = std::vector<uint8_t>;
    return runDirect(self, size, adopt, [&, scratch = Bytes(), lo = Bytes(), hi = Bytes()](
                                            const uint8_t* const* rows, uint8_t* __restrict out,
                                            size_t n, uint32_t ch, Window w) mutable {
        // Margin bytes before and after the row. For size 4 and ch 3, first -2 and last 1 give
        // before 6 and after 3.
        const size_t before = static_cast<size_t>(-w.first) * ch;
        const size_t after = static_cast<size_t>(w.last) * ch;
        const size_t span = n + before + after;
        const bool wantLo = kind != Extreme::Max, wantHi = kind != Extreme::Min;
        lo.resize(span);
        hi.resize(span);
        // Down the rows into the middle of the intermediate rows, whose edges then repeat.
        uint8_t* __restrict l = lo.data() + before;
        uint8_t* __restrict h = hi.data() + before;
        const uint8_t* __restrict r0 = rows[0];
        const uint8_t* __restrict r1 = rows[1];
        if (wantLo) {
            // The first two rows combine directly; size is at least 2 here because size 1 has
            // already returned.
            extremeOf<true>(r0, r1, l, n);
        }
        if (wantHi) {
            extremeOf<false>(r0, r1, h, n);
        }
        // Each further row is folded in place into the running extremes.
        for (int32_t j = 2; j < size; ++j) {
            const uint8_t* __restrict s = rows[j];
            if (wantLo) {
                extremeOf<true>(l, s, l, n);
            }
            if (wantHi) {
                extremeOf<false>(h, s, h, n);
            }
        }
        if (wantLo) {
            // Repeating the edge pixels into the margins lets the column pass read every offset
            // without checks.
            kitops::padEdges(lo.data(), before, n, after, ch);
        }
        if (wantHi) {
            kitops::padEdges(hi.data(), before, n, after, ch);
        }
        // Along the columns, from the padded starts.
        l = lo.data();
        h = hi.data();
        if (kind == Extreme::Min || kind == Extreme::Max) {
            const uint8_t* v = kind == Extreme::Min ? l : h;
            // The first two columns straight from v, then one more column a pass (size >= 2).
            for (int32_t dx = 1; dx < size; ++dx) {
                const uint8_t* a = dx == 1 ? v : out;
                const uint8_t* t = v + static_cast<size_t>(dx) * ch;
                if (kind == Extreme::Min) {
                    extremeOf<true>(a, t, out, n);
                } else {
                    extremeOf<false>(a, t, out, n);
                }
            }
            return;
        }
        // Range needs both extremes: out collects the minimum and top the maximum. Their
        // difference is never negative, because each maximum is at least the matching minimum.
        std::vector<uint8_t>& top = scratch;
        top.assign(h, h + n);
        std::memcpy(out, l, n);
        for (int32_t dx = 1; dx < size; ++dx) {
            const uint8_t* __restrict tl = l + static_cast<size_t>(dx) * ch;
            const uint8_t* __restrict th = h + static_cast<size_t>(dx) * ch;
            uint8_t* __restrict tp = top.data();
            for (size_t i = 0; i < n; ++i) {
                out[i] = std::min(out[i], tl[i]);
                tp[i] = std::max(tp[i], th[i]);
            }
        }
        for (size_t i = 0; i < n; ++i) {
            out[i] = static_cast<uint8_t>(top[i] - out[i]);
        }
    });
}

}  // namespace

bool KitImage::Filter(const int32_t* kernel, int32_t size, int32_t divisor, int32_t offset) {
    if (!kitops::requirePixels(*this, "Filter")) {
        return false;
    }
    if (kernel == nullptr || size <= 0) {
        return true;  // nothing to do
    }
    if (size > 255) {
        return kitops::fail(*this, "Filter: the kernel is too large");
    }
    // A divisor of 0 is treated as 1.
    const int32_t d = divisor == 0 ? 1 : divisor;
    // 64-bit totals: the weights of a kernel up to 255 x 255 cannot overflow them, so no
    // wrapped total slips a too-large kernel past the check below.
    int64_t positive = 0, negative = 0;
    for (int32_t i = 0; i < size * size; ++i) {
        (kernel[i] > 0 ? positive : negative) += kernel[i];
    }
    // This limits the span of possible sums to 2^24, which bounds the table size and keeps the
    // sums within the int32 range and the accumulators. For example, a 3x3 kernel of ones spans
    // only 2295.
    if ((positive - negative) * 255 > (int64_t{1} << 24)) {
        return kitops::fail(*this, "Filter: the kernel's weights are too large");
    }
    // lowest <= 0 <= highest. A kernel with weights summing to +4 and -4 gives -1020..1020, a span
    // of 2040, which is narrow.
    const auto lowest = static_cast<int32_t>(255 * negative), highest = static_cast<int32_t>(255 * positive);
    const std::vector<uint8_t> table = divisionTable(lowest, highest, d, offset);
    // Sums whose range fits 16 bits take the faster accumulator (wrapping arithmetic ends
    // inside the range).
    const bool narrow = highest - lowest <= UINT16_MAX;
    // Sums and divisors small enough for the division in float lanes take the vector loops.
    const bool inLanes = narrow && kitops::LaneDivision::fits(lowest, highest, d);
    // When the lane path is not taken, neutral parameters are passed; the lane division is only
    // used when inLanes is true.
    const kitops::LaneDivision lanes(inLanes ? lowest : 0, inLanes ? d : 1, offset);
    return runWindow(*this, size, [this](KitImage& fresh) { adoptBitmap(fresh, true, true); },
                     [&, taps = std::vector<Tap>(), weights = std::vector<int16_t>(),
                      from = std::vector<const uint8_t*>(), acc16 = std::vector<uint16_t>(),
                      acc32 = std::vector<uint32_t>()](
                         const uint8_t* const* rows, uint8_t* out, size_t n, uint32_t ch,
                         Window w) mutable {
                         if (inLanes) {
                             // Taps are built on the first row each band's copy sees. Weights are
                             // stored as 16-bit two's complement, so negative weights wrap the
                             // same way as in the scalar loop.
                             if (from.empty()) {
                                 taps = tapsOf(kernel, size, w.first, ch);
                                 for (const Tap& t : taps) {
                                     weights.push_back(static_cast<int16_t>(static_cast<uint16_t>(t.weight)));
                                 }
                                 from.resize(taps.size() + 1);
                             }
                             correlateRow16(rows, taps, weights, from, n, table.data(), lowest, lanes, out);
                         } else if (narrow) {
                             // The uint16_t accumulator wraps modulo 2^16, which still ends at the
                             // right index because the range fits 16 bits.
                             correlateRow(rows, kernel, size, w.first, ch, n, acc16, table.data(), lowest, out);
                         } else {
                             // Wider ranges use 32-bit accumulators, which the weight check keeps
                             // from overflowing.
                             correlateRow(rows, kernel, size, w.first, ch, n, acc32, table.data(), lowest, out);
                         }
                     });
}

bool KitImage::Erode(int32_t size) {
    return extremeFilter(*this, size, Extreme::Min, "Erode",
                         [this](KitImage& fresh) { adoptBitmap(fresh, true, true); });
}

bool KitImage::Dilate(int32_t size) {
    return extremeFilter(*this, size, Extreme::Max, "Dilate",
                         [this](KitImage& fresh) { adoptBitmap(fresh, true, true); });
}

// Edge gives each pixel the spread (maximum minus minimum) of its window.
bool KitImage::Edge(int32_t size) {
    return extremeFilter(*this, size, Extreme::Range, "Edge",
                         [this](KitImage& fresh) { adoptBitmap(fresh, true, true); });
}

bool KitImage::Median(int32_t size) {
    if (!kitops::requirePixels(*this, "Median")) {
        return false;
    }
    if (size <= 0) {
        return true;
    }
    // Even sizes are rejected only as given. Clamping can still produce an even size (101 on a
    // 100x40 image becomes 100), which the next lines reduce to 99.
    if (size % 2 == 0) {
        return kitops::fail(*this, "Median: the window size must be odd");
    }
    size = clampedSize(*this, size);
    size -= size % 2 == 0 ? 1 : 0;
    if (size == 1) {
        return true;
    }
    const auto adopt = [this](KitImage& fresh) { adoptBitmap(fresh, true, true); };
    // The 3x3 case uses the sorted-column method instead of the general selection below.
    if (size == 3) {
        return runDirect(*this, 3, adopt,
                         [sorted = std::vector<uint8_t>()](const uint8_t* const* rows, uint8_t* out,
                                                           size_t n, uint32_t ch, Window) mutable {
                             median3x3(rows, n, ch, sorted, out);
                         });
    }
    const size_t tapCount = static_cast<size_t>(size) * size;
    return runWindow(*this, size, adopt,
                     [size, taps = std::vector<const uint8_t*>(tapCount),
                      values = std::vector<uint8_t>(tapCount)](const uint8_t* const* rows, uint8_t* out,
                                                               size_t n, uint32_t ch, Window w) mutable {
        // Pointers to every window pixel in row-major order, rebuilt per row because the rows
        // change.
        size_t t = 0;
        for (int32_t j = 0; j < size; ++j) {
            for (int32_t dx = w.first; dx <= w.last; ++dx) {
                taps[t++] = rows[j] + static_cast<ptrdiff_t>(dx) * ch;
            }
        }
        // The window count size² is odd, so middle is the exact median. For 25 values it is index
        // 12, the 13th smallest.
        const size_t middle = values.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            for (size_t k = 0; k < taps.size(); ++k) {
                values[k] = taps[k][i];
            }
            // nth_element only partly orders the values, enough to place the median at the middle
            // index.
            std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle),
                             values.end());
            out[i] = values[middle];
        }
    });
}

bool KitImage::Contour() {
    if (!kitops::requirePixels(*this, "Contour")) {
        return false;
    }
    return runWindow(*this, 3, [this](KitImage& fresh) { adoptBitmap(fresh, true, true); }, [&](const uint8_t* const* rows, uint8_t* out,
                                                   size_t n, uint32_t ch, Window) {
        const uint8_t* a = rows[0];  // the row above
        const uint8_t* b = rows[1];
        const uint8_t* c = rows[2];  // the row below
        // The neighbours are one whole pixel away, so each channel is compared only with the same
        // channel.
        const ptrdiff_t l = -static_cast<ptrdiff_t>(ch), r = ch;
        for (size_t i = 0; i < n; ++i) {
            const auto ii = static_cast<ptrdiff_t>(i);
            // sx is the Sobel gradient from left to right and sy the gradient from top to bottom.
            const int sx = (a[ii + r] - a[ii + l]) + 2 * (b[ii + r] - b[ii + l]) + (c[ii + r] - c[ii + l]);
            const int sy = (c[ii + l] + 2 * c[ii] + c[ii + r]) - (a[ii + l] + 2 * a[ii] + a[ii + r]);
            const int sum = std::abs(sx) + std::abs(sy);
            // Flat areas (sx = sy = 0) give 255. A hard step from 0 to 255 across the window gives
            // sx = 1020, which clamps to 255 and yields 0, so edges come out dark on white.
            out[i] = static_cast<uint8_t>(255 - std::min(255, sum));
        }
    });
}
