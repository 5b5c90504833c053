/*
 * Builds a colour octree from an image's pixels, merges its deepest nodes until at most maxColors_
 * leaves remain, and turns each leaf into one palette entry holding the mean colour of the pixels
 * under it. ProcessImage resets the tree and feeds each distinct colour, with its pixel count, to
 * addColor. It then calls reduce and collect in that order, and SetColorTable copies out the
 * palette_ that collect filled. Every node on a colour's path adds that colour's count and
 * weighted channel sums, so a merged node already holds its subtree's totals.
 */
#include "CColorQuantizer.h"

#include <algorithm>

#include "KitOps.h"

// maxColors is kept to 2..256 entries and colorBits to 1..8 tree levels below the root.
CColorQuantizer::CColorQuantizer(uint32_t maxColors, uint32_t colorBits)
    : maxColors_(std::clamp<uint32_t>(maxColors, 2, 256)),
      colorBits_(std::clamp<uint32_t>(colorBits, 1, 8)) {}

void CColorQuantizer::addColor(uint32_t rgb, uint64_t count) {
    const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int32_t at = 0;
    // Each level picks one of eight children from bit (7 - level) of red, green and blue; for
    // r=0x80, g=0x00, b=0xFF at level 0 the child is (1<<2)|(0<<1)|1 = 5. The walk stops at depth
    // colorBits_, which marks a leaf and counts it only the first time.
    for (uint32_t level = 0;; ++level) {
        // The node is looked up again by index on every pass because push_back below can move the
        // vector's storage.
        Node& n = nodes_[static_cast<size_t>(at)];
        n.pixels += count;
        n.red += r * count;
        n.green += g * count;
        n.blue += b * count;
        if (level == colorBits_) {
            if (!n.leaf) {
                n.leaf = true;
                ++leaves_;
            }
            return;
        }
        const uint32_t shift = 7 - level;
        const uint32_t i = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
        int32_t next = n.child[i];
        if (next < 0) {
            next = static_cast<int32_t>(nodes_.size());
            nodes_[static_cast<size_t>(at)].child[i] = next;
            Node fresh;
            fresh.depth = level + 1;
            nodes_.push_back(fresh);
        }
        at = next;
    }
}

void CColorQuantizer::reduce() {
    // The test `depth-- > 0` runs depth from colorBits_-1 down to 0, so the deepest inner nodes
    // merge first, and it stops once the leaf count fits.
    for (uint32_t depth = colorBits_; depth-- > 0 && leaves_ > maxColors_;) {
        // Nodes of this depth in tree order; every node below them is already a leaf.
        std::vector<int32_t> level;
        std::vector<int32_t> stack{0};
        while (!stack.empty()) {
            const int32_t at = stack.back();
            stack.pop_back();
            const Node& n = nodes_[static_cast<size_t>(at)];
            if (n.leaf) {
                continue;
            }
            if (n.depth == depth) {
                level.push_back(at);
                continue;
            }
            for (int i = 7; i >= 0; --i) {
                if (n.child[i] >= 0) {
                    stack.push_back(n.child[i]);
                }
            }
        }
        // The fewest-pixel nodes merge first, and stable_sort keeps tree order among equal counts.
        std::stable_sort(level.begin(), level.end(), [this](int32_t a, int32_t b) {
            return nodes_[static_cast<size_t>(a)].pixels < nodes_[static_cast<size_t>(b)].pixels;
        });
        for (int32_t at : level) {
            if (leaves_ <= maxColors_) {
                break;
            }
            Node& n = nodes_[static_cast<size_t>(at)];
            uint32_t children = 0;
            for (int32_t& c : n.child) {
                children += c >= 0 ? 1 : 0;
                c = -1;
            }
            n.leaf = true;
            // A node folding k leaf children becomes one leaf, so the count drops by k-1; with 3
            // children it drops by 2.
            leaves_ -= children - 1;
        }
    }
}

void CColorQuantizer::collect(int32_t at) {
    const Node& n = nodes_[static_cast<size_t>(at)];
    if (n.leaf) {
        // Adding half before dividing rounds to the nearest value: a red sum of 301 over 2 pixels
        // gives 151.
        const uint64_t half = n.pixels / 2;
        palette_.push_back(KitRGBQuad{static_cast<uint8_t>((n.blue + half) / n.pixels),
                                      static_cast<uint8_t>((n.green + half) / n.pixels),
                                      static_cast<uint8_t>((n.red + half) / n.pixels), 0});
        return;
    }
    for (int32_t c : n.child) {
        if (c >= 0) {
            collect(c);
        }
    }
}

bool CColorQuantizer::ProcessImage(const KitImage& image) {
    palette_.clear();
    nodes_.assign(1, Node());
    leaves_ = 0;
    if (!image.IsValid()) {
        return false;
    }
    const uint64_t pixels = static_cast<uint64_t>(image.GetWidth()) * image.GetHeight();
    // Above 2^20 pixels a table of all 2^24 colours does the counting; smaller images sort their
    // colours instead. Both paths call addColor once per distinct colour, in ascending colour
    // order.
    if (pixels > (uint64_t{1} << 20)) {
        // Count every colour in a table of all 2^24 colours.
        std::vector<uint32_t> counts(size_t{1} << 24, 0);
        kitops::forEachColor(image, false, [&](uint8_t r, uint8_t g, uint8_t b) {
            ++counts[(uint32_t{r} << 16) | (uint32_t{g} << 8) | b];
        });
        for (uint32_t c = 0; c < counts.size(); ++c) {
            if (counts[c] != 0) {
                addColor(c, counts[c]);
            }
        }
    } else {
        std::vector<uint32_t> colors;
        colors.reserve(pixels);
        kitops::forEachColor(image, false, [&](uint8_t r, uint8_t g, uint8_t b) {
            colors.push_back((uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
        });
        std::sort(colors.begin(), colors.end());
        for (size_t i = 0; i < colors.size();) {
            size_t j = i;
            while (j < colors.size() && colors[j] == colors[i]) {
                ++j;
            }
            addColor(colors[i], j - i);
            i = j;
        }
    }
    reduce();
    collect(0);
    return true;
}

// The table must have room for every palette entry; a null table is ignored.
void CColorQuantizer::SetColorTable(KitRGBQuad* table) const {
    if (table != nullptr) {
        std::copy(palette_.begin(), palette_.end(), table);
    }
}
