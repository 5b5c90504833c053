// Memory blocks for whole pictures: 64-byte aligned; in blocks of several megabytes the whole
// 2 MiB pages are advised to the kernel as huge-page memory, which lowers the cost of first
// touching a frame and of walking it row after row.
#pragma once

#include <cstddef>
#include <memory>

// A block of at least `bytes` bytes (one byte for 0) whose contents are unspecified; NULL when
// the memory is not available. Free it with freeLargeBlock. Without `hugePages` the block keeps
// the ordinary pages: faster to fault in on a busy system (the kernel need not gather free huge
// pages), for a block that is written and read once in order.
void* allocateLargeBlock(std::size_t bytes, bool hugePages = true) noexcept;
// As allocateLargeBlock, with every byte 0.
void* allocateZeroedLargeBlock(std::size_t bytes, bool hugePages = true) noexcept;
void freeLargeBlock(void* block) noexcept;

// While one lives, the large blocks this thread allocates and then frees are kept and handed
// out again to allocations of the same rounded size, instead of being returned to the system
// and faulted in (and zeroed by the kernel) anew; they are freed when the scope ends. For a
// step that frees buffers and allocates their like right after.
class LargeBlockReuse {
  public:
    LargeBlockReuse();
    ~LargeBlockReuse();
    LargeBlockReuse(const LargeBlockReuse&) = delete;
    LargeBlockReuse& operator=(const LargeBlockReuse&) = delete;

  private:
    LargeBlockReuse* outer_;
};

struct LargeBlockDeleter {
    void operator()(void* block) const noexcept { freeLargeBlock(block); }
};

// Owner of an array of T in a large block (T trivially constructible and destructible).
template <typename T>
using LargeArray = std::unique_ptr<T[], LargeBlockDeleter>;

template <typename T>
LargeArray<T> allocateLargeArray(std::size_t count) noexcept {
    return LargeArray<T>(static_cast<T*>(allocateLargeBlock(count * sizeof(T))));
}
