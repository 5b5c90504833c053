// Memory blocks for whole pictures: 64-byte aligned. Blocks of several megabytes come from a
// pool that lives as long as the process: a freed block is kept with its pages already
// faulted in and handed out again to the next request of about its size, so the next frame or
// step does not pay the kernel for fresh, zeroed pages. The pool keeps at most a quarter of
// the physical memory (SUITE_POOL_MIB sets another limit); beyond it the oldest kept blocks go
// back to the system, and all of them once nothing has needed the pool for a while
// (IdleMemory.h).
#pragma once

#include <cstddef>
#include <memory>

// A block of at least `bytes` bytes (one byte for 0) whose contents are unspecified; NULL when
// the memory is not available. Free it with freeLargeBlock (from any thread). A large block
// asked with `hugePages` is advised to the kernel as huge-page memory (2 MiB pages: fewer
// faults and TLB misses, but a busy system may first have to gather free huge pages); without
// it the block keeps ordinary pages. SUITE_HUGE_PAGES=1 or 0 overrides the choice for every
// new block (for measuring both ways).
void* allocateLargeBlock(std::size_t bytes, bool hugePages = true) noexcept;
// As allocateLargeBlock, with every byte 0.
void* allocateZeroedLargeBlock(std::size_t bytes, bool hugePages = true) noexcept;
// Returns a large block to the pool (a small one to the allocator).
void freeLargeBlock(void* block) noexcept;

// Called with the size asked for whenever a block cannot be had (the system refused the
// memory): a process under a memory limit records so that it can tell the limit reached from
// other failures. Null for none; returns the previous listener.
using LargeBlockFailureListener = void (*)(std::size_t bytes) noexcept;
LargeBlockFailureListener setLargeBlockFailureListener(LargeBlockFailureListener listener) noexcept;

// Bytes the pool may keep; returns the previous limit. A lower limit releases kept blocks at
// once, oldest first.
std::size_t setLargeBlockPoolLimit(std::size_t bytes) noexcept;
// Bytes the pool keeps now (freed blocks waiting to be handed out again).
std::size_t largeBlockPoolBytes() noexcept;
// Gives every kept block back to the system (IdleMemory.h calls it once the pool has been idle
// for a while), but for one that serves a request of `reserve` bytes (0: none) when a kept
// block can: the best fit, else the first part of a larger kept block, whose pages are
// already in, the rest of it given back; returns the bytes given back.
std::size_t releaseKeptLargeBlocks(std::size_t reserve = 0) noexcept;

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
