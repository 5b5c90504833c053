// The nodes of a fast-marching domain, numbered from 0 in the order they are added and kept
// in fixed-size chunks: a node's address never changes as the pool grows, and the pool holds
// at most one partly used chunk beyond its nodes (no reallocation, no doubling).
//
// Chunks outlive their pool: an ended pool hands them to a process-wide store, from which the
// next pool takes them, so a march over a frame pays for its nodes, not for fresh memory.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "inpaint/operators/fmm/Psi2DValue.h"

class NodePool {
  public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool();

    Psi2DValue& operator[](size_t k) const { return chunks[k >> kShift][k & kMask]; }
    size_t size() const { return count; }

    // Appends a node for (x, y) with arrival value t and no heap position.
    Psi2DValue& add(int x, int y, float t) {
        if ((count >> kShift) == chunks.size()) {
            chunks.push_back(takeChunk());
        }
        Psi2DValue& p = (*this)[count++];
        p.x = x;
        p.y = y;
        p.T = t;
        p.heapIndex = -1;
        return p;
    }

  private:
    static constexpr int kShift = 14;
    static constexpr size_t kChunk = size_t{1} << kShift;
    static constexpr size_t kMask = kChunk - 1;

    using Chunk = std::unique_ptr<Psi2DValue[]>;
    // A chunk from the store, or a new one.
    static Chunk takeChunk();

    std::vector<Chunk> chunks;
    size_t count = 0;
};
