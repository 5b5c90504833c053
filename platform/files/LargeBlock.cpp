#include "LargeBlock.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kHugeFrom = std::size_t{4} << 20;  // smaller blocks keep 4 KiB pages
constexpr std::size_t kLineAlignment = 64;

// The blocks of the innermost LargeBlockReuse of this thread: those handed out while it lives
// (with their rounded sizes) and those freed again, kept for reuse.
struct ReuseBlocks {
    std::vector<std::pair<void*, std::size_t>> live;
    std::vector<std::pair<void*, std::size_t>> kept;
};
thread_local LargeBlockReuse* activeReuse = nullptr;
thread_local ReuseBlocks* reuseBlocks = nullptr;

void* takeKept(std::size_t rounded) {
    if (reuseBlocks == nullptr) {
        return nullptr;
    }
    auto& kept = reuseBlocks->kept;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->second == rounded) {
            void* block = it->first;
            reuseBlocks->live.push_back(*it);
            kept.erase(it);
            return block;
        }
    }
    return nullptr;
}

void noteLive(void* block, std::size_t rounded) noexcept {
    if (reuseBlocks == nullptr) {
        return;
    }
    // A block handed out here may have been freed on another thread, outside this scope: its
    // address, now given again, must not stay noted with its old size.
    auto& live = reuseBlocks->live;
    for (auto& entry : live) {
        if (entry.first == block) {
            entry.second = rounded;
            return;
        }
    }
    try {
        reuseBlocks->live.emplace_back(block, rounded);
    } catch (...) {  // not kept then: freed as usual
    }
}

// True when the block was handed out under the active scope and is now kept.
bool keep(void* block) noexcept {
    if (reuseBlocks == nullptr) {
        return false;
    }
    auto& live = reuseBlocks->live;
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (it->first == block) {
            try {
                reuseBlocks->kept.push_back(*it);
            } catch (...) {
                live.erase(it);
                return false;
            }
            live.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

LargeBlockReuse::LargeBlockReuse() : outer_(activeReuse) {
    if (outer_ == nullptr) {
        reuseBlocks = new ReuseBlocks;
    }
    activeReuse = this;
}

LargeBlockReuse::~LargeBlockReuse() {
    activeReuse = outer_;
    if (outer_ == nullptr) {
        ReuseBlocks* blocks = reuseBlocks;
        reuseBlocks = nullptr;
        for (const auto& kept : blocks->kept) {
            std::free(kept.first);
        }
        delete blocks;  // the live blocks belong to their holders
    }
}

void* allocateLargeBlock(std::size_t bytes, bool hugePages) noexcept {
    if (bytes == 0) {
        bytes = 1;
    }
    if (bytes > SIZE_MAX - kLineAlignment) {
        return nullptr;
    }
    // aligned_alloc wants a size that is a multiple of the alignment. A larger alignment would
    // make the allocator map every block afresh instead of reusing freed memory.
    const std::size_t rounded = (bytes + kLineAlignment - 1) / kLineAlignment * kLineAlignment;
    const bool large = rounded >= kHugeFrom;
    if (large) {
        if (void* kept = takeKept(rounded)) {
            return kept;
        }
    }
    void* block = std::aligned_alloc(kLineAlignment, rounded);
    if (block != nullptr && large) {
        noteLive(block, rounded);
    }
    if (block != nullptr && large && hugePages) {
        // The whole 2 MiB pages inside the block; advice only, a refusal changes nothing.
        const auto start = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
        const std::uintptr_t end = (start + rounded) & ~std::uintptr_t{kHugePage - 1};
        if (end > first) {
            ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        }
    }
    return block;
}

void* allocateZeroedLargeBlock(std::size_t bytes, bool hugePages) noexcept {
    void* block = allocateLargeBlock(bytes, hugePages);
    if (block != nullptr) {
        std::memset(block, 0, bytes == 0 ? 1 : bytes);
    }
    return block;
}

void freeLargeBlock(void* block) noexcept {
    if (block != nullptr && keep(block)) {
        return;
    }
    std::free(block);
}
