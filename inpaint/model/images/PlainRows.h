// The plain-row kinds: an image whose type is exactly ByteImage or RGBImage keeps its pixels as
// rows of bytes without padding, and its accessors read and write those bytes unchanged (the
// low 8 bits of a value). Loops over such images may walk the bytes in memory order instead of
// calling an accessor per pixel; derived kinds may change the accessors and keep the general
// path.
#pragma once

#include <cstddef>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "inpaint/model/images/ByteImage.h"
#include "inpaint/model/images/RGBImage.h"

// The pixel bytes (one per pixel, row after row) of an image that is exactly a ByteImage;
// NULL for every other kind.
inline unsigned char* plainGreyBytes(const AnImage* image) {
    return image != nullptr && typeid(*image) == typeid(ByteImage)
               ? const_cast<AnImage*>(image)->getData()
               : nullptr;
}

// The pixel bytes (R, G, B per pixel, row after row) of an image that is exactly an RGBImage;
// NULL for every other kind.
inline unsigned char* plainColourBytes(const AnImage* image) {
    return image != nullptr && typeid(*image) == typeid(RGBImage)
               ? const_cast<AnImage*>(image)->getData()
               : nullptr;
}

inline size_t pixelCount(const AnImage* image) {
    return size_t(image->width) * size_t(image->height);
}

// Calls found(i) for every pixel i (in memory order) of `pixels` colour pixels whose bytes are
// (r, g, b). Sixteen pixels at a time are passed over when none of their red bytes is r.
template <typename Found>
void forEachColourMatch(const unsigned char* bytes, size_t pixels, int r, int g, int b,
                        Found found) {
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) {
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i red = _mm_set1_epi8(static_cast<char>(r));
    // Red bytes of 16 pixels spread over three 16-byte blocks.
    constexpr int kRedBits[3] = {0x9249, 0x4924, 0x2492};
    for (; i + 16 <= pixels; i += 16) {
        const unsigned char* p = bytes + 3 * i;
        int any = 0;
        for (int k = 0; k < 3; ++k) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            any |= _mm_movemask_epi8(_mm_cmpeq_epi8(block, red)) & kRedBits[k];
        }
        if (any == 0) {
            continue;
        }
        for (size_t j = i; j < i + 16; ++j) {
            const unsigned char* q = bytes + 3 * j;
            if (q[0] == r && q[1] == g && q[2] == b) {
                found(j);
            }
        }
    }
#endif
    for (; i < pixels; ++i) {
        const unsigned char* q = bytes + 3 * i;
        if (q[0] == r && q[1] == g && q[2] == b) {
            found(i);
        }
    }
}
