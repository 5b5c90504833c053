/*
 * Turns rows of 16-bit samples into 8-bit BGR by keeping each sample's high byte. highBytesToBgr
 * swaps RGB triples into BGR order, and highBytesToGrey3 repeats each grey sample three times. On
 * x86 builds both use an SSSE3 path when the CPU reports it, handling 16 pixels per step and
 * leaving the remainder to the plain loop; elsewhere only the plain loops run.
 */
#include "demo/rawscan/HighByteRows.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HIGH_BYTE_ROWS_SSSE3 1
#endif

void highBytesToBgrPlain(const uint16_t* p, size_t pixels, uint8_t* bgr) {
    for (size_t x = 0; x < pixels; ++x, bgr += 3, p += 3) {
        bgr[0] = static_cast<uint8_t>(p[2] >> 8);
        bgr[1] = static_cast<uint8_t>(p[1] >> 8);
        bgr[2] = static_cast<uint8_t>(p[0] >> 8);
    }
}

void highBytesToGrey3Plain(const uint16_t* p, size_t pixels, uint8_t* bgr) {
    for (size_t x = 0; x < pixels; ++x, bgr += 3) {
        bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(p[x] >> 8);
    }
}

namespace {

#if HIGH_BYTE_ROWS_SSSE3

// Shuffle of 16 output bytes (block `out` of three) from the 16 bytes of input block `in`:
// output byte j takes input byte from(j), or 0 (index 0x80) when that lies in another block.
template <typename From>
constexpr std::array<uint8_t, 16> lanes(int out, int in, From from) {
    std::array<uint8_t, 16> m{};
    for (int j = 0; j < 16; ++j) {
        // Example with swapped: output byte 15 (block 0) needs input byte 17, which is index 1 of
        // block 1. So m01[15] is 1 and m00[15] is 0x80.
        const int source = from(16 * out + j) - 16 * in;
        m[size_t(j)] = source >= 0 && source < 16 ? uint8_t(source) : uint8_t(0x80);
    }
    return m;
}

constexpr int swapped(int j) {  // B, G, R from R, G, B
    // Within each triple, byte 0 takes byte 2, byte 2 takes byte 0, and byte 1 stays.
    return 3 * (j / 3) + 2 - j % 3;
}
constexpr int tripled(int j) {
    // Output bytes 0, 1 and 2 all take grey 0, bytes 3 to 5 take grey 1, and so on.
    return j / 3;
}

__attribute__((target("ssse3"))) __m128i shuffle(__m128i v, const std::array<uint8_t, 16>& m) {
    return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())));
}

// 16 high bytes of 16 samples.
__attribute__((target("ssse3"))) __m128i highBytes(const uint16_t* p) {
    // The shift leaves each high byte in its lane's low byte, so the saturating pack below never
    // clips.
    const __m128i a = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 8);
    const __m128i b = _mm_srli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 8);
    return _mm_packus_epi16(a, b);
}

__attribute__((target("ssse3"))) void bgrSsse3(const uint16_t* p, size_t pixels, uint8_t* bgr) {
    static constexpr auto m00 = lanes(0, 0, swapped), m01 = lanes(0, 1, swapped);
    static constexpr auto m10 = lanes(1, 0, swapped), m11 = lanes(1, 1, swapped),
                          m12 = lanes(1, 2, swapped);
    static constexpr auto m21 = lanes(2, 1, swapped), m22 = lanes(2, 2, swapped);
    size_t x = 0;
    // 16 pixels are 48 samples, which make three 16-byte blocks in and out. Output block 0 draws
    // only on input blocks 0 and 1, and block 2 only on 1 and 2.
    for (; x + 16 <= pixels; x += 16, p += 48, bgr += 48) {
        const __m128i b0 = highBytes(p), b1 = highBytes(p + 16), b2 = highBytes(p + 32);
        const __m128i o0 = _mm_or_si128(shuffle(b0, m00), shuffle(b1, m01));
        const __m128i o1 =
            _mm_or_si128(_mm_or_si128(shuffle(b0, m10), shuffle(b1, m11)), shuffle(b2, m12));
        const __m128i o2 = _mm_or_si128(shuffle(b1, m21), shuffle(b2, m22));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 32), o2);
    }
    // Finishes the fewer than 16 pixels left over.
    highBytesToBgrPlain(p, pixels - x, bgr);
}

__attribute__((target("ssse3"))) void grey3Ssse3(const uint16_t* p, size_t pixels, uint8_t* bgr) {
    static constexpr auto m0 = lanes(0, 0, tripled), m1 = lanes(1, 0, tripled),
                          m2 = lanes(2, 0, tripled);
    size_t x = 0;
    // The 16 greys of one block fill all three output blocks, so every mask reads input block 0.
    for (; x + 16 <= pixels; x += 16, p += 16, bgr += 48) {
        const __m128i b = highBytes(p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr), shuffle(b, m0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 16), shuffle(b, m1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgr + 32), shuffle(b, m2));
    }
    highBytesToGrey3Plain(p, pixels - x, bgr);
}

bool hasSsse3() {
    // Tested once, on first use; later calls return the cached result.
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#endif

}  // namespace

void highBytesToBgr(const uint16_t* rgb, size_t pixels, uint8_t* bgr) {
#if HIGH_BYTE_ROWS_SSSE3
    if (hasSsse3()) {
        bgrSsse3(rgb, pixels, bgr);
        return;
    }
#endif
    highBytesToBgrPlain(rgb, pixels, bgr);
}

void highBytesToGrey3(const uint16_t* grey, size_t pixels, uint8_t* bgr) {
#if HIGH_BYTE_ROWS_SSSE3
    if (hasSsse3()) {
        grey3Ssse3(grey, pixels, bgr);
        return;
    }
#endif
    highBytesToGrey3Plain(grey, pixels, bgr);
}
