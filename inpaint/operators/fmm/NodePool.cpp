#include "inpaint/operators/fmm/NodePool.h"

#include <mutex>
#include <utility>

#include "platform/files/ForkSafeMutex.h"

namespace {

// Chunks of ended pools (about 400 KB each); the store keeps enough for about a million
// nodes (some 25 MB) and frees the rest.
constexpr size_t kSpareChunks = 64;

struct SpareChunks {
    ForkSafeMutex lock;
    std::vector<std::unique_ptr<Psi2DValue[]>> chunks;
};

SpareChunks& spareChunks() {
    static SpareChunks* const spares = new SpareChunks;  // lives as long as the process
    return *spares;
}

}  // namespace

NodePool::Chunk NodePool::takeChunk() {
    {
        SpareChunks& spares = spareChunks();
        std::lock_guard<ForkSafeMutex> guard(spares.lock);
        if (!spares.chunks.empty()) {
            Chunk c = std::move(spares.chunks.back());
            spares.chunks.pop_back();
            return c;
        }
    }
    return std::make_unique<Psi2DValue[]>(kChunk);
}

NodePool::~NodePool() {
    try {
        SpareChunks& spares = spareChunks();
        std::lock_guard<ForkSafeMutex> guard(spares.lock);
        for (Chunk& c : chunks) {
            if (spares.chunks.size() >= kSpareChunks) {
                break;
            }
            spares.chunks.push_back(std::move(c));
        }
    } catch (...) {  // the chunks not kept are freed with the pool
    }
}
