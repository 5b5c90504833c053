// SSE2 helpers for the kit's pixel loops on interleaved B, G, R rows (SSE2 is part of every
// x86-64; other machines take the scalar loops that follow each use).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define KIT_HAVE_SSE2 1
#endif

namespace kitops {

#if defined(KIT_HAVE_SSE2)
// Sixteen interleaved B, G, R pixels (48 bytes at `in`) into their sixteen blues, greens, reds.
inline void loadBgr16(const uint8_t* in, __m128i& b, __m128i& g, __m128i& r) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
    // Four rounds of byte interleaving bring every third byte together.
    const __m128i t00 = _mm_unpacklo_epi8(a, _mm_unpackhi_epi64(m, m));
    const __m128i t01 = _mm_unpackhi_epi8(a, _mm_unpacklo_epi64(c, c));
    const __m128i t02 = _mm_unpacklo_epi8(m, _mm_unpackhi_epi64(c, c));
    const __m128i t10 = _mm_unpacklo_epi8(t00, _mm_unpackhi_epi64(t01, t01));
    const __m128i t11 = _mm_unpackhi_epi8(t00, _mm_unpacklo_epi64(t02, t02));
    const __m128i t12 = _mm_unpacklo_epi8(t01, _mm_unpackhi_epi64(t02, t02));
    const __m128i t20 = _mm_unpacklo_epi8(t10, _mm_unpackhi_epi64(t11, t11));
    const __m128i t21 = _mm_unpackhi_epi8(t10, _mm_unpacklo_epi64(t12, t12));
    const __m128i t22 = _mm_unpacklo_epi8(t11, _mm_unpackhi_epi64(t12, t12));
    b = _mm_unpacklo_epi8(t20, _mm_unpackhi_epi64(t21, t21));
    g = _mm_unpackhi_epi8(t20, _mm_unpacklo_epi64(t22, t22));
    r = _mm_unpacklo_epi8(t21, _mm_unpackhi_epi64(t22, t22));
}

// (x0 * w0 + y0 * w1 + z0 * w2 + z1 * w3 + bias) >> 16 for four pixels, the 16-bit lanes
// given as interleaved pairs (x, y) and (z0, z1).
inline __m128i weighedSum4(__m128i xy, __m128i zz, __m128i wxy, __m128i wzz, __m128i bias) {
    const __m128i s = _mm_add_epi32(_mm_madd_epi16(xy, wxy), _mm_madd_epi16(zz, wzz));
    return _mm_srai_epi32(_mm_add_epi32(s, bias), 16);
}
#endif

}  // namespace kitops
