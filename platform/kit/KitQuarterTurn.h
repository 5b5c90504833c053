// The quarter turn of a picture in square tiles, for any sample type: the raw scans' 16-bit
// samples and the kit's 8-bit planes. The old picture is addressed by steps, so one loop
// serves both turning directions (a negative row and column step reads it turned by 180°).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kitturn {

// Side of the square tiles.
inline constexpr int32_t kTile = 64;

// One tile of the quarter turn: old rows [r0, r1), old columns [c0, c1) of a picture `height`
// rows high. Old pixel (column c, row r) starts at origin + r * rowStep + c * columnStep and
// goes to new row c, new column height - 1 - r (out + c * outStride + (height - 1 - r) *
// Channels), its samples shifted left by `shift` bits. Each new row is written forward in
// memory while the old rows are read down a column; the tile keeps both in the first-level
// cache.
template <class T, int32_t Channels>
void turnTile(const T* origin, std::ptrdiff_t rowStep, std::ptrdiff_t columnStep, T* out,
              std::size_t outStride, int32_t height, int32_t r0, int32_t r1, int32_t c0,
              int32_t c1, int shift) {
    for (int32_t c = c0; c < c1; ++c) {
        const T* from = origin + (r1 - 1) * rowStep + c * columnStep;
        T* to = out + std::size_t(c) * outStride + std::size_t(height - r1) * Channels;
        for (int32_t r = r1 - 1; r >= r0; --r, from -= rowStep, to += Channels) {
            for (int32_t k = 0; k < Channels; ++k) {
                to[k] = static_cast<T>(from[k] << shift);
            }
        }
    }
}

// New rows [c0, c1) (old columns) of the quarter turn, tile by tile down the old rows.
template <class T, int32_t Channels>
void turnColumns(const T* origin, std::ptrdiff_t rowStep, std::ptrdiff_t columnStep, T* out,
                 std::size_t outStride, int32_t height, int32_t c0, int32_t c1, int shift) {
    for (int32_t r0 = 0; r0 < height; r0 += kTile) {
        turnTile<T, Channels>(origin, rowStep, columnStep, out, outStride, height, r0,
                              std::min(height, r0 + kTile), c0, c1, shift);
    }
}

}  // namespace kitturn
