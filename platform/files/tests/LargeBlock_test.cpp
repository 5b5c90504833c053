// Large picture blocks: alignment, zeroing, and the reuse of freed blocks within a scope.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "LargeBlock.h"

namespace {

constexpr std::size_t kFrame = std::size_t{9} << 20;  // large enough for huge pages

TEST(LargeBlock, BlocksAreAlignedAndZeroedOnRequest) {
    for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, kFrame}) {
        void* block = allocateZeroedLargeBlock(bytes, bytes % 2 == 0);
        ASSERT_NE(block, nullptr);
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        EXPECT_EQ(address % 64, 0u) << bytes;
        const auto* p = static_cast<const unsigned char*>(block);
        for (std::size_t i = 0; i < bytes; i += 4093) {
            ASSERT_EQ(p[i], 0) << bytes;
        }
        freeLargeBlock(block);
    }
    freeLargeBlock(nullptr);
}

TEST(LargeBlock, AScopeHandsAFreedBlockOutAgainAndZeroesItWhenAsked) {
    LargeBlockReuse reuse;
    void* first = allocateLargeBlock(kFrame);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, kFrame);
    freeLargeBlock(first);
    void* other = allocateLargeBlock(kFrame / 2);  // another size takes a block of its own
    EXPECT_NE(other, first);
    void* again = allocateZeroedLargeBlock(kFrame);
    EXPECT_EQ(again, first);
    const auto* p = static_cast<const unsigned char*>(again);
    for (std::size_t i = 0; i < kFrame; i += 4093) {
        ASSERT_EQ(p[i], 0);
    }
    {
        LargeBlockReuse inner;  // nested scopes share the outer one's blocks
        freeLargeBlock(again);
    }
    EXPECT_EQ(allocateLargeBlock(kFrame), first);
    freeLargeBlock(first);
    freeLargeBlock(other);
}

TEST(LargeBlock, ABlockOutlivesTheScopeItWasMadeIn) {
    LargeArray<uint16_t> kept;
    {
        LargeBlockReuse reuse;
        kept = allocateLargeArray<uint16_t>(kFrame / 2);
        ASSERT_TRUE(kept);
        kept[0] = 7;
    }
    kept[kFrame / 2 - 1] = 9;  // still ours: freed by its holder, under no scope
    EXPECT_EQ(kept[0], 7);
}

TEST(LargeBlock, ABlockFreedOnAnotherThreadIsNotHandedOutAgainAsItsOldSize) {
    LargeBlockReuse reuse;
    // A freed frame of this size makes the allocator serve the smaller blocks below from its
    // heap, where the address of a block freed elsewhere comes back for the next one.
    freeLargeBlock(allocateLargeBlock(kFrame + (std::size_t{1} << 20)));
    void* given = allocateLargeBlock(kFrame);
    ASSERT_NE(given, nullptr);
    std::thread([given] { freeLargeBlock(given); }).join();  // not this thread's scope
    void* smaller = allocateLargeBlock(kFrame / 2);
    ASSERT_NE(smaller, nullptr);
    freeLargeBlock(smaller);  // kept as the smaller size it has now
    void* whole = allocateLargeBlock(kFrame);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole, smaller);
    std::memset(whole, 1, kFrame);
    freeLargeBlock(whole);
}

}  // namespace
