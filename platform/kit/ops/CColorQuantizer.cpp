#include "platform/kit/ops/CColorQuantizer.h"

#include <algorithm>
#include <bit>

#include "platform/kit/KitOps.h"

// Only the levels down to one below the deepest level with at most maxColors nodes can
// survive the reduction: every deeper node is merged whatever the order. So the tree is
// built from pixel sums gathered at that depth, which keeps it small for any image.

namespace {

uint32_t packed(uint8_t r, uint8_t g, uint8_t b) {
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

// Key of the node at `depth` that holds colour rgb.
uint32_t nodeKey(uint32_t rgb, uint32_t depth) {
    const uint32_t s = 8 - depth;
    const uint32_t r = (rgb >> 16) >> s, g = ((rgb >> 8) & 0xFF) >> s, b = (rgb & 0xFF) >> s;
    return (((r << depth) | g) << depth) | b;
}

}  // namespace

CColorQuantizer::CColorQuantizer(uint32_t maxColors, uint32_t colorBits)
    : maxColors_(std::clamp<uint32_t>(maxColors, 2, 256)),
      colorBits_(std::clamp<uint32_t>(colorBits, 1, 8)) {}

void CColorQuantizer::addLeaf(uint32_t r, uint32_t g, uint32_t b, uint32_t depth,
                              const Sums& sums) {
    int32_t at = 0;
    for (uint32_t level = 0;; ++level) {
        Node& n = nodes_[static_cast<size_t>(at)];
        n.pixels += sums.pixels;
        n.red += sums.red;
        n.green += sums.green;
        n.blue += sums.blue;
        if (level == depth) {
            n.leaf = true;
            ++leaves_;
            return;
        }
        const uint32_t shift = depth - 1 - level;
        const uint32_t i =
            (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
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

void CColorQuantizer::buildTree(const KitImage& image) {
    // Which colours occur, then how many nodes each depth has.
    std::vector<uint64_t> seen(size_t{1} << 18, 0);
    kitops::forEachColor(image, false, [&](uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t c = packed(r, g, b);
        seen[c >> 6] |= uint64_t{1} << (c & 63);
    });
    std::vector<std::vector<uint64_t>> levels(8);
    for (uint32_t d = 1; d < 8; ++d) {
        levels[d].assign(std::max<size_t>(1, (size_t{1} << (3 * d)) / 64), 0);
    }
    uint64_t nodesAt[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t word = 0; word < seen.size(); ++word) {
        for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
            const auto c =
                static_cast<uint32_t>(word * 64 + static_cast<size_t>(std::countr_zero(bits)));
            ++nodesAt[8];
            for (uint32_t d = 1; d < 8; ++d) {
                const uint32_t k = nodeKey(c, d);
                levels[d][k >> 6] |= uint64_t{1} << (k & 63);
            }
        }
    }
    for (uint32_t d = 1; d < 8; ++d) {
        for (uint64_t w : levels[d]) {
            nodesAt[d] += static_cast<uint64_t>(std::popcount(w));
        }
    }
    uint32_t depth = 0;
    while (depth < colorBits_ && nodesAt[depth + 1] <= maxColors_) {
        ++depth;
    }
    depth = std::min(colorBits_, depth + 1);
    // Pixel sums of every node at that depth.
    // At depth 8 there are at most 8 * maxColors colours: colour c is numbered by the count
    // of colours below it, read from the occurrence bits and their running counts per word.
    std::vector<uint32_t> before;
    std::vector<Sums> sums;
    if (depth == 8) {
        before.resize(seen.size());
        uint32_t count = 0;
        for (size_t word = 0; word < seen.size(); ++word) {
            before[word] = count;
            count += static_cast<uint32_t>(std::popcount(seen[word]));
        }
        sums.resize(count);
    } else {
        sums.resize(size_t{1} << (3 * depth));
    }
    const auto slot = [&](uint32_t c) {
        const uint64_t below = (uint64_t{1} << (c & 63)) - 1;
        return before[c >> 6] + static_cast<uint32_t>(std::popcount(seen[c >> 6] & below));
    };
    kitops::forEachColor(image, false, [&](uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t c = packed(r, g, b);
        Sums& s = sums[depth == 8 ? slot(c) : nodeKey(c, depth)];
        ++s.pixels;
        s.red += r;
        s.green += g;
        s.blue += b;
    });
    const uint32_t shift = 8 - depth;
    for (size_t k = 0; k < sums.size(); ++k) {
        if (sums[k].pixels == 0) {
            continue;
        }
        // Any colour of the node gives its path: its mean will do.
        const auto r = static_cast<uint32_t>(sums[k].red / sums[k].pixels) >> shift;
        const auto g = static_cast<uint32_t>(sums[k].green / sums[k].pixels) >> shift;
        const auto b = static_cast<uint32_t>(sums[k].blue / sums[k].pixels) >> shift;
        addLeaf(r, g, b, depth, sums[k]);
    }
    reduce(depth);
}

void CColorQuantizer::reduce(uint32_t leafDepth) {
    for (uint32_t depth = leafDepth; depth-- > 0 && leaves_ > maxColors_;) {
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
            leaves_ -= children - 1;
        }
    }
}

void CColorQuantizer::collect(int32_t at) {
    const Node& n = nodes_[static_cast<size_t>(at)];
    if (n.leaf) {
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
    buildTree(image);
    collect(0);
    return true;
}

void CColorQuantizer::SetColorTable(KitRGBQuad* table) const {
    if (table != nullptr) {
        std::copy(palette_.begin(), palette_.end(), table);
    }
}
