// Nearest palette entry of a colour by squared RGB distance, the lowest index on ties.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/kit/KitImage.h"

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
    // colour inside it.
    void listCell(uint32_t cell, std::vector<double>& nearDistance);
    std::vector<KitRGBQuad> palette_;
    uint32_t shift_;
    uint32_t perAxis_;
    struct Entry {
        uint8_t red, green, blue, index;
    };
    std::vector<uint32_t> first_;  // cell c lists entries first_[c] .. first_[c + 1] - 1
    std::vector<Entry> entries_;
    // Squared distance of each entry to its nearest other entry (0 for duplicates): a colour
    // closer to the entry than half of it has that entry as its only nearest.
    std::vector<int32_t> apart_;
};

inline uint8_t PaletteMatch::nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t hint) const {
    // A colour within half the gap around the hint has the hint as its only nearest entry.
    if (hint < palette_.size()) {
        const KitRGBQuad& h = palette_[hint];
        const int32_t d = (h.red - red) * (h.red - red) + (h.green - green) * (h.green - green) +
                          (h.blue - blue) * (h.blue - blue);
        if (4 * d < apart_[hint]) {
            return hint;
        }
    }
    // Cells hold a few entries: all are measured, without branches that depend on the
    // colours; distance and index in one key give the lowest index among equals.
    const uint32_t cell =
        ((red >> shift_) * perAxis_ + (green >> shift_)) * perAxis_ + (blue >> shift_);
    uint32_t bestKey = UINT32_MAX;
    for (const Entry* e = entries_.data() + first_[cell]; e != entries_.data() + first_[cell + 1];
         ++e) {
        const int32_t dr = e->red - red, dg = e->green - green, db = e->blue - blue;
        const auto key = static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 8 | e->index;
        bestKey = std::min(bestKey, key);
    }
    return static_cast<uint8_t>(bestKey & 0xFF);
}

}  // namespace kitops
