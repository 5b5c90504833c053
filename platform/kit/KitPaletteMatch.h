// Nearest palette entry of a colour by squared RGB distance, the lowest index on ties.
#pragma once

#include <cstdint>
#include <vector>

#include "KitImage.h"

namespace kitops {

class PaletteMatch {
  public:
    // `fine` cuts the colour cube finer: more set-up, quicker look-ups (for large images).
    PaletteMatch(const KitRGBQuad* palette, uint32_t count, bool fine);
    // `hint` (any entry, e.g. the answer for the previous pixel) only speeds up the search.
    uint8_t nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t hint = 0) const;
    const KitRGBQuad& color(uint8_t index) const { return palette_[index]; }

  private:
    // The cube is cut into cells; each cell lists the entries that can be nearest to some
    // colour inside it, ordered by their distance from the cell's centre.
    void listCell(uint32_t cell, std::vector<double>& nearDistance);
    std::vector<KitRGBQuad> palette_;
    uint32_t shift_;
    uint32_t perAxis_;
    struct Entry {
        float distance;  // from the cell's centre
        uint8_t red, green, blue, index;
    };
    std::vector<uint32_t> first_;  // cell c lists entries first_[c] .. first_[c + 1] - 1
    std::vector<Entry> entries_;
    std::vector<float> fromCentre_;  // distance of each position inside a cell from its centre
    // Squared distance of each entry to its nearest other entry (0 for duplicates): a colour
    // closer to the entry than half of it has that entry as its only nearest.
    std::vector<int32_t> apart_;
};

inline uint8_t PaletteMatch::nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t hint) const {
    const uint32_t cell =
        ((red >> shift_) * perAxis_ + (green >> shift_)) * perAxis_ + (blue >> shift_);
    // Entries come by distance from the cell's centre; once that distance minus the colour's
    // own exceeds the best distance found, no later entry can come as close.
    const uint32_t inside = (1u << shift_) - 1;
    const float fromCentre =
        fromCentre_[(((red & inside) << shift_ | (green & inside)) << shift_) | (blue & inside)];
    // The hint's distance bounds the search from the start; an entry as near with a lower
    // index still wins, as every entry that near is listed before the search stops.
    uint8_t best = hint < palette_.size() ? hint : 0;
    const KitRGBQuad& h = palette_[best];
    int32_t bestDistance = (h.red - red) * (h.red - red) + (h.green - green) * (h.green - green) +
                           (h.blue - blue) * (h.blue - blue);
    if (4 * bestDistance < apart_[best]) {
        return best;
    }
    const Entry* e = entries_.data() + first_[cell];
    const Entry* end = entries_.data() + first_[cell + 1];
    for (; e != end; ++e) {
        const float bound = e->distance - fromCentre;
        if (bound > 0.0f && bound * bound > static_cast<float>(bestDistance) + 1.0f) {
            break;
        }
        const int32_t dr = e->red - red, dg = e->green - green, db = e->blue - blue;
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance || (d == bestDistance && e->index < best)) {
            bestDistance = d;
            best = e->index;
        }
    }
    return best;
}

}  // namespace kitops
