// Window access for the kit's neighbourhood operations: rows padded by repeating the edge
// pixels, and a loop that hands each output row the source rows of its window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/KitOps.h"
#include "platform/parallel/RowBands.h"

namespace kitops {

// Rows of `planes`, each padded by `left` and `right` repeated edge pixels; `slots` rows are
// kept, so a window of up to `slots` consecutive rows is read without copying again.
class PaddedRows {
  public:
    PaddedRows(const Planes& planes, int32_t left, int32_t right, int32_t slots)
        : p_(planes), left_(left), right_(right),
          rowBytes_((static_cast<size_t>(planes.width) + left + right) * planes.channels),
          buffers_(static_cast<size_t>(slots) * rowBytes_), held_(static_cast<size_t>(slots), -1) {}

    // Pixel 0 of the padded bottom-up row `row`, clamped to the image.
    const uint8_t* row(int64_t row) {
        const int64_t last = static_cast<int64_t>(p_.height) - 1;
        const int64_t y = std::clamp<int64_t>(row, 0, last);
        const size_t slot = static_cast<size_t>(y) % held_.size();
        uint8_t* out = buffers_.data() + slot * rowBytes_;
        const size_t ch = p_.channels;
        if (held_[slot] != y) {
            const uint8_t* src = p_.row(static_cast<uint32_t>(y));
            std::memcpy(out + left_ * ch, src, p_.width * ch);
            for (int32_t i = 0; i < left_; ++i) {
                std::memcpy(out + i * ch, src, ch);
            }
            const uint8_t* lastPixel = src + (p_.width - 1) * ch;
            for (int32_t i = 0; i < right_; ++i) {
                std::memcpy(out + (left_ + p_.width + i) * ch, lastPixel, ch);
            }
            held_[slot] = y;
        }
        return out + left_ * ch;
    }

  private:
    const Planes& p_;
    int32_t left_;
    int32_t right_;
    size_t rowBytes_;
    std::vector<uint8_t> buffers_;
    std::vector<int64_t> held_;
};

// Runs fn(rows, out) for every bottom-up row of a fresh image of the planes' channels:
// rows[j] is pixel 0 of the padded row at display offset dy0 + j (negative: above), readable
// from column offset dx0 to dx1; out receives width x channels bytes. The rows are split in
// bands over the worker threads; each band runs its own copy of fn (so scratch that fn owns
// is never shared) and writes only its own rows. False when cancelled.
template <class Fn>
bool forEachWindowRow(KitImage& self, const Planes& p, int32_t dx0, int32_t dx1, int32_t dy0,
                      int32_t dy1, KitImage& fresh, const Fn& fn) {
    if (!createFor(self, fresh, p.width, p.height, p.channels, true)) {
        return false;
    }
    const int32_t rowsInWindow = dy1 - dy0 + 1;
    BandProgress progress(self, p.height);
    forEachBand(p.height, kMinBandRows, [&](size_t begin, size_t end) {
        Fn row(fn);
        PaddedRows padded(p, std::max(0, -dx0), std::max(0, dx1), rowsInWindow);
        std::vector<const uint8_t*> rows(static_cast<size_t>(rowsInWindow));
        for (size_t y = begin; y < end; ++y) {
            if (!progress.step()) {
                return;
            }
            // Display offset dy lies dy rows below, that is bottom-up row y - dy.
            for (int32_t j = 0; j < rowsInWindow; ++j) {
                rows[static_cast<size_t>(j)] = padded.row(static_cast<int64_t>(y) - (dy0 + j));
            }
            row(rows.data(), fresh.GetBits(static_cast<uint32_t>(y)));
        }
    });
    return progress.finish();
}

// The same for operations that read rows unpadded (and pad their own intermediate rows):
// rows[j] is the start of the bottom-up row at display offset dy0 + j, clamped to the image.
template <class Fn>
bool forEachDirectWindowRow(KitImage& self, const Planes& p, int32_t dy0, int32_t dy1,
                            KitImage& fresh, const Fn& fn) {
    if (!createFor(self, fresh, p.width, p.height, p.channels, true)) {
        return false;
    }
    const int32_t rowsInWindow = dy1 - dy0 + 1;
    const int64_t last = static_cast<int64_t>(p.height) - 1;
    BandProgress progress(self, p.height);
    forEachBand(p.height, kMinBandRows, [&](size_t begin, size_t end) {
        Fn row(fn);
        std::vector<const uint8_t*> rows(static_cast<size_t>(rowsInWindow));
        for (size_t y = begin; y < end; ++y) {
            if (!progress.step()) {
                return;
            }
            for (int32_t j = 0; j < rowsInWindow; ++j) {
                const int64_t r = std::clamp<int64_t>(static_cast<int64_t>(y) - (dy0 + j), 0, last);
                rows[static_cast<size_t>(j)] = p.row(static_cast<uint32_t>(r));
            }
            row(rows.data(), fresh.GetBits(static_cast<uint32_t>(y)));
        }
    });
    return progress.finish();
}

// Repeats the first and last pixel of the `n` bytes at `row + before` into the `before` bytes
// ahead and the `after` bytes behind them.
inline void padEdges(uint8_t* row, size_t before, size_t n, size_t after, uint32_t ch) {
    for (size_t i = 0; i < before; ++i) {
        row[i] = row[before + i % ch];
    }
    const size_t last = before + n - ch;
    for (size_t i = 0; i < after; ++i) {
        row[before + n + i] = row[last + i % ch];
    }
}

}  // namespace kitops
