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
};

}  // namespace kitops
