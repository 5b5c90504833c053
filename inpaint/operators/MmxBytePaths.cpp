/*
 * Sixteen-byte SSE2 loops with a scalar tail for the leftover bytes: thresholding to 0 or 255, a
 * blend of src into dst by level/128, and one grey dilation or erosion pass of a line or cross
 * element. lineMorphology checks orientation and size, picks the element and dispatches to
 * morphRows. morphRows turns each member's (dx, dy) into a flat byte offset and runs morphRow on
 * every row from 1 to height-2.
 */
#include "MmxBytePaths.h"

#include <emmintrin.h>

#include <algorithm>

namespace mmxpaths {

namespace {

// Bytes per 128-bit vector; each vector loop steps by this and leaves fewer than 16 bytes to its
// scalar tail.
constexpr std::size_t kLanes = 16;

__m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void store(unsigned char* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Scalar tail of fade, the same formula in int: s=200, d=100, level=64 gives (12800 + 6400) >> 7 =
// 150, halfway between the two.
unsigned char fadeByte(unsigned char s, unsigned char d, int level) {
    return static_cast<unsigned char>((d * 128 + level * (s - d)) >> 7);
}

template <bool Dilate>
unsigned char pick(unsigned char a, unsigned char b) {
    return Dilate ? std::max(a, b) : std::min(a, b);
}

template <bool Dilate>
__m128i pick(__m128i a, __m128i b) {
    return Dilate ? _mm_max_epu8(a, b) : _mm_min_epu8(a, b);
}

// One interior row; off[k] is the byte offset of element pixel k from the centre. Count and
// the operation are compile-time constants so the group loop has no branches.
template <bool Dilate, int Count>
void morphRow(const unsigned char* row, unsigned char* out, int width, const std::ptrdiff_t* off) {
    // Columns 0 and width-1 are never written, nor are rows 0 and height-1 in morphRows, so dst
    // keeps its border bytes.
    int x = 1;
    // A group reads columns x - 1 .. x + 16, all inside the row while x + 16 <= width - 1.
    for (; x + static_cast<int>(kLanes) <= width - 1; x += kLanes) {
        const unsigned char* at = row + x;
        __m128i v = load(at + off[0]);
        for (int k = 1; k < Count; ++k) {
            v = pick<Dilate>(v, load(at + off[k]));
        }
        store(out + x, v);
    }
    for (; x <= width - 2; ++x) {
        const unsigned char* at = row + x;
        unsigned char v = at[off[0]];
        for (int k = 1; k < Count; ++k) {
            v = pick<Dilate>(v, at[off[k]]);
        }
        out[x] = v;
    }
}

template <bool Dilate, int Count>
void morphRows(const unsigned char* src, unsigned char* dst, int width, int height,
               const LineElement& e) {
    std::ptrdiff_t off[5];
    for (int k = 0; k < Count; ++k) {
        // Flat offset of member k: with width 100, (dx, dy) = (1, -1) gives -99, one row up and
        // one column right.
        off[k] = static_cast<std::ptrdiff_t>(e.dy[k]) * width + e.dx[k];
    }
    const std::size_t stride = static_cast<std::size_t>(width);
    for (int y = 1; y <= height - 2; ++y) {
        const std::size_t start = stride * static_cast<std::size_t>(y);
        morphRow<Dilate, Count>(src + start, dst + start, width, off);
    }
}

}  // namespace

void binarize(const unsigned char* src, unsigned char* dst, std::size_t n,
              unsigned char threshold) {
    // Adding 255 - threshold saturates to 0xFF exactly when the byte reaches the threshold.
    const __m128i lift = _mm_set1_epi8(static_cast<char>(255 - threshold));
    const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        // For threshold 100, lift is 155: byte 100 sums to 255 and becomes 0xFF, byte 99 sums to
        // 254 and becomes 0.
        const __m128i sum = _mm_adds_epu8(load(src + i), lift);
        store(dst + i, _mm_cmpeq_epi8(sum, full));
    }
    for (; i < n; ++i) {
        dst[i] = src[i] < threshold ? 0 : 255;
    }
}

void fade(const unsigned char* src, unsigned char* dst, std::size_t n, int level) {
    // For 0 <= level <= 128 every 16-bit intermediate stays within 0..32640 after the add.
    const __m128i lv = _mm_set1_epi16(static_cast<short>(level));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const __m128i s = load(src + i);
        const __m128i d = load(dst + i);
        __m128i out[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
            const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
            // When src < dst the difference and product wrap in 16 bits, but adding d*128 brings
            // the sum back to its true value in 0..32640, so the logical shift is exact.
            const __m128i prod = _mm_mullo_epi16(_mm_sub_epi16(s16, d16), lv);
            out[half] = _mm_srli_epi16(_mm_add_epi16(prod, _mm_slli_epi16(d16, 7)), 7);
        }
        // Every lane is at most 255 after the shift, so the saturating pack only narrows.
        store(dst + i, _mm_packus_epi16(out[0], out[1]));
    }
    for (; i < n; ++i) {
        dst[i] = fadeByte(src[i], dst[i], level);
    }
}

void lineMorphology(const unsigned char* src, unsigned char* dst, int width, int height,
                    int orientation, bool dilate) {
    // An orientation outside 0..4 or an image smaller than 3x3 leaves dst untouched.
    if (orientation < 0 || orientation > 4 || width < 3 || height < 3) {
        return;
    }
    const LineElement& e = kLineElements[orientation];
    // The member count is a template argument: a five-member element takes the five-member path,
    // and any other count runs with three members.
    if (e.count == 5) {
        dilate ? morphRows<true, 5>(src, dst, width, height, e)
               : morphRows<false, 5>(src, dst, width, height, e);
    } else {
        dilate ? morphRows<true, 3>(src, dst, width, height, e)
               : morphRows<false, 3>(src, dst, width, height, e);
    }
}

}  // namespace mmxpaths
