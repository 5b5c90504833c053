// Kept memory given back once idle: the pool's freed blocks and the blocks other caches keep
// go back to the system, as the kernel's count of resident pages shows, once nothing has used
// them for the time asked, and only then.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/files/IdleMemory.h"
#include "platform/files/LargeBlock.h"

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

// Resident bytes of this process, from the kernel.
std::size_t residentBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "re");
    unsigned long pages = 0, resident = 0;
    const bool read = statm != nullptr && std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
    if (statm != nullptr) {
        std::fclose(statm);
    }
    return read ? resident * std::size_t(::sysconf(_SC_PAGESIZE)) : 0;
}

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
