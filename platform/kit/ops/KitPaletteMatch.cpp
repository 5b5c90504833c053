/*
 * Builds the lookup structure that PaletteMatch::nearest reads. The constructor copies the palette
 * and records, for each entry, the squared distance to its closest other entry. It then cuts the
 * RGB cube into cells 8 or 16 values wide per axis and lists, for each cell, the entries that may
 * be nearest to some colour inside it. first_ marks where each cell's list starts in entries_, and
 * an extra final value lets cell c end at first_[c + 1].
 */
#include "platform/kit/ops/KitPaletteMatch.h"

#include <algorithm>
#include <cmath>

namespace kitops {

namespace {

// Squared distance of `value` from the span lo..hi along one axis: nearest and farthest.
int64_t axisDistances(int value, int lo, int hi, int64_t& far) {
    // The farthest point of a span from a value is one of its two ends, so far is the larger end
    // distance.
    const int64_t a = value - lo;
    const int64_t b = value - hi;
    far = std::max(a * a, b * b);
    // Below the span the nearest point is lo, above it hi, and inside it the distance is zero.
    if (value < lo) {
        return a * a;
    }
    return value > hi ? b * b : 0;
}

}  // namespace

PaletteMatch::PaletteMatch(const KitRGBQuad* palette, uint32_t count, bool fine)
    : palette_(palette, palette + count), shift_(fine ? 3 : 4), perAxis_(256u >> shift_) {
    // With a single entry apart_ stays INT32_MAX, and nearest then returns that entry as soon as
    // it is the hint.
    apart_.assign(palette_.size(), INT32_MAX);
    for (size_t i = 0; i < palette_.size(); ++i) {
        for (size_t j = 0; j < palette_.size(); ++j) {
            if (i != j) {
                const int32_t dr = palette_[i].red - palette_[j].red;
                const int32_t dg = palette_[i].green - palette_[j].green;
                const int32_t db = palette_[i].blue - palette_[j].blue;
                apart_[i] = std::min(apart_[i], dr * dr + dg * dg + db * db);
            }
        }
    }
    // fine gives shift 3, so 32 cells per axis and 32768 cells; otherwise 16 per axis and 4096
    // cells.
    const uint32_t cells = perAxis_ * perAxis_ * perAxis_;
    first_.reserve(cells + 1);
    std::vector<double> nearDistance(palette_.size());
    for (uint32_t cell = 0; cell < cells; ++cell) {
        first_.push_back(static_cast<uint32_t>(entries_.size()));
        listCell(cell, nearDistance);
    }
    first_.push_back(static_cast<uint32_t>(entries_.size()));
}

void PaletteMatch::listCell(uint32_t cell, std::vector<double>& nearDistance) {
    const int size = 1 << shift_;
    const int r0 = static_cast<int>(cell / (perAxis_ * perAxis_)) * size;
    const int g0 = static_cast<int>(cell / perAxis_ % perAxis_) * size;
    const int b0 = static_cast<int>(cell % perAxis_) * size;
    // bound ends as the smallest farthest-distance over all entries: every colour in the cell lies
    // within bound of that entry, so an entry whose nearest distance exceeds bound can never win
    // there.
    int64_t bound = INT64_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
        const KitRGBQuad& c = palette_[i];
        int64_t fr, fg, fb;
        nearDistance[i] = static_cast<double>(axisDistances(c.red, r0, r0 + size - 1, fr) +
                                              axisDistances(c.green, g0, g0 + size - 1, fg) +
                                              axisDistances(c.blue, b0, b0 + size - 1, fb));
        bound = std::min(bound, fr + fg + fb);
    }
    for (size_t i = 0; i < palette_.size(); ++i) {
        // <= keeps entries that tie with bound, so nearest can still choose the lowest index among
        // equals.
        if (nearDistance[i] <= static_cast<double>(bound)) {
            const KitRGBQuad& c = palette_[i];
            entries_.push_back(Entry{c.red, c.green, c.blue, static_cast<uint8_t>(i)});
        }
    }
}

}  // namespace kitops
