/*
 * Owns one block of pixel bytes, taken from an installed supplier, a pool of freed large blocks,
 * the large-block allocator or the ordinary allocation function. clear gives the block back the
 * matching way. Large blocks (kLargeFrom bytes and up) freed without a supplier are kept for
 * reuse, up to kKeptBlocks blocks and kKeptBytes bytes, and only a request of exactly the same
 * size reuses one. The pool is a function-local static behind a mutex. Its first use registers
 * releaseKept with addKeptMemoryRelease, and its destructor at exit clears keptAlive so later
 * frees go straight to freeLargeBlock.
 */
#include "platform/kit/KitPixelBlock.h"

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/files/ForkSafeMutex.h"
#include "platform/files/IdleMemory.h"

namespace {

// Freed large blocks kept for reuse, with their sizes.
struct KeptBlocks {
    ForkSafeMutex mutex;
    // bytes is the sum of the kept sizes, tested against kKeptBytes.
    std::vector<std::pair<uint8_t*, std::size_t>> blocks;
    std::size_t bytes = 0;
    ~KeptBlocks();
};

// Read on each allocation. A block remembers the supplier it came from.
std::atomic<const KitPixelBlock::Supplier*> supplier{nullptr};

// False once the kept blocks are gone at exit: later frees go straight back to the system.
std::atomic<bool> keptAlive{false};

void releaseKept() noexcept;

KeptBlocks& keptBlocks() {
    static KeptBlocks kept;
    // The exchange makes only the first call that finds keptAlive false register the release.
    if (!keptAlive.exchange(true)) {
        addKeptMemoryRelease(releaseKept);
    }
    return kept;
}

// Every kept block back to the large-block pool, which gives them back to the system next.
void releaseKept() noexcept {
    // Tested first, so a release never creates the pool, and touches nothing once the pool's
    // destructor has run.
    if (!keptAlive) {
        return;
    }
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<ForkSafeMutex> lock(kept.mutex);
    for (const auto& block : kept.blocks) {
        freeLargeBlock(block.first);
    }
    kept.blocks.clear();
    kept.bytes = 0;
}

KeptBlocks::~KeptBlocks() {
    // Cleared before freeing, so keep refuses blocks from here on.
    keptAlive = false;
    for (const auto& block : blocks) {
        freeLargeBlock(block.first);
    }
}

uint8_t* takeKept(std::size_t size) {
    noteKeptMemoryUse();
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<ForkSafeMutex> lock(kept.mutex);
    for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it) {
        // Only an exact size matches. A larger block is never handed out or split.
        if (it->second == size) {
            uint8_t* block = it->first;
            kept.bytes -= size;
            kept.blocks.erase(it);
            return block;
        }
    }
    return nullptr;
}

// True when the block is kept; else the caller frees it.
bool keep(uint8_t* block, std::size_t size) noexcept {
    // False before the pool's first use and after its destructor: the caller then frees the block.
    if (!keptAlive) {
        return false;
    }
    noteKeptMemoryUse();
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<ForkSafeMutex> lock(kept.mutex);
    // A block that would pass either cap is not kept. With the cap at kKeptBlocks, the linear
    // searches stay short.
    if (kept.blocks.size() >= KitPixelBlock::kKeptBlocks ||
        kept.bytes + size > KitPixelBlock::kKeptBytes) {
        return false;
    }
    try {
        // Growing the vector may throw. The block then goes back to the caller to free.
        kept.blocks.emplace_back(block, size);
    } catch (...) {
        return false;
    }
    kept.bytes += size;
    return true;
}

}  // namespace

std::size_t KitPixelBlock::keptBytes() noexcept {
    if (!keptAlive) {
        return 0;
    }
    KeptBlocks& kept = keptBlocks();
    std::lock_guard<ForkSafeMutex> lock(kept.mutex);
    return kept.bytes;
}

KitPixelBlock::KitPixelBlock(const KitPixelBlock& other) {
    if (!other.empty()) {
        if (!allocate(other.size_, false)) {
            // A constructor cannot report false, so a failed copy throws. The block is not zeroed,
            // since memcpy then writes every byte.
            throw std::bad_alloc();
        }
        std::memcpy(block_, other.block_, size_);
    }
}

KitPixelBlock& KitPixelBlock::operator=(const KitPixelBlock& other) {
    if (this != &other) {
        // The copy is made first, so a throwing allocation leaves this block unchanged.
        KitPixelBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source is left empty, owning nothing.
KitPixelBlock::KitPixelBlock(KitPixelBlock&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      supplier_(std::exchange(other.supplier_, nullptr)) {}

KitPixelBlock& KitPixelBlock::operator=(KitPixelBlock&& other) noexcept {
    if (this != &other) {
        clear();
        block_ = std::exchange(other.block_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        supplier_ = std::exchange(other.supplier_, nullptr);
    }
    return *this;
}

void KitPixelBlock::setSupplier(const Supplier* newSupplier) noexcept {
    supplier.store(newSupplier);
}

KitPixelBlock KitPixelBlock::adoptMapping(uint8_t* data, std::size_t size,
                                          std::size_t mappedBytes) noexcept {
    KitPixelBlock block;
    block.block_ = data;
    block.size_ = size;
    // mapped_ bytes, not size, are what clear unmaps. No supplier is set.
    block.mapped_ = mappedBytes;
    return block;
}

bool KitPixelBlock::allocate(std::size_t size, bool zeroed) {
    // The old block is released even if the new allocation fails. On failure the block is empty.
    clear();
    // A size of 0 succeeds with no block at all.
    if (size == 0) {
        return true;
    }
    if (const Supplier* source = supplier.load()) {
        block_ = source->take(size);
        // When a supplier is set and its take fails, allocate fails with no fallback.
        supplier_ = block_ != nullptr ? source : nullptr;
    } else if (size >= kLargeFrom) {
        // Ordinary pages: 2 MB pages asked for with each fresh block cost more to fault in on a
        // busy machine (the kernel gathers and zeroes them) than they save.
        block_ = takeKept(size);
        if (block_ == nullptr) {
            block_ = static_cast<uint8_t*>(allocateLargeBlock(size, false));
        }
        // `zeroed` applies only on this path and the next one.
        if (block_ != nullptr && zeroed) {
            std::memset(block_, 0, size);
        }
    } else {
        // The ordinary allocation function itself, as std::vector takes its memory.
        block_ = static_cast<uint8_t*>(::operator new(size, std::nothrow));
        if (block_ != nullptr && zeroed) {
            std::memset(block_, 0, size);
        }
    }
    if (block_ == nullptr) {
        return false;
    }
    size_ = size;
    return true;
}

void KitPixelBlock::clear() {
    // A mapping is tested first, then a supplier, then the size. So a supplier's block goes back
    // to it whatever its size.
    if (mapped_ != 0) {
        ::munmap(block_, mapped_);
        mapped_ = 0;
    } else if (supplier_ != nullptr) {
        supplier_->give(block_, size_);
        supplier_ = nullptr;
    } else if (size_ >= kLargeFrom) {
        // Freed at once when the pool is full, gone or refuses it.
        if (!keep(block_, size_)) {
            freeLargeBlock(block_);
        }
    } else {
        ::operator delete(block_);
    }
    block_ = nullptr;
    size_ = 0;
}
