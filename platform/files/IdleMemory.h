// Memory kept for reuse goes back to the system once nothing has needed it for a while. The
// caches of freed pixel blocks (the large-block pool, the kit's kept pictures) note each use;
// a program that keeps running after its large documents close asks, now and then, for the
// release (demo does every second): it happens once the caches have gone unused for the time
// given, and then once only until they are used again. Work that frees and takes blocks back
// to back (a batch, the raw-scan road) keeps its pool.
#pragma once

#include <chrono>
#include <cstddef>

// A cache took a block from its keeping or kept one: memory was needed.
void noteKeptMemoryUse() noexcept;

// How a cache above this layer gives back what it keeps (into the large-block pool or the
// allocator); called before the pool is emptied. Added once, for the life of the process.
using KeptMemoryRelease = void (*)() noexcept;
void addKeptMemoryRelease(KeptMemoryRelease release) noexcept;

// When a cache was used since the last release and none for `idle`: every cache gives back
// what it keeps, the large-block pool unmaps its blocks but for a reserve that serves a
// request of `reserve` bytes (0: none; LargeBlock.h), and the allocator returns its free pages
// (malloc_trim). True when it released. A program whose open pictures are large keeps their
// size in reserve, so that their next command writes into memory already in, not into fresh
// pages the kernel faults in.
bool releaseIdleMemory(std::chrono::milliseconds idle, std::size_t reserve = 0) noexcept;
