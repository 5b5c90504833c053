// Kept memory given back once idle: the pool's freed blocks and the blocks other caches keep
// go back to the system, as the kernel's count of resident pages shows, once nothing has used
// them for the time asked, and only then.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/files/IdleMemory.h"
#include "platform/files/LargeBlock.h"
#include "tests/support/ResidentMemory.h"

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

constexpr std::size_t kPicture = std::size_t{64} << 20;

// Under the address sanitizer large blocks come from its allocator, which holds freed memory in
// its quarantine: the kernel's count shows the release only where blocks are unmapped.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnmapped = false;
#else
constexpr bool kUnmapped = true;
#endif

TEST(IdleMemory, AFreedBlockStaysWhileInUseAndGoesBackOnceIdle) {
    releaseIdleMemory(milliseconds(0));
    void* block = allocateLargeBlock(kPicture, false);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kPicture);
    freeLargeBlock(block);
    const std::size_t kept = residentBytes();
    EXPECT_GE(largeBlockPoolBytes(), kPicture);

    EXPECT_FALSE(releaseIdleMemory(hours(1))) << "used just now";
    EXPECT_GE(largeBlockPoolBytes(), kPicture);

    EXPECT_TRUE(releaseIdleMemory(milliseconds(0)));
    EXPECT_EQ(largeBlockPoolBytes(), 0u);
    if (kUnmapped) {
        EXPECT_LT(residentBytes() + kPicture * 3 / 4, kept) << "the kernel still counts the pages";
    }

    EXPECT_FALSE(releaseIdleMemory(milliseconds(0))) << "nothing was used since the release";
}

// Minor page faults of this process so far: pages the kernel had to give it.
long minorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A release that keeps a reserve for a picture still open: the rest goes back, and the one
// block left serves the picture's next request without fresh pages, cut from a larger kept
// block when none fits.
TEST(IdleMemory, AReserveForAnOpenPictureStaysAndTheRestGoesBack) {
    constexpr std::size_t kPhoto = 1500 * 1000 * 3;
    releaseIdleMemory(milliseconds(0));
    void* blocks[2] = {allocateLargeBlock(kPicture, false), allocateLargeBlock(kPicture, false)};
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, kPicture);
    }
    for (void* block : blocks) {
        freeLargeBlock(block);
    }
    const std::size_t kept = residentBytes();
    ASSERT_GE(largeBlockPoolBytes(), 2 * kPicture);

    EXPECT_TRUE(releaseIdleMemory(milliseconds(0), kPhoto));
    if (!kUnmapped) {
        // The allocator's blocks cannot be cut: none of the kept ones fits the photo.
        EXPECT_EQ(largeBlockPoolBytes(), 0u);
        return;
    }
    EXPECT_GE(largeBlockPoolBytes(), kPhoto);
    EXPECT_LE(largeBlockPoolBytes(), kPhoto + (std::size_t{2} << 20)) << "more than the reserve";
    EXPECT_LT(residentBytes() + kPicture * 3 / 2, kept) << "the kernel still counts the pages";

    const long faults = minorFaults();
    void* next = allocateLargeBlock(kPhoto, false);
    ASSERT_NE(next, nullptr);
    std::memset(next, 0x33, kPhoto);
    EXPECT_LT(minorFaults() - faults, long(kPhoto / 4096 / 4)) << "fresh pages, not the reserve";
    EXPECT_EQ(largeBlockPoolBytes(), 0u) << "the reserve served the request";
    freeLargeBlock(next);
    releaseIdleMemory(milliseconds(0));
    EXPECT_EQ(largeBlockPoolBytes(), 0u) << "without a reserve, nothing stays";
}

// A cache above the pool: it keeps one block, which its release hands to the pool.
void* cachedBlock = nullptr;
int cacheReleases = 0;

void releaseCache() noexcept {
    ++cacheReleases;
    freeLargeBlock(cachedBlock);
    cachedBlock = nullptr;
}

TEST(IdleMemory, OtherCachesGiveTheirBlocksBackFirst) {
    addKeptMemoryRelease(releaseCache);
    addKeptMemoryRelease(releaseCache);  // once is enough
    cachedBlock = allocateLargeBlock(kPicture, false);
    ASSERT_NE(cachedBlock, nullptr);
    std::memset(cachedBlock, 0x3C, kPicture);
    noteKeptMemoryUse();
    const std::size_t kept = residentBytes();

    EXPECT_FALSE(releaseIdleMemory(hours(1)));
    EXPECT_EQ(cacheReleases, 0);
    EXPECT_TRUE(releaseIdleMemory(milliseconds(0)));
    EXPECT_EQ(cacheReleases, 1);
    EXPECT_EQ(cachedBlock, nullptr);
    EXPECT_EQ(largeBlockPoolBytes(), 0u) << "the cache's block went through the pool";
    if (kUnmapped) {
        EXPECT_LT(residentBytes() + kPicture * 3 / 4, kept);
    }
    // The cache's own free during the release is no use: nothing is left to give back.
    EXPECT_FALSE(releaseIdleMemory(milliseconds(0)));
}

// A release while another thread takes blocks from the pool and frees them into it (a batch
// running on as the program looks for idle memory): every block the thread holds stays its
// own, with what it wrote, and the pool is left consistent.
TEST(IdleMemory, ReleasingWhileAnotherThreadTakesAndFreesBlocks) {
    constexpr std::size_t kBlock = std::size_t{8} << 20;
    std::atomic<bool> done{false};
    int damaged = 0;
    std::thread worker([&] {
        for (int round = 0; round < 100; ++round) {
            void* block = allocateLargeBlock(kBlock + std::size_t(round % 3) * 4096, false);
            if (block == nullptr) {
                ++damaged;
                continue;
            }
            auto* bytes = static_cast<unsigned char*>(block);
            std::memset(bytes, round & 0xFF, kBlock);
            std::this_thread::yield();
            damaged += bytes[0] != (round & 0xFF) || bytes[kBlock - 1] != (round & 0xFF);
            freeLargeBlock(block);
        }
        done = true;
    });
    int releases = 0;
    while (!done) {
        releases += releaseIdleMemory(milliseconds(0));
    }
    worker.join();
    EXPECT_EQ(damaged, 0);
    EXPECT_GT(releases, 0);
    releaseIdleMemory(milliseconds(0));
    EXPECT_EQ(largeBlockPoolBytes(), 0u);
}

}  // namespace
