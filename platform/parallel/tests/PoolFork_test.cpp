#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/parallel/RowBands.h"
#include "tests/support/ForkedChild.h"

namespace {

// Eight threads whatever the machine, so that the pool has workers to lose in a fork. Set
// before main, ahead of the first split.
const bool kEightThreads = setenv("SUITE_THREADS", "8", 1) == 0;

// Bytes that depend on the row and on work done in the row, written band by band.
std::vector<std::uint8_t> splitBytes(std::size_t rows = 5000) {
    std::vector<std::uint8_t> out(rows);
    forEachBand(rows, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u;
            for (int k = 0; k < 200; ++k) h = h * 1103515245u + 12345u + (h >> 13);
            out[i] = static_cast<std::uint8_t>(h >> 24);
        }
    });
    return out;
}

TEST(PoolFork, AChildSplitsLikeItsParentAndExits) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    ASSERT_TRUE(kEightThreads);
    ASSERT_EQ(workerCount(), 8u);
    const std::vector<std::uint8_t> parent = splitBytes();  // the parent's workers run
    for (int run = 0; run < 10; ++run) {
        ASSERT_EQ(runInForkedChild([&] { return splitBytes() == parent ? 0 : 1; }), 0) << run;
        // A child that only exits: the pool's teardown must not wait for the parent's workers.
        ASSERT_EQ(runInForkedChild([] { return 0; }), 0) << run;
    }
    // The parent's own workers still serve it.
    EXPECT_EQ(splitBytes(), parent);
}

TEST(PoolFork, AForkWhileAnotherThreadSplits) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    const std::vector<std::uint8_t> expected = splitBytes();
    const std::vector<std::uint8_t> expectedShort(expected.begin(), expected.begin() + 2000);
    std::atomic<bool> stop{false};
    std::atomic<long> splits{0};
    std::thread other([&] {
        while (!stop) {
            if (splitBytes(2000) != expectedShort) std::abort();
            ++splits;
        }
    });
    int failed = 0;
    for (int run = 0; run < 30 && failed == 0; ++run) {
        const long before = splits;
        failed = runInForkedChild([&] {
            // The parent's other thread does not exist here; its split is not waited for.
            return splitBytes() == expected && splitBytes(2000).size() == 2000 ? 0 : 1;
        });
        EXPECT_EQ(failed, 0) << run;
        while (splits == before) std::this_thread::yield();  // fork again in another split
    }
    stop = true;
    other.join();
    EXPECT_EQ(splitBytes(), expected);
}

// A child that started workers of its own forks in turn.
TEST(PoolFork, AChildsChildSplitsToo) {
    SKIP_FORKS_UNDER_ADDRESS_SANITIZER();
    ASSERT_EQ(runInForkedChild([] {
                  const std::vector<std::uint8_t> first = splitBytes();
                  return runInForkedChild([&] { return splitBytes() == first ? 0 : 1; });
              }),
              0);
}

}  // namespace
