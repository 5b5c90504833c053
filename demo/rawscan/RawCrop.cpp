/*
 * Crops a raw scan's samples in place to a normalised box, and reverses the pixel order of a
 * three-sample row.
 */
#include "demo/rawscan/RawCrop.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "demo/rawscan/RawScanError.h"

void cropRawScan(RawScanState& s, KitRect box) {
    // Clamping to 0..width makes right exclusive: left 10 and right 3 on a width of 8 give left 3,
    // right 8 and n 5.
    const int32_t left = std::clamp(std::min(box.left, box.right), 0, s.width);
    const int32_t right = std::clamp(std::max(box.left, box.right), 0, s.width);
    const int32_t bottom = std::clamp(std::min(box.bottom, box.top), 0, s.height);
    const int32_t top = std::clamp(std::max(box.bottom, box.top), 0, s.height);
    const int32_t n = right - left;
    const int32_t m = top - bottom;
    if (n <= 0 || m <= 0 || !s.samples) {
        throw RawScanError("The crop box holds no pixel of the " + std::to_string(s.width) + " x " +
                           std::to_string(s.height) + " picture");
    }
    const size_t channels = s.isInfrared ? 1 : 3;
    uint16_t* samples = s.samples.get();
    // Row i lands at or before its source row bottom + i, and n is at most the width, so copying
    // from the first row on never overwrites a row still to be copied; memmove covers the overlap
    // inside a row.
    for (int32_t i = 0; i < m; ++i) {
        const uint16_t* from =
            samples + (size_t(bottom + i) * size_t(s.width) + size_t(left)) * channels;
        uint16_t* to = samples + size_t(i) * size_t(n) * channels;
        std::memmove(to, from, size_t(n) * channels * sizeof(uint16_t));
    }
    s.cropLeft = s.cropRight = s.cropTop = s.cropBottom = 0;
    s.width = n;
    s.height = m;
}

void ReverseRgb16Row(uint16_t* row, int32_t n) {
    // Swaps pixels from both ends toward the middle; an n of 0 or 1 swaps nothing.
    for (int32_t a = 0, b = n - 1; a < b; ++a, --b) {
        std::swap_ranges(row + 3 * size_t(a), row + 3 * size_t(a) + 3, row + 3 * size_t(b));
    }
}
