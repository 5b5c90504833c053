// Packed (SSE2, and AVX2 where the processor has it) loops behind the "MMX" byte operators. They work on raw pixel buffers and
// write byte for byte what the operators' plain per-pixel paths write.
#pragma once

#include <cstddef>

namespace mmxpaths {

// Pixels of the element of an orientation (0..4, see OrientationType) as offsets (dx, dy)
// from the centre, which is always part of it: three for the lines, five for the cross.
struct LineElement {
    int count;
    int dx[5];
    int dy[5];
};

inline constexpr LineElement kLineElements[5] = {
    {3, {-1, 0, 1}, {-1, 0, 1}},              // diagonal
    {3, {0, 0, 0}, {-1, 0, 1}},               // vertical
    {3, {1, 0, -1}, {-1, 0, 1}},              // anti-diagonal
    {3, {-1, 0, 1}, {0, 0, 0}},               // horizontal
    {5, {0, 0, 0, -1, 1}, {-1, 0, 1, 0, 0}},  // cross
};

// dst[i] = 255 where src[i] >= threshold, else 0, for n bytes.
void binarize(const unsigned char* src, unsigned char* dst, std::size_t n, unsigned char threshold);

// dst[i] = (dst[i] * 128 + level * (src[i] - dst[i])) >> 7 for n bytes; level in 0..128.
void fade(const unsigned char* src, unsigned char* dst, std::size_t n, int level);

// One grey pass of a line or cross element (orientation 0..4) over the interior of a
// width x height image with stride width: dst gets the largest (dilate) or smallest value of
// src over the element. Border bytes of dst and other orientations are left untouched.
void lineMorphology(const unsigned char* src, unsigned char* dst, int width, int height,
                    int orientation, bool dilate);

// The vector width of a packed loop: 16 bytes (SSE2) or 32 bytes (AVX2). binarize and
// lineMorphology take the widest the processor has; all widths write the same bytes.
enum class PackedWidth { Sse2, Avx2 };
bool packedWidthAvailable(PackedWidth packed);
// binarize and lineMorphology with the given width; they write nothing when the processor
// lacks it.
void binarize(const unsigned char* src, unsigned char* dst, std::size_t n, unsigned char threshold,
              PackedWidth packed);
void lineMorphology(const unsigned char* src, unsigned char* dst, int width, int height,
                    int orientation, bool dilate, PackedWidth packed);

}  // namespace mmxpaths
