// The pixel block of a KitImage. A picture of several megabytes is a large block (LargeBlock.h)
// in ordinary pages, and a freed one is kept, a few at a time until nothing has needed them for
// a while (platform/files/IdleMemory.h), for the next picture of its size: an operation that writes its result into a fresh block while
// the original stays (for Cancel) then writes into memory that is already mapped, instead of
// having the kernel fault in and zero tens of megabytes. Smaller pictures come from the
// ordinary allocator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files/LargeBlock.h"

class KitPixelBlock {
  public:
    KitPixelBlock() = default;
    // A copy of every byte; throws std::bad_alloc when the memory is not available.
    KitPixelBlock(const KitPixelBlock& other);
    KitPixelBlock& operator=(const KitPixelBlock& other);
    KitPixelBlock(KitPixelBlock&& other) noexcept;
    KitPixelBlock& operator=(KitPixelBlock&& other) noexcept;
    ~KitPixelBlock() { clear(); }

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    uint8_t* data() { return block_; }
    const uint8_t* data() const { return block_; }

    // Replaces the block with one of `size` bytes, every byte 0 when `zeroed`, else unset (for
    // a block that is written whole next). False, and empty, when the memory is not available.
    bool allocate(std::size_t size, bool zeroed);
    void clear();

    // Takes `size` bytes at `data`, the start of a mapping of `mappedBytes` made with mmap (a
    // picture handed over in shared memory): the block is that memory, without a copy, and is
    // unmapped when freed, never kept for reuse. The mapping is private: nothing else that
    // writes the memory changes the block, and a forked child copies its pages on write.
    static KitPixelBlock adoptMapping(uint8_t* data, std::size_t size,
                                      std::size_t mappedBytes) noexcept;

    // A supplier of blocks in place of the kit's own: the decode helper makes its pictures in
    // the memory it shares with its caller, so that they need no copy there. `take` gives a
    // block of `size` bytes, 64-byte aligned, every byte 0, or null; `give` takes one back.
    struct Supplier {
        uint8_t* (*take)(std::size_t size) noexcept;
        void (*give)(uint8_t* block, std::size_t size) noexcept;
    };
    // Blocks allocated from now on come from `supplier` (null: the kit's own).
    static void setSupplier(const Supplier* supplier) noexcept;

    // Bytes of the freed large blocks kept now for the next picture of their size.
    static std::size_t keptBytes() noexcept;

    // Blocks from this size up are large blocks.
    static constexpr std::size_t kLargeFrom = std::size_t{4} << 20;
    // At most this many freed large blocks, of at most this many bytes together, are kept.
    static constexpr std::size_t kKeptBlocks = 4;
    static constexpr std::size_t kKeptBytes = std::size_t{512} << 20;

  private:
    uint8_t* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // length of an adopted mapping; 0 for the kit's own blocks
    const Supplier* supplier_ = nullptr;  // the block's supplier; null for the kit's own
};
