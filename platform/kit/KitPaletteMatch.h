// Nearest palette entry of a colour by squared RGB distance, the lowest index on ties.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KitImage.h"

namespace kitops {

class PaletteMatch {
  public:
    // `remember` keeps every answer in a table of all 2^24 colours (for large images).
    PaletteMatch(const KitRGBQuad* palette, uint32_t count, bool remember);
    uint8_t nearest(uint8_t red, uint8_t green, uint8_t blue);
    const KitRGBQuad& color(uint8_t index) const { return palette_[index]; }

  private:
    // The cube is cut into cells of 16 levels per channel; each cell lists the entries that
    // can be nearest to some colour inside it, in index order.
    const std::vector<uint8_t>& candidates(uint32_t cell);
    std::vector<KitRGBQuad> palette_;
    std::vector<std::vector<uint8_t>> cells_;
    std::vector<bool> cellReady_;
    std::vector<uint16_t> memo_;
};

}  // namespace kitops
