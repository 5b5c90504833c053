// Limits the image file readers apply before they allocate anything for a file.
#pragma once

#include <cstddef>

// Largest pixel block (width x height x channels bytes) a reader accepts: 512 MiB, several
// times a 4000 dpi colour frame (5904 x 4000 x 3 bytes).
constexpr std::size_t kMaxImageFileBytes = std::size_t{1} << 29;

// Most scans a progressive JPEG may have: each costs a pass over the whole picture, and real
// files have a dozen or so.
constexpr int kMaxJpegScans = 300;

// width x height x channels in size_t; 0 when a factor is below 1 or the product passes the
// reader limit.
inline std::size_t checkedImageBytes(long long width, long long height, long long channels) {
    if (width < 1 || height < 1 || channels < 1) {
        return 0;
    }
    const auto w = static_cast<unsigned long long>(width);
    const auto h = static_cast<unsigned long long>(height);
    const auto c = static_cast<unsigned long long>(channels);
    if (w > kMaxImageFileBytes || h > kMaxImageFileBytes || c > 16) {
        return 0;
    }
    const unsigned long long total = w * h * c;  // each factor <= 2^29, so no wrap-around
    return total <= kMaxImageFileBytes ? static_cast<std::size_t>(total) : 0;
}
