/*
 * Answers nearest-palette-colour queries without scanning the whole palette for each one. The
 * constructor cuts the RGB cube into cells 16 or 8 values a side. listCell keeps, for each cell,
 * only the entries that could be nearest to some colour in it, sorted by distance from the cell's
 * centre. nearest finds the colour's cell, starts from the hint's distance, and walks that cell's
 * list until no later entry can come closer.
 */
#include "KitPaletteMatch.h"

#include <algorithm>
#include <cmath>

namespace kitops {

namespace {

// Squared distance of `value` from the span lo..hi along one axis: nearest and farthest.
int64_t axisDistances(int value, int lo, int hi, int64_t& far) {
    // Example: value 10 on the span 16..31 gives a = -6 and b = -21. far becomes 441 and the
    // result is 36. Inside the span the result is 0.
    const int64_t a = value - lo;
    const int64_t b = value - hi;
    far = std::max(a * a, b * b);
    if (value < lo) {
        return a * a;
    }
    return value > hi ? b * b : 0;
}

}  // namespace

PaletteMatch::PaletteMatch(const KitRGBQuad* palette, uint32_t count, bool fine)
    : palette_(palette, palette + count), shift_(fine ? 3 : 4), perAxis_(256u >> shift_) {
    const uint32_t cells = perAxis_ * perAxis_ * perAxis_;
    // One start per cell plus a final end, pushed after the loop, so the last cell's list is
    // bounded too.
    first_.reserve(cells + 1);
    // Scratch space, reused by every cell.
    std::vector<double> nearDistance(palette_.size());
    for (uint32_t cell = 0; cell < cells; ++cell) {
        first_.push_back(static_cast<uint32_t>(entries_.size()));
        listCell(cell, nearDistance);
    }
    first_.push_back(static_cast<uint32_t>(entries_.size()));
    const int size = 1 << shift_;
    // fromCentre_ holds each in-cell offset's distance from the centre. With size 16, half is 7.5,
    // and offset (0, 0, 0) lies about 12.99 away.
    const double half = (size - 1) / 2.0;
    for (int r = 0; r < size; ++r) {
        for (int g = 0; g < size; ++g) {
            for (int b = 0; b < size; ++b) {
                fromCentre_.push_back(static_cast<float>(std::sqrt(
                    (r - half) * (r - half) + (g - half) * (g - half) + (b - half) * (b - half))));
            }
        }
    }
}

void PaletteMatch::listCell(uint32_t cell, std::vector<double>& nearDistance) {
    const int size = 1 << shift_;
    // Example with 16 cells per axis: cell 273 gives r0 = g0 = b0 = 16.
    const int r0 = static_cast<int>(cell / (perAxis_ * perAxis_)) * size;
    const int g0 = static_cast<int>(cell / perAxis_ % perAxis_) * size;
    const int b0 = static_cast<int>(cell % perAxis_) * size;
    int64_t bound = INT64_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
        const KitRGBQuad& c = palette_[i];
        int64_t fr, fg, fb;
        nearDistance[i] = static_cast<double>(axisDistances(c.red, r0, r0 + size - 1, fr) +
                                              axisDistances(c.green, g0, g0 + size - 1, fg) +
                                              axisDistances(c.blue, b0, b0 + size - 1, fb));
        // bound is the smallest farthest distance. Some entry is at least that near to every
        // colour in the cell, so an entry whose nearest distance exceeds it can never win. Entries
        // equal to it stay, for ties.
        bound = std::min(bound, fr + fg + fb);
    }
    const double half = (size - 1) / 2.0;
    const auto start = static_cast<std::ptrdiff_t>(entries_.size());
    for (size_t i = 0; i < palette_.size(); ++i) {
        if (nearDistance[i] <= static_cast<double>(bound)) {
            const KitRGBQuad& c = palette_[i];
            const double dr = c.red - (r0 + half), dg = c.green - (g0 + half),
                         db = c.blue - (b0 + half);
            entries_.push_back(Entry{static_cast<float>(std::sqrt(dr * dr + dg * dg + db * db)),
                                     c.red, c.green, c.blue, static_cast<uint8_t>(i)});
        }
    }
    // By distance; index order among equals.
    std::stable_sort(entries_.begin() + start, entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
}

uint8_t PaletteMatch::nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t hint) const {
    // Cell from the top bits. With shift 4, colour (200, 100, 50) falls in cell (12·16 + 6)·16 + 3
    // = 3171.
    const uint32_t cell =
        ((red >> shift_) * perAxis_ + (green >> shift_)) * perAxis_ + (blue >> shift_);
    // Entries come by distance from the cell's centre; once that distance minus the colour's
    // own exceeds the best distance found, no later entry can come as close.
    const uint32_t inside = (1u << shift_) - 1;
    // The low bits index the table in the same r, g, b order in which it was built.
    const float fromCentre =
        fromCentre_[(((red & inside) << shift_ | (green & inside)) << shift_) | (blue & inside)];
    // The hint's distance bounds the search from the start; an entry as near with a lower
    // index still wins, as every entry that near is listed before the search stops.
    uint8_t best = hint < palette_.size() ? hint : 0;
    const KitRGBQuad& h = palette_[best];
    int32_t bestDistance = (h.red - red) * (h.red - red) + (h.green - green) * (h.green - green) +
                           (h.blue - blue) * (h.blue - blue);
    const Entry* e = entries_.data() + first_[cell];
    const Entry* end = entries_.data() + first_[cell + 1];
    for (; e != end; ++e) {
        const float bound = e->distance - fromCentre;
        // Both sides are squared distances. The added 1 leaves room for float rounding, and a
        // bound at or below zero never stops the walk.
        if (bound > 0.0f && bound * bound > static_cast<float>(bestDistance) + 1.0f) {
            break;
        }
        const int32_t dr = e->red - red, dg = e->green - green, db = e->blue - blue;
        const int32_t d = dr * dr + dg * dg + db * db;
        // Equal squared distances go to the lower index.
        if (d < bestDistance || (d == bestDistance && e->index < best)) {
            bestDistance = d;
            best = e->index;
        }
    }
    return best;
}

}  // namespace kitops
