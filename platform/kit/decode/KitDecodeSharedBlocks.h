// The helper's pixel blocks, made in the shared memory itself: the picture a decoder makes is
// already where the caller maps it from, and needs no copy. Each block is a fresh stretch of
// whole pages of the memory past everything before it (they read as zero, and are in place at
// once: one mapping call instead of a page fault for each page); a freed block's pages go back
// to the system.
#pragma once

#include <cstdint>

// Makes every pixel block of this process in the shared memory `fd`, from `start` on.
void kitSharePixelBlocks(int fd, uint64_t start);
// Where the block starting at `block` lies in the shared memory; -1 when it is not one there.
int64_t kitSharedBlockOffset(const uint8_t* block);
// The first page boundary past every block made so far.
uint64_t kitSharedBlocksEnd();
