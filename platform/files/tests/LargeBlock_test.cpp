// Large picture blocks: alignment, zeroing, and the process's pool of freed blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/files/LargeBlock.h"
#include "tests/support/ForkedChild.h"

namespace {

constexpr std::size_t kFrame = std::size_t{9} << 20;  // large enough for the pool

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

TEST(LargeBlock, AFreedBlockIsHandedOutAgainAndZeroedWhenAsked) {
    void* first = allocateLargeBlock(kFrame);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, kFrame);
    freeLargeBlock(first);
    EXPECT_GE(largeBlockPoolBytes(), kFrame);
    void* other = allocateLargeBlock(kFrame / 2);  // far smaller: a block of its own
    EXPECT_NE(other, first);
    void* again = allocateZeroedLargeBlock(kFrame);
    EXPECT_EQ(again, first);
    const auto* p = static_cast<const unsigned char*>(again);
    for (std::size_t i = 0; i < kFrame; i += 4093) {
        ASSERT_EQ(p[i], 0);
    }
    std::thread([again] { freeLargeBlock(again); }).join();  // any thread may free
    EXPECT_EQ(allocateLargeBlock(kFrame - 4096), first);     // about the same size
    freeLargeBlock(first);
    freeLargeBlock(other);
}

TEST(LargeBlock, ThePoolKeepsNoMoreThanItsLimit) {
    const std::size_t previous = setLargeBlockPoolLimit(kFrame + (std::size_t{4} << 20));
    EXPECT_LE(largeBlockPoolBytes(), kFrame + (std::size_t{4} << 20));
    void* a = allocateLargeBlock(kFrame);
    void* b = allocateLargeBlock(kFrame);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::memset(a, 1, kFrame);
    std::memset(b, 2, kFrame);
    freeLargeBlock(a);
    freeLargeBlock(b);  // only one fits: the older one goes back to the system
    EXPECT_LE(largeBlockPoolBytes(), kFrame + (std::size_t{4} << 20));
    EXPECT_EQ(allocateLargeBlock(kFrame), b);
    setLargeBlockPoolLimit(0);
    EXPECT_EQ(largeBlockPoolBytes(), 0u);
    freeLargeBlock(b);  // over the limit: released at once
    EXPECT_EQ(largeBlockPoolBytes(), 0u);
    setLargeBlockPoolLimit(previous);
}

TEST(LargeBlock, ABlockHeldAcrossThreadsStaysItsHolders) {
    LargeArray<uint16_t> kept = allocateLargeArray<uint16_t>(kFrame / 2);
    ASSERT_TRUE(kept);
    kept[0] = 7;
    std::thread([] {
        LargeArray<uint16_t> other = allocateLargeArray<uint16_t>(kFrame / 2);
        ASSERT_TRUE(other);
        other[0] = 1;
    }).join();
    kept[kFrame / 2 - 1] = 9;
    EXPECT_EQ(kept[0], 7);
}

// Threads taking and returning blocks at once never share one: each finds the bytes it wrote.
TEST(LargeBlock, ThreadsNeverHoldTheSameBlock) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::vector<std::thread> threads;
    std::vector<int> mismatches(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int round = 0; round < kRounds; ++round) {
                // Sizes close enough that the pool hands the same blocks to every thread.
                const std::size_t bytes = (std::size_t{5} << 20) + std::size_t(round % 3) * 4096;
                auto* p = static_cast<unsigned char*>(allocateLargeBlock(bytes));
                ASSERT_NE(p, nullptr);
                const auto mark = static_cast<unsigned char>(t * 31 + round % 31 + 1);
                for (std::size_t i = 0; i < bytes; i += 4096) {
                    p[i] = mark;
                }
                std::this_thread::yield();
                for (std::size_t i = 0; i < bytes; i += 4096) {
                    mismatches[std::size_t(t)] += p[i] != mark;
                }
                freeLargeBlock(p);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[std::size_t(t)], 0) << "thread " << t;
    }
}

// Another thread of the parent holds the pool's lock at the moment of fork (it unmaps blocks
// the limit does not keep, under the lock); the child still allocates and frees.
TEST(LargeBlock, AForkedChildFindsThePoolFree) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const std::size_t previous = setLargeBlockPoolLimit(kFrame + (std::size_t{4} << 20));
    std::atomic<bool> stop{false};
    std::atomic<long> rounds{0};
    std::thread other([&] {
        while (!stop) {
            void* a = allocateLargeBlock(kFrame);
            void* b = allocateLargeBlock(kFrame);
            if (a != nullptr) std::memset(a, 1, kFrame);
            if (b != nullptr) std::memset(b, 2, kFrame);
            freeLargeBlock(a);
            freeLargeBlock(b);
            ++rounds;
        }
    });
    int failed = 0;
    for (int run = 0; run < 40 && failed == 0; ++run) {
        const long before = rounds;
        failed = runInForkedChild([] {
            void* block = allocateZeroedLargeBlock(kFrame);
            const bool ok = block != nullptr && static_cast<unsigned char*>(block)[kFrame - 1] == 0;
            freeLargeBlock(block);
            return ok ? 0 : 1;
        });
        EXPECT_EQ(failed, 0) << run;
        while (rounds == before) std::this_thread::yield();
    }
    stop = true;
    other.join();
    setLargeBlockPoolLimit(previous);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Blocks are rounded up and freed large blocks stay in the pool; the sanitizer still reports a
// byte read past the request or read after the free.
TEST(LargeBlockDeathTest, TheSanitizerSeesPastTheRequestAndAfterTheFree) {
    for (std::size_t bytes : {std::size_t{1000}, kFrame + 3}) {
        EXPECT_DEATH(
            {
                auto* p = static_cast<volatile unsigned char*>(allocateLargeBlock(bytes));
                p[bytes] = 1;
            },
            "AddressSanitizer")
            << bytes;
        EXPECT_DEATH(
            {
                auto* p = static_cast<volatile unsigned char*>(allocateZeroedLargeBlock(bytes));
                p[bytes + 40] = 1;
            },
            "AddressSanitizer")
            << bytes;
    }
    EXPECT_DEATH(
        {
            void* block = allocateLargeBlock(kFrame);
            freeLargeBlock(block);
            static_cast<volatile unsigned char*>(block)[100] = 1;
        },
        "AddressSanitizer");
}
#endif
