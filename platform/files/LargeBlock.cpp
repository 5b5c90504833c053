#include "platform/files/LargeBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/files/ForkSafeMutex.h"
#include "platform/files/IdleMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = std::size_t{4} << 20;  // smaller blocks: the allocator's
constexpr std::size_t kLineAlignment = 64;

// A kept block serves a request that needs at least 7/8 of it, so a frame's buffers do not
// take each other's slightly larger blocks and leave the fitting ones unused.
bool fits(std::size_t kept, std::size_t need) {
    return kept >= need && kept - need <= kept / 8;
}

// Under the address sanitizer large blocks come from the allocator, which it watches; fresh
// ones are then not known to be zero.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapped = false;
#else
constexpr bool kMapped = true;
#endif

// Under the address sanitizer a block is rounded up (to 64 bytes, or to 2 MiB in the pool) and
// a freed large block stays allocated in the pool; the bytes beyond the request and the kept
// blocks are marked unaddressable, so that overruns and reads after a free are still reported.
void hide([[maybe_unused]] void* from, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(from, bytes);
#endif
}

void show([[maybe_unused]] void* from, [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(from, bytes);
#endif
}

// The first `wanted` bytes of a block of `bytes` usable, the rest hidden.
void* expose(void* block, std::size_t wanted, std::size_t bytes) {
    if (block != nullptr) {
        show(block, bytes);
        hide(static_cast<unsigned char*>(block) + wanted, bytes - wanted);
    }
    return block;
}

void unmap(void* block, std::size_t bytes) {
    if (kMapped) {
        ::munmap(block, bytes);
    } else {
        show(block, bytes);
        std::free(block);
    }
}

struct Block {
    void* address;
    std::size_t bytes;  // mapped length, a multiple of the huge page
};

// -1 unset, 0 never, 1 always.
int hugePageOverride() {
    static const int value = [] {
        const char* text = std::getenv("SUITE_HUGE_PAGES");
        if (text == nullptr || *text == 0) {
            return -1;
        }
        return std::atoi(text) != 0 ? 1 : 0;
    }();
    return value;
}

std::size_t defaultLimit() {
    if (const char* text = std::getenv("SUITE_POOL_MIB"); text != nullptr && *text != 0) {
        return std::size_t(std::strtoull(text, nullptr, 10)) << 20;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return std::size_t{1} << 30;
    }
    return std::size_t(pages) * std::size_t(pageSize) / 4;
}

// The process's pool: the large blocks handed out (address to length) and the freed ones kept
// for reuse, oldest first. Never destroyed, so blocks freed during the process's exit still
// find it.
struct Pool {
    ForkSafeMutex lock;
    std::unordered_map<void*, std::size_t> live;
    std::vector<Block> kept;
    std::size_t keptBytes = 0;
    std::size_t limit = defaultLimit();

    // Unmaps the oldest kept blocks until `incoming` more bytes fit under the limit.
    void makeRoom(std::size_t incoming) {
        std::size_t drop = 0;
        while (drop < kept.size() && keptBytes + incoming > limit) {
            unmap(kept[drop].address, kept[drop].bytes);
            keptBytes -= kept[drop].bytes;
            ++drop;
        }
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(drop));
    }

    // Takes out of the kept blocks one that serves a request of `request` bytes: the best
    // fit, else the smallest larger one cut down to the request (mapped blocks only: the
    // allocator's cannot be cut), its tail unmapped. {NULL, 0} when none can.
    Block takeReserve(std::size_t request) {
        const std::size_t need = (request + kHugePage - 1) / kHugePage * kHugePage;
        std::size_t best = kept.size();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const bool usable = fits(kept[i].bytes, need) || (kMapped && kept[i].bytes > need);
            if (usable && (best == kept.size() || kept[i].bytes < kept[best].bytes)) {
                best = i;
            }
        }
        if (best == kept.size()) {
            return {nullptr, 0};
        }
        Block block = kept[best];
        kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(best));
        keptBytes -= block.bytes;
        if (!fits(block.bytes, need)) {
            ::munmap(static_cast<unsigned char*>(block.address) + need, block.bytes - need);
            block.bytes = need;
        }
        return block;
    }
};

Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
}

// A kept block for `need` bytes (the best fit), or NULL.
void* takeKept(Pool& p, std::size_t need) {
    std::size_t best = p.kept.size();
    for (std::size_t i = 0; i < p.kept.size(); ++i) {
        if (fits(p.kept[i].bytes, need) &&
            (best == p.kept.size() || p.kept[i].bytes < p.kept[best].bytes)) {
            best = i;
        }
    }
    if (best == p.kept.size()) {
        return nullptr;
    }
    const Block block = p.kept[best];
    p.kept.erase(p.kept.begin() + static_cast<std::ptrdiff_t>(best));
    p.keptBytes -= block.bytes;
    p.live.emplace(block.address, block.bytes);
    return block.address;
}

// A fresh mapping of `bytes` (a multiple of the huge page) starting on a huge-page boundary,
// so that every 2 MiB of it can be a huge page. Its pages read as zero until written.
void* mapFresh(std::size_t bytes, bool hugePages) {
    if (!kMapped) {
        return std::aligned_alloc(kHugePage, bytes);
    }
    const std::size_t padded = bytes + kHugePage;
    void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    if (aligned > start) {
        ::munmap(raw, aligned - start);
    }
    const std::uintptr_t end = aligned + bytes;
    if (start + padded > end) {
        ::munmap(reinterpret_cast<void*>(end), start + padded - end);
    }
    void* block = reinterpret_cast<void*>(aligned);
    const int override = hugePageOverride();
    // Advice only: a refusal changes nothing.
    ::madvise(block, bytes,
              (override == -1 ? hugePages : override == 1) ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return block;
}

// A large block and whether it is fresh (all zero).
void* allocateLarge(std::size_t rounded, bool hugePages, bool& fresh, std::size_t& bytes) noexcept {
    if (rounded > SIZE_MAX - 2 * kHugePage) {
        return nullptr;
    }
    bytes = (rounded + kHugePage - 1) / kHugePage * kHugePage;
    Pool& p = pool();
    noteKeptMemoryUse();
    try {
        std::lock_guard<ForkSafeMutex> guard(p.lock);
        if (void* kept = takeKept(p, bytes)) {
            fresh = false;
            return kept;
        }
    } catch (...) {
        return nullptr;
    }
    void* block = mapFresh(bytes, hugePages);
    if (block == nullptr) {
        return nullptr;
    }
    // The lock is let go while mapping, so another thread may have taken any room reserved
    // in the table before: noting the block may still fail, and then it goes back at once.
    try {
        std::lock_guard<ForkSafeMutex> guard(p.lock);
        p.live.emplace(block, bytes);
    } catch (...) {
        unmap(block, bytes);
        return nullptr;
    }
    fresh = kMapped;
    return block;
}

std::atomic<LargeBlockFailureListener> failureListener{nullptr};

// The block, after telling the listener when there is none.
void* noted(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) {
        if (LargeBlockFailureListener listener = failureListener.load()) {
            listener(bytes);
        }
    }
    return block;
}

std::size_t roundedSize(std::size_t bytes) {
    if (bytes == 0) {
        bytes = 1;
    }
    if (bytes > SIZE_MAX - kLineAlignment) {
        return 0;
    }
    // aligned_alloc wants a size that is a multiple of the alignment.
    return (bytes + kLineAlignment - 1) / kLineAlignment * kLineAlignment;
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes, bool hugePages) noexcept {
    const std::size_t rounded = roundedSize(bytes);
    if (rounded == 0) {
        return noted(nullptr, bytes);
    }
    if (rounded < kLargeFrom) {
        return noted(expose(std::aligned_alloc(kLineAlignment, rounded), bytes, rounded), bytes);
    }
    bool fresh = false;
    std::size_t mapped = 0;
    void* block = allocateLarge(rounded, hugePages, fresh, mapped);
    return noted(expose(block, bytes, mapped), bytes);
}

void* allocateZeroedLargeBlock(std::size_t bytes, bool hugePages) noexcept {
    const std::size_t rounded = roundedSize(bytes);
    if (rounded == 0) {
        return noted(nullptr, bytes);
    }
    if (rounded < kLargeFrom) {
        void* block = std::aligned_alloc(kLineAlignment, rounded);
        if (block != nullptr) {
            std::memset(block, 0, rounded);
        }
        return noted(expose(block, bytes, rounded), bytes);
    }
    bool fresh = false;
    std::size_t mapped = 0;
    void* block = allocateLarge(rounded, hugePages, fresh, mapped);
    if (block != nullptr) {
        show(block, mapped);
        if (!fresh) {
            std::memset(block, 0, rounded);
        }
    }
    return noted(expose(block, bytes, mapped), bytes);
}

LargeBlockFailureListener setLargeBlockFailureListener(LargeBlockFailureListener listener) noexcept {
    return failureListener.exchange(listener);
}

void freeLargeBlock(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    Pool& p = pool();
    std::lock_guard<ForkSafeMutex> guard(p.lock);
    const auto it = p.live.find(block);
    if (it == p.live.end()) {
        std::free(block);  // the allocator's own block: its tail is marked usable again on reuse
        return;
    }
    const std::size_t bytes = it->second;
    p.live.erase(it);
    noteKeptMemoryUse();
    if (bytes > p.limit) {
        unmap(block, bytes);
        return;
    }
    p.makeRoom(bytes);
    try {
        p.kept.push_back({block, bytes});
        p.keptBytes += bytes;
        hide(block, bytes);
    } catch (...) {
        unmap(block, bytes);
    }
}

std::size_t setLargeBlockPoolLimit(std::size_t bytes) noexcept {
    Pool& p = pool();
    std::lock_guard<ForkSafeMutex> guard(p.lock);
    const std::size_t previous = p.limit;
    p.limit = bytes;
    p.makeRoom(0);
    return previous;
}

std::size_t releaseKeptLargeBlocks(std::size_t reserve) noexcept {
    Pool& p = pool();
    std::lock_guard<ForkSafeMutex> guard(p.lock);
    const std::size_t before = p.keptBytes;
    const Block spare = reserve >= kLargeFrom ? p.takeReserve(reserve) : Block{nullptr, 0};
    const std::size_t limit = p.limit;
    p.limit = 0;
    p.makeRoom(0);
    p.limit = limit;
    if (spare.address != nullptr && spare.bytes > limit) {
        unmap(spare.address, spare.bytes);
    } else if (spare.address != nullptr) {
        // Room for it was made by the erase above: the vector keeps its capacity.
        p.kept.push_back(spare);
        p.keptBytes += spare.bytes;
    }
    return before - p.keptBytes;
}

std::size_t largeBlockPoolBytes() noexcept {
    Pool& p = pool();
    std::lock_guard<ForkSafeMutex> guard(p.lock);
    return p.keptBytes;
}
