// Packed (SSE2) loops behind the "MMX" byte operators. They work on raw pixel buffers and
// write byte for byte what the operators' plain per-pixel paths write.
#pragma once

#include <cstddef>

namespace mmxpaths {

// dst[i] = 255 where src[i] >= threshold, else 0, for n bytes.
void binarize(const unsigned char* src, unsigned char* dst, std::size_t n, unsigned char threshold);

// dst[i] = (dst[i] * 128 + level * (src[i] - dst[i])) >> 7 for n bytes; level in 0..128.
void fade(const unsigned char* src, unsigned char* dst, std::size_t n, int level);

// One grey pass of a line or cross element (orientation 0..4) over the interior of a
// width x height image with stride width: dst gets the largest (dilate) or smallest value of
// src over the element. Border bytes of dst and other orientations are left untouched.
void lineMorphology(const unsigned char* src, unsigned char* dst, int width, int height,
                    int orientation, bool dilate);

}  // namespace mmxpaths
