// CColorQuantizer: an octree colour quantiser. Every colour of the image is sorted into an
// octree `colorBits` levels deep; while there are more than `maxColors` leaves, the deepest
// node with children and the fewest pixels (the first in tree order on ties) becomes a leaf.
// The palette is the rounded mean colour of each leaf, in tree order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kit/KitImage.h"

class CColorQuantizer {
  public:
    // maxColors is clamped to 2-256, colorBits to 1-8.
    CColorQuantizer(uint32_t maxColors, uint32_t colorBits);

    // Builds the palette of the image's pixels (replacing any earlier one); false when empty.
    bool ProcessImage(const KitImage& image);
    uint32_t GetColorCount() const { return static_cast<uint32_t>(palette_.size()); }
    // Writes the GetColorCount() entries of the palette to `table`.
    void SetColorTable(KitRGBQuad* table) const;
    const std::vector<KitRGBQuad>& GetPalette() const { return palette_; }

  private:
    struct Node {
        uint64_t pixels = 0;
        uint64_t red = 0, green = 0, blue = 0;  // sums over the pixels below
        int32_t child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        uint32_t depth = 0;
        bool leaf = false;
    };
    struct Sums {
        uint64_t pixels = 0, red = 0, green = 0, blue = 0;
    };
    // Adds a leaf at depth `depth` whose path is given by the top `depth` bits of each channel.
    void addLeaf(uint32_t r, uint32_t g, uint32_t b, uint32_t depth, const Sums& sums);
    void buildTree(const KitImage& image);
    void reduce(uint32_t depth);
    void collect(int32_t node);

    uint32_t maxColors_;
    uint32_t colorBits_;
    std::vector<Node> nodes_;
    uint32_t leaves_ = 0;
    std::vector<KitRGBQuad> palette_;
};
