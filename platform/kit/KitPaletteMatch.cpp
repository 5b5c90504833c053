#include "KitPaletteMatch.h"

#include <algorithm>

namespace kitops {

namespace {

constexpr uint32_t kCellShift = 4;
constexpr uint32_t kCellsPerAxis = 256 >> kCellShift;
constexpr uint16_t kUnknown = 0xFFFF;

int64_t axisDistanceRange(int value, int lo, int hi, int64_t& far) {
    const int64_t a = value - lo;
    const int64_t b = value - hi;
    far = std::max(a * a, b * b);
    if (value < lo) {
        return a * a;
    }
    if (value > hi) {
        return b * b;
    }
    return 0;
}

}  // namespace

PaletteMatch::PaletteMatch(const KitRGBQuad* palette, uint32_t count, bool remember)
    : palette_(palette, palette + count),
      cells_(kCellsPerAxis * kCellsPerAxis * kCellsPerAxis),
      cellReady_(cells_.size(), false) {
    if (remember) {
        memo_.assign(size_t{1} << 24, kUnknown);
    }
}

const std::vector<uint8_t>& PaletteMatch::candidates(uint32_t cell) {
    std::vector<uint8_t>& list = cells_[cell];
    if (cellReady_[cell]) {
        return list;
    }
    const int size = 1 << kCellShift;
    const int r0 = static_cast<int>(cell / (kCellsPerAxis * kCellsPerAxis)) * size;
    const int g0 = static_cast<int>(cell / kCellsPerAxis % kCellsPerAxis) * size;
    const int b0 = static_cast<int>(cell % kCellsPerAxis) * size;
    std::vector<int64_t> nearDistance(palette_.size());
    int64_t bound = INT64_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
        const KitRGBQuad& c = palette_[i];
        int64_t fr, fg, fb;
        nearDistance[i] = axisDistanceRange(c.red, r0, r0 + size - 1, fr) +
                          axisDistanceRange(c.green, g0, g0 + size - 1, fg) +
                          axisDistanceRange(c.blue, b0, b0 + size - 1, fb);
        bound = std::min(bound, fr + fg + fb);
    }
    for (size_t i = 0; i < palette_.size(); ++i) {
        if (nearDistance[i] <= bound) {
            list.push_back(static_cast<uint8_t>(i));
        }
    }
    cellReady_[cell] = true;
    return list;
}

uint8_t PaletteMatch::nearest(uint8_t red, uint8_t green, uint8_t blue) {
    const uint32_t key = (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
    if (!memo_.empty() && memo_[key] != kUnknown) {
        return static_cast<uint8_t>(memo_[key]);
    }
    const uint32_t cell = ((red >> kCellShift) * kCellsPerAxis + (green >> kCellShift)) * kCellsPerAxis +
                          (blue >> kCellShift);
    uint8_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (uint8_t i : candidates(cell)) {
        const KitRGBQuad& c = palette_[i];
        const int32_t dr = c.red - red, dg = c.green - green, db = c.blue - blue;
        const int32_t d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (!memo_.empty()) {
        memo_[key] = best;
    }
    return best;
}

}  // namespace kitops
