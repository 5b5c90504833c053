// Fills blocks of the process's block pool with 0xA5 and gives them back, so the next large
// buffers of that size start with bytes nobody wrote for them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/files/LargeBlock.h"

inline void dirtyKeptBlocks(std::size_t bytes, int count = 8) {
    std::vector<LargeArray<unsigned char>> blocks;
    for (int i = 0; i < count; ++i) {
        blocks.push_back(allocateLargeArray<unsigned char>(bytes));
        ASSERT_TRUE(blocks.back());
        std::memset(blocks.back().get(), 0xA5, bytes);
    }
}
