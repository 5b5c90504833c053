/*
 * Runs binarization, fading and line or cross morphology on raw byte buffers with packed
 * instructions. The binarization and morphology loops are written once and compiled twice, in sse2
 * and avx2, each namespace first defining the vector helpers those loops call. The plain public
 * forms take AVX2 when packedWidthAvailable reports it and SSE2 otherwise. fade always uses
 * 16-byte SSE2 vectors.
 */
#include "inpaint/operators/core/MmxBytePaths.h"

#include <immintrin.h>

namespace mmxpaths {

namespace {

// Bytes per vector for fade, which has only an SSE2 form; the namespaces below define their own
// kLanes for the shared loops.
constexpr std::size_t kLanes = 16;

// Scalar form used for the bytes after the last whole vector: s = 200, d = 100, level = 64 gives
// (12800 + 6400) >> 7 = 150; level 0 keeps d, level 128 gives s.
unsigned char fadeByte(unsigned char s, unsigned char d, int level) {
    return static_cast<unsigned char>((d * 128 + level * (s - d)) >> 7);
}

// The morphology rows with 16-byte vectors (SSE2, every x86-64 processor).
namespace sse2 {
using V = __m128i;
constexpr int kLanes = 16;
inline V load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store(unsigned char* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline V largest(V a, V b) { return _mm_max_epu8(a, b); }
inline V smallest(V a, V b) { return _mm_min_epu8(a, b); }
inline V broadcast(unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); }
inline V saturatingAdd(V a, V b) { return _mm_adds_epu8(a, b); }
inline V equalBytes(V a, V b) { return _mm_cmpeq_epi8(a, b); }
// Byte i of the result is the byte one column left of cur's byte i: cur shifted up one place, with
// prev's byte 15 in byte 0.
inline V withLeft(V prev, V cur) { return _mm_or_si128(_mm_slli_si128(cur, 1), _mm_srli_si128(prev, 15)); }
inline V withRight(V cur, V next) { return _mm_or_si128(_mm_srli_si128(cur, 1), _mm_slli_si128(next, 15)); }
#include "inpaint/operators/core/MmxPackedLoops.h"
}  // namespace sse2

// The same rows with 32-byte vectors, compiled for AVX2 and run only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
using V = __m256i;
constexpr int kLanes = 32;
inline V load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void store(unsigned char* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline V largest(V a, V b) { return _mm256_max_epu8(a, b); }
inline V smallest(V a, V b) { return _mm256_min_epu8(a, b); }
inline V broadcast(unsigned char b) { return _mm256_set1_epi8(static_cast<char>(b)); }
inline V saturatingAdd(V a, V b) { return _mm256_adds_epu8(a, b); }
inline V equalBytes(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
// alignr shifts within each 16-byte half; the permute supplies the byte that crosses a half.
inline V withLeft(V prev, V cur) {
    // The 0x21 permute pairs prev's upper half with cur's lower half, so lane 0 starts with prev's
    // byte 31 and lane 1 with cur's byte 15.
    return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(prev, cur, 0x21), 15);
}
inline V withRight(V cur, V next) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(cur, next, 0x21), cur, 1);
}
#include "inpaint/operators/core/MmxPackedLoops.h"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Interior rows [1, height - 1) of one pass with the kernels of one instruction set.
template <bool Dilate>
void morphRows(PackedWidth packed, const unsigned char* src, unsigned char* dst, int width,
               int height, const LineElement& e) {
    // Rows 0 and height - 1 are never written, so the rows above and below each processed row
    // always exist.
    const int y0 = 1;
    const int y1 = height - 1;
    // Five pixels means the cross element, which has its own row loop; every three-pixel line
    // shares lineRows with its offsets.
    if (e.count == 5) {
        packed == PackedWidth::Avx2 ? avx2::crossRows<Dilate>(src, dst, width, y0, y1)
                                    : sse2::crossRows<Dilate>(src, dst, width, y0, y1);
    } else if (packed == PackedWidth::Avx2) {
        avx2::lineRows<Dilate>(src, dst, width, y0, y1, e.dx, e.dy);
    } else {
        sse2::lineRows<Dilate>(src, dst, width, y0, y1, e.dx, e.dy);
    }
}

}  // namespace

void binarize(const unsigned char* src, unsigned char* dst, std::size_t n,
              unsigned char threshold) {
    binarize(src, dst, n, threshold,
             packedWidthAvailable(PackedWidth::Avx2) ? PackedWidth::Avx2 : PackedWidth::Sse2);
}

void binarize(const unsigned char* src, unsigned char* dst, std::size_t n, unsigned char threshold,
              PackedWidth packed) {
    if (!packedWidthAvailable(packed)) {
        return;
    }
    packed == PackedWidth::Avx2 ? avx2::binarizeBytes(src, dst, n, threshold)
                                : sse2::binarizeBytes(src, dst, n, threshold);
}

void fade(const unsigned char* src, unsigned char* dst, std::size_t n, int level) {
    // For 0 <= level <= 128 every 16-bit intermediate stays within 0..32640 after the add.
    const __m128i lv = _mm_set1_epi16(static_cast<short>(level));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const __m128i s = sse2::load(src + i);
        const __m128i d = sse2::load(dst + i);
        __m128i out[2];
        for (int half = 0; half < 2; ++half) {
            const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
            const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
            // s - d may be negative, but its 16-bit product with level fits, and adding d << 7
            // yields the scalar value before the logical shift.
            const __m128i prod = _mm_mullo_epi16(_mm_sub_epi16(s16, d16), lv);
            out[half] = _mm_srli_epi16(_mm_add_epi16(prod, _mm_slli_epi16(d16, 7)), 7);
        }
        sse2::store(dst + i, _mm_packus_epi16(out[0], out[1]));
    }
    for (; i < n; ++i) {
        dst[i] = fadeByte(src[i], dst[i], level);
    }
}

bool packedWidthAvailable(PackedWidth packed) {
    if (packed == PackedWidth::Sse2) {
        return true;
    }
    // Queried once, on the first AVX2 check; later calls reuse the stored answer.
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2;
}

void lineMorphology(const unsigned char* src, unsigned char* dst, int width, int height,
                    int orientation, bool dilate) {
    const PackedWidth widest =
        packedWidthAvailable(PackedWidth::Avx2) ? PackedWidth::Avx2 : PackedWidth::Sse2;
    lineMorphology(src, dst, width, height, orientation, dilate, widest);
}

void lineMorphology(const unsigned char* src, unsigned char* dst, int width, int height,
                    int orientation, bool dilate, PackedWidth packed) {
    // An image under 3 x 3 has no interior pixel, and an orientation outside 0..4 has no entry in
    // kLineElements.
    if (orientation < 0 || orientation > 4 || width < 3 || height < 3 ||
        !packedWidthAvailable(packed)) {
        return;
    }
    const LineElement& e = kLineElements[orientation];
    dilate ? morphRows<true>(packed, src, dst, width, height, e)
           : morphRows<false>(packed, src, dst, width, height, e);
}

}  // namespace mmxpaths
